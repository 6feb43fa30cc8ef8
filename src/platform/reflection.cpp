/*
 * Answers questions about described classes at run time and carries out the calls bound in a
 * scene. Component descriptions are owned by the registry and found by name or C++ type; record
 * descriptions sit in a separate table, filled on first request. A TypeInfo links to its
 * registered base, so member lookups and class tests follow that chain of plain pointers. Event
 * calls use the same chain to turn a method name into a callable operation.
 */
#include "platform/reflection.h"

#include <algorithm>
#include <cstdlib>

#include "platform/log.h"
#include "platform/object.h"

namespace cp {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::Bool:
      return "bool";
    case Kind::String:
      return "string";
    case Kind::Color:
      return "colour";
    case Kind::Vec2:
      return "2D vector";
    case Kind::Vec3:
      return "3D vector";
    case Kind::Picture:
      return "picture";
    case Kind::Font:
      return "font";
    case Kind::ObjectRef:
      return "object reference";
    case Kind::ComponentRef:
      return "component reference";
    case Kind::Template:
      return "object template";
    case Kind::Record:
      return "record";
    case Kind::List:
      return "list";
    case Kind::Optional:
      return "optional value";
    case Kind::Event:
      return "event";
    case Kind::Enum:
      return "enumeration";
  }
  // Reached only by a number outside the enumeration. With no default case, compilers can warn
  // when a new Kind is left out above.
  return "?";
}

// If the table repeats a name, the earlier entry wins.
const EnumInfo::Entry* EnumInfo::Find(std::string_view name) const {
  for (const Entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

const EnumInfo::Entry* EnumInfo::Find(int number) const {
  for (const Entry& e : entries)
    if (e.value == number) return &e;
  return nullptr;
}

std::string EnumInfo::NameList() const {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    // With three entries, i = 1 adds ", " and i = 2, the last, adds " or "; two entries give just
    // "a or b".
    if (i) out += i + 1 == entries.size() ? " or " : ", ";
    out += entries[i].name;
  }
  return out;
}

const char* ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::String:
      return "string";
    case ArgKind::Object:
      return "object";
  }
  return "?";
}

void EventList::Invoke() const {
  // A call may change this list (a template copy, a rebinding); work on a copy.
  std::vector<Binding> calls_ = calls;
  for (const Binding& b : calls_) {
    // A binding that has a live component goes to that component even if an object is set too.
    if (b.object && !b.component) {
      if (b.method == "SetActive") {
        // An argument that does not hold a bool counts as false, so the object is switched off.
        const bool* v = std::get_if<bool>(&b.arg);
        b.object->SetActive(v ? *v : false);
      }
      continue;
    }
    // Read at its turn, not up front: the copied bindings still hold weak references, so a target
    // destroyed by an earlier call in this loop is skipped.
    Component* target = b.component.get();
    if (!target) continue;
    const TypeInfo* type = target->type();
    const MethodDesc* m = type ? type->FindMethod(b.method) : nullptr;
    if (!m) {
      Log::Error("event: " + target->TypeName() + " has no operation " + b.method);
      continue;
    }
    m->call(target, b.arg);
  }
}

const FieldDesc* TypeInfo::FindField(std::string_view fieldName) const {
  // Starts at the class itself, so its own field hides a base field of the same name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldDesc& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const MethodDesc* TypeInfo::FindMethod(std::string_view methodName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const MethodDesc& m : t->methods)
      if (m.name == methodName) return &m;
  return nullptr;
}

// Does not merge names: a field that hides a base field is listed as well as the hidden one.
std::vector<const FieldDesc*> TypeInfo::AllFields() const {
  std::vector<const FieldDesc*> out;
  if (base) out = base->AllFields();
  for (const FieldDesc& f : fields) out.push_back(&f);
  return out;
}

// Compares addresses, and a class counts as itself. A base that was described inline is not in the
// chain, so it gives false.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* ComponentRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [name, info] : byName_) out.push_back(name);
  // The hash map has no useful order; sorting makes the list the same on each run.
  std::sort(out.begin(), out.end());
  return out;
}

void ComponentRegistry::Insert(std::unique_ptr<TypeInfo> info) {
  if (auto it = inlineBases_.find(info->cppType); it != inlineBases_.end()) {
    // The derived class was described without this base's description, so it
    // would not count as one (lookups by base class, references of the base type).
    Log::Error("component registry: " + info->name + " is registered after " + it->second +
               ", which derives from it; register " + info->name + " first");
    std::abort();
  }
  // Taken before the move below empties `info`; the description itself stays where it is on the
  // heap, so this pointer remains good.
  byType_[info->cppType] = info.get();
  std::string name = info->name;
  byName_[std::move(name)] = std::move(info);
}

ComponentRegistry& Registry() {
  static ComponentRegistry registry;
  return registry;
}

namespace detail {
const TypeInfo* DescribeRecord(std::type_index type, std::string name,
                               void (*describe)(TypeBuilder&)) {
  static std::map<std::type_index, std::unique_ptr<TypeInfo>> records;
  auto it = records.find(type);
  if (it != records.end()) return it->second.get();
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cppType = type;
  TypeInfo* raw = info.get();
  // Entered before it is described, so a request for the same type from within `describe` finds
  // this entry, still being filled, instead of starting another.
  records.emplace(type, std::move(info));
  TypeBuilder builder(*raw);
  describe(builder);
  return raw;
}
}  // namespace detail

}  // namespace cp
