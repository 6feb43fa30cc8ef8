/*
 * Turns objects into indented text by walking the tree depth first. Each object writes its name
 * line, then rect values that differ from the defaults, then its components with their registered
 * fields, and last its children one level deeper. Field values go through one recursive function
 * that picks the text by reflection kind, so records, lists and optionals nest as their types do.
 * The whole walk appends to a single string handed down by reference.
 */
#include "loader/scene_dump.h"

#include <charconv>

#include "platform/reflection.h"

namespace cp {

namespace {

// Without a format argument to_chars gives the shortest text that reads back as the same float,
// whatever the locale: 0.1f becomes "0.1" and 10 becomes "10".
std::string Number(float v) {
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, ptr) : "?";
}

std::string Pair(Vec2 v) {
  return "[" + Number(v.x) + ", " + Number(v.y) + "]";
}

// Escapes quotes, backslashes and line breaks, so that a value stays on one dump line; other
// characters, tabs included, pass through as they are.
std::string QuotedText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

// A null reference prints as "~", YAML's null; otherwise the text has the path#Type form that
// scene files use for component references.
std::string ComponentPath(const Component* c) {
  if (!c || !c->gameObject()) return "~";
  return c->gameObject()->Path() + "#" + c->TypeName();
}

std::string ObjectPath(const GameObject* o) {
  return o ? o->Path() : "~";
}

std::string ArgText(const Arg& arg) {
  if (std::holds_alternative<int>(arg)) return std::to_string(std::get<int>(arg));
  if (std::holds_alternative<float>(arg)) return Number(std::get<float>(arg));
  if (std::holds_alternative<bool>(arg)) return std::get<bool>(arg) ? "true" : "false";
  if (std::holds_alternative<std::string>(arg)) return QuotedText(std::get<std::string>(arg));
  if (std::holds_alternative<Ref<GameObject>>(arg))
    return ObjectPath(std::get<Ref<GameObject>>(arg).get());
  return "";
}

// The casts are unchecked: `value` must point to an object of exactly the kind that `type`
// describes.
std::string ValueText(const ValueType& type, void* value) {
  switch (type.kind) {
    case Kind::Int:
      return std::to_string(*static_cast<int*>(value));
    case Kind::Float:
      return Number(*static_cast<float*>(value));
    case Kind::Bool:
      return *static_cast<bool*>(value) ? "true" : "false";
    case Kind::String:
      return QuotedText(*static_cast<std::string*>(value));
    // A number without a registered name is printed as the number itself.
    case Kind::Enum: {
      const EnumInfo& names = *type.enumInfo;
      const int number = names.get(value);
      const EnumInfo::Entry* entry = names.Find(number);
      return entry ? std::string(entry->name) : std::to_string(number);
    }
    case Kind::Color:
      return QuotedText(static_cast<Color*>(value)->ToHex());
    case Kind::Vec2:
      return Pair(*static_cast<Vec2*>(value));
    case Kind::Vec3: {
      const Vec3& v = *static_cast<Vec3*>(value);
      return "[" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "]";
    }
    case Kind::Picture:
      return QuotedText(static_cast<Picture*>(value)->path);
    case Kind::Font:
      return QuotedText(static_cast<Font*>(value)->path);
    case Kind::ObjectRef:
      return ObjectPath(static_cast<Ref<GameObject>*>(value)->get());
    case Kind::ComponentRef:
      return ComponentPath(type.getComponent(value));
    case Kind::Template:
      return ObjectPath(static_cast<Template*>(value)->source.get());
    case Kind::Record: {
      std::string out = "{";
      for (const FieldDesc* f : type.record()->AllFields()) {
        // Longer than one character means something already follows the opening brace, so a
        // separator is due.
        if (out.size() > 1) out += ", ";
        out += f->name + ": " + ValueText(*f->type, f->access(value));
      }
      return out + "}";
    }
    case Kind::List: {
      std::string out = "[";
      for (size_t i = 0, n = type.size(value); i < n; ++i) {
        if (i) out += ", ";
        out += ValueText(*type.element, type.at(value, i));
      }
      return out + "]";
    }
    case Kind::Optional: {
      void* held = type.value ? type.value(value) : nullptr;
      return held ? ValueText(*type.element, held) : "~";
    }
    case Kind::Event: {
      std::string out = "[";
      for (const Binding& b : static_cast<EventList*>(value)->calls) {
        if (out.size() > 1) out += ", ";
        out += "{target: ";
        // The component is shown when the binding has one; the object's path stands in otherwise.
        out += b.component ? ComponentPath(b.component.get()) : ObjectPath(b.object.get());
        out += ", call: " + b.method;
        if (!std::holds_alternative<std::monostate>(b.arg)) out += ", arg: " + ArgText(b.arg);
        out += "}";
      }
      return out + "]";
    }
  }
  return "?";
}

void DumpInto(const GameObject& object, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent + object.name;
  if (!object.tag.empty()) out += " [tag " + object.tag + "]";
  if (!object.activeSelf()) out += " (inactive)";
  if (!object.mirror) out += " (not mirrored)";
  out += "\n";
  // A default-built rect is the yardstick: an object that changes only its size prints "rect:
  // {size: [w, h]}" and nothing for the other five.
  const RectTransform defaults;
  const RectTransform& r = object.rect;
  std::string rect;
  auto note = [&](const char* key, Vec2 v, Vec2 d) {
    if (v == d) return;
    if (!rect.empty()) rect += ", ";
    rect += std::string(key) + ": " + Pair(v);
  };
  note("anchorMin", r.anchorMin, defaults.anchorMin);
  note("anchorMax", r.anchorMax, defaults.anchorMax);
  note("pivot", r.pivot, defaults.pivot);
  note("pos", r.anchoredPosition, defaults.anchoredPosition);
  note("size", r.sizeDelta, defaults.sizeDelta);
  note("scale", r.localScale, defaults.localScale);
  if (!rect.empty()) out += indent + "  rect: {" + rect + "}\n";
  // On a right-to-left screen, where the object shows (its authored place mirrored).
  if (object.IsMirrored()) {
    const Rect shown = object.WorldRect();
    out += indent + "  mirrored to: [" + Number(shown.x) + ", " + Number(shown.y) + ", " +
           Number(shown.w) + ", " + Number(shown.h) + "]\n";
  }
  if (const Vec3 position = object.position(); position != Vec3{})
    out += indent + "  position: [" + Number(position.x) + ", " + Number(position.y) + ", " +
           Number(position.z) + "]\n";
  for (auto& c : object.components()) {
    out += indent + "  - " + c->TypeName() + "\n";
    const TypeInfo* type = c->type();
    // A component without type information has no known fields, so its name line stands alone.
    if (!type) continue;
    for (const FieldDesc* f : type->AllFields())
      out += indent + "      " + f->name + ": " +
             ValueText(*f->type, f->access(const_cast<Component*>(c.get()))) + "\n";
  }
  for (auto& child : object.children()) DumpInto(*child, depth + 1, out);
}

}  // namespace

std::string DumpObject(const GameObject& object, int depth) {
  std::string out;
  DumpInto(object, depth, out);
  return out;
}

// Roots are printed one after another at depth 0, with no line for the scene itself.
std::string DumpTree(const Scene& scene) {
  std::string out;
  for (auto& root : scene.roots()) DumpInto(*root, 0, out);
  return out;
}

}  // namespace cp
