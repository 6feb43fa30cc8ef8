// Scene loader, phase 2: references by path, then event bindings.
//
// Index:
//   paths        "/A/B" from the scene root, "./C" and "../D" from the holder,
//                kept inside a template's own subtree for objects of templates
//   references   object, component ("path#Type" or "path") and template fields
//   events       {target, call, arg} lists checked against the bindable operations
//
// Everything here runs in Finish(), when every object of every loaded file
// exists, so a reference may name an object that comes later in a file.
#include <algorithm>

#include "loader/scene_loader_impl.h"
#include "loader/yaml_values.h"

namespace cp {

namespace {

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Walks from the class itself up through its bases, so a derived class's own operations come first
// and inherited ones follow. The result goes inside the brackets of WireEvent()'s message, hence
// the wording for a class with none.
std::string OperationNames(const TypeInfo& info) {
  std::vector<std::string> names;
  for (const TypeInfo* t = &info; t; t = t->base)
    for (const MethodDesc& m : t->methods) names.push_back(m.name);
  return names.empty() ? "it has none" : "operations: " + yamlv::JoinNames(names);
}

// Tells a template's name from a path: "hero" is looked up among the templates, "./hero" goes to
// ResolveObject(). A template whose name begins with '/' or '.' therefore can't be referred to by
// name.
bool IsPathText(std::string_view text) {
  return text.starts_with('/') || text.starts_with('.');
}

}  // namespace

// Drains both queues in the order they were filled, all references before all events. A failed
// entry reports its own error and leaves the rest to be handled, so one run reports as many
// mistakes as it can.
void SceneLoader::Impl::ResolveAll() {
  // Resolving never queues more work, but take the queues out first so that a
  // second Finish() after more files only handles what is new.
  std::vector<PendingRef> pendingRefs = std::move(refs);
  refs.clear();
  std::vector<PendingEvent> pendingEvents = std::move(events);
  events.clear();
  // This set mirrors the queues and must be emptied with them: a key left behind would make a
  // later write of that field scan for entries that are gone. The keys are plain addresses, which
  // a new component could also come to reuse.
  queuedFields.clear();
  for (PendingRef& ref : pendingRefs) ResolveRef(ref);
  for (PendingEvent& event : pendingEvents) WireEvent(event);
}

// ---------------------------------------------------------------------------
// Paths.

GameObject* SceneLoader::Impl::TemplateRootOf(GameObject* object) const {
  // Climbs to the topmost ancestor and compares it with the template roots, which works because a
  // template root is detached and has no parent. An object that is itself a template root gives
  // itself.
  if (!object) return nullptr;
  GameObject* top = object;
  while (top->parent()) top = top->parent();
  for (auto& [name, root] : templates)
    if (root.get() == top) return top;
  return nullptr;
}

// When no template has this root, the object's own name stands in, so that a message still names
// something.
std::string SceneLoader::Impl::TemplateNameOf(const GameObject* root) const {
  for (auto& [name, r] : templates)
    if (r.get() == root) return name;
  return root ? root->name.str() : std::string();
}

// An absolute path is searched from the scene root whatever the holder is; a relative one is
// walked part by part from the holder. For a holder at /A/B, "../C" steps up to A and then down to
// its child C. `why` is written only on failure, so callers read it only after a null result.
GameObject* SceneLoader::Impl::ResolveObject(std::string_view path, GameObject* holder,
                                             std::string& why) const {
  if (path.starts_with('/')) {
    // A bare "/" names no object, so it fails without a search.
    GameObject* found = path.size() > 1 ? scene.FindPath(path) : nullptr;
    if (!found) why = "no object at path " + std::string(path);
    return found;
  }
  // A leading dot is not enough: ".hidden" passes IsPathText() but is refused here.
  const bool relative =
      path == "." || path == ".." || path.starts_with("./") || path.starts_with("../");
  if (!relative || !holder) {
    why = "expected an object path starting with /, ./ or ../, got " + Quoted(path);
    return nullptr;
  }
  // Found once for the whole walk: from inside a template, each step goes to a child or to a
  // parent no higher than the root, so the walk can't end up in another tree. It is null for
  // objects of the scene, which turns the check below off.
  GameObject* templateRoot = TemplateRootOf(holder);
  GameObject* current = holder;
  // While this is set, `current` still points at the root object just left and must not be used as
  // the position.
  bool atSceneRoot = false;  // "../" from a root object: among the roots
  std::string_view rest = path;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // The last part leaves `rest` empty, which ends the loop. Empty parts are skipped below, so
    // "./C/" and ".//C" both mean "./C".
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Must come before the step up. A template root has no parent, so without this check ".."
      // would count as reaching the scene root, and the next name would be matched against the
      // scene's own roots.
      if (templateRoot && current == templateRoot) {
        why = "path " + std::string(path) + " leaves the template '" +
              TemplateNameOf(templateRoot) + "'";
        return nullptr;
      }
      // There is nothing above the roots: from /A, the first ".." reaches their level and a second
      // one fails here.
      if (atSceneRoot) {
        why = "no object at path " + std::string(path);
        return nullptr;
      }
      if (current->parent())
        current = current->parent();
      else
        atSceneRoot = true;
      continue;
    }
    GameObject* next = nullptr;
    // From /A, "../D" arrives here with part "D" and takes the first root of that name. Clearing
    // the flag sends any further parts through FindChild() again.
    if (atSceneRoot) {
      for (auto& root : scene.roots())
        if (root->name == part) {
          next = root.get();
          break;
        }
      atSceneRoot = false;
    } else {
      next = current->FindChild(part);
    }
    if (!next) {
      why = "no object at path " + std::string(path);
      return nullptr;
    }
    current = next;
  }
  // The path ended on a ".." from a root object, as ".." does from /A, with no name after it to
  // pick a root.
  if (atSceneRoot) {
    why = "path " + std::string(path) + " names the scene root, not an object";
    return nullptr;
  }
  return current;
}

// The path is checked before the type, so a text wrong in both is reported for its path. Among
// several matching components the first in the object's order is taken.
Component* SceneLoader::Impl::ResolveComponent(std::string_view path, std::string_view typeName,
                                               GameObject* holder, std::string& why) const {
  GameObject* object = ResolveObject(path, holder, why);
  if (!object) return nullptr;
  const TypeInfo* info = Registry().Find(typeName);
  if (!info) {
    why = "unknown component type " + Quoted(typeName);
    return nullptr;
  }
  for (auto& c : object->components())
    if (info->isInstance(c.get())) return c.get();
  why = "no " + std::string(typeName) + " component on " + std::string(path);
  return nullptr;
}

// ---------------------------------------------------------------------------
// References.

void SceneLoader::Impl::ResolveRef(PendingRef& ref) {
  GameObject* holder = ref.scope.holder.get();
  // Has to precede any use of ref.value, which points into the owner component.
  if (!ref.scope.owner || !holder) return;  // destroyed before Finish()
  const ValueType& type = *ref.type;
  auto [path, typeName] = SplitTypeSuffix(ref.text);
  // Asked of the text because an empty type name can't tell "./C" from "./C#"; the second counts
  // as having a type.
  const bool hasType = ref.text.find('#') != std::string::npos;
  std::string why;

  switch (type.kind) {
    case Kind::ObjectRef: {
      if (hasType) {
        Error(ref.pos, "expected an object path without #Type, got " + Quoted(ref.text));
        return;
      }
      GameObject* object = ResolveObject(path, holder, why);
      // On failure nothing is written, so the field keeps the value it had.
      if (!object) return Error(ref.pos, why);
      *static_cast<Ref<GameObject>*>(ref.value) = object;
      return;
    }
    case Kind::ComponentRef: {
      // (The target's name, for messages only, takes a walk of the registry.)
      if (hasType) {
        Component* c = ResolveComponent(path, typeName, holder, why);
        if (!c) return Error(ref.pos, why);
        // The author named one component, so if the field refuses it the others on the object are
        // not tried.
        if (!type.assignComponent(ref.value, c))
          Error(ref.pos, "field '" + ref.scope.field->name + "' of " + ref.scope.ownerType +
                             " needs a " + TargetTypeName(type) + " component, got " +
                             c->TypeName() + " at " + ref.text);
        return;
      }
      GameObject* object = ResolveObject(path, holder, why);
      if (!object) return Error(ref.pos, why);
      // assignComponent() both tests and stores, so the first component it accepts ends the
      // search.
      for (auto& c : object->components())
        if (type.assignComponent(ref.value, c.get())) return;
      Error(ref.pos, "no " + TargetTypeName(type) + " component on " + ref.text);
      return;
    }
    case Kind::Template: {
      auto& out = *static_cast<Template*>(ref.value);
      if (!IsPathText(ref.text)) {
        // Looks up the whole text, not `path`, so a '#' in a template's name is part of that name.
        auto it = templates.find(ref.text);
        if (it == templates.end()) {
          std::vector<std::string> names;
          for (auto& [name, root] : templates) names.push_back(name);
          Error(ref.pos, "unknown template " + Quoted(ref.text) +
                             (names.empty() ? " (no templates are defined)"
                                            : " (templates: " + yamlv::JoinNames(names) + ")"));
          return;
        }
        out.source = it->second;
        return;
      }
      if (hasType) {
        Error(ref.pos,
              "expected a template name or an object path without #Type, got " + Quoted(ref.text));
        return;
      }
      GameObject* object = ResolveObject(path, holder, why);
      if (!object) return Error(ref.pos, why);
      // A path may name any object it can reach, not just a template root.
      out.source = object;
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Events.

namespace {

// The argument of one call, converted to the operation's kind.
struct ArgReader {
  SceneLoader::Impl& impl;
  const PendingCall& call;
  // The object holding the event list, so "./" in an object argument starts there and not at the
  // call's target.
  GameObject* holder;

  // Writes `out` only on success. Each failure has already reported its own error, so a caller
  // just skips the call.
  bool Read(ArgKind kind, const std::string& operation, Arg& out) const {
    const YAML::Node& node = call.arg;
    // An `arg:` left empty or null counts as absent: fine for an operation without an argument, an
    // error for the others.
    const bool present = node.IsDefined() && !node.IsNull();
    if (kind == ArgKind::None) {
      if (present) {
        impl.Error(call.argPos, operation + " takes no argument, got " + yamlv::Shown(node));
        return false;
      }
      out = std::monostate{};
      return true;
    }
    const std::string wanted =
        std::string(kind == ArgKind::Int ? "an " : "a ") + ArgKindName(kind) + " argument";
    if (!present) {
      // Reported at the call, since an absent argument may have no position of its own.
      impl.Error(call.pos, operation + " needs " + wanted + " (arg: ...)");
      return false;
    }
    auto wrong = [&] {
      impl.Error(call.argPos, operation + " takes " + wanted + ", got " + yamlv::Shown(node));
      return false;
    };
    switch (kind) {
      case ArgKind::Int: {
        int v = 0;
        // The whole text must be an integer that fits: "2.0" and "99999999999" are both refused. A
        // Float, in turn, accepts "3".
        if (!yamlv::ParseInt(node, v)) return wrong();
        out = v;
        return true;
      }
      case ArgKind::Float: {
        float v = 0;
        if (!yamlv::ParseFloat(node, v)) return wrong();
        out = v;
        return true;
      }
      case ArgKind::Bool: {
        bool v = false;
        if (!yamlv::ParseBool(node, v)) return wrong();
        out = v;
        return true;
      }
      case ArgKind::String:
        if (!node.IsScalar()) return wrong();
        // Takes the scalar's text as written, so an unquoted 007 arrives as "007".
        out = node.Scalar();
        return true;
      case ArgKind::Object: {
        if (!node.IsScalar() || node.Scalar().find('#') != std::string::npos) return wrong();
        std::string why;
        GameObject* object = impl.ResolveObject(node.Scalar(), holder, why);
        if (!object) {
          impl.Error(call.argPos, why);
          return false;
        }
        out = Ref<GameObject>(object);
        return true;
      }
      case ArgKind::None:
        break;
    }
    return wrong();
  }
};

}  // namespace

// Each call stands alone: a bad one is reported and skipped, and the others are still appended in
// the order written. A binding gets either an object (SetActive without #Type) or a component as
// its target.
void SceneLoader::Impl::WireEvent(PendingEvent& event) {
  GameObject* holder = event.scope.holder.get();
  if (!event.scope.owner || !holder) return;
  for (const PendingCall& call : event.calls) {
    auto [path, typeName] = SplitTypeSuffix(call.target);
    const bool hasType = call.target.find('#') != std::string::npos;
    std::string why;
    GameObject* object = ResolveObject(path, holder, why);
    if (!object) {
      Error(call.targetPos, why);
      continue;
    }
    ArgReader reader{*this, call, holder};
    Binding binding;
    binding.method = call.call;

    // SetActive on a target without #Type switches the object itself.
    if (!hasType && call.call == "SetActive") {
      // For target "./Door" with arg false, the binding holds the object Door and false. A
      // component's own operation named SetActive is reached only with #Type.
      if (!reader.Read(ArgKind::Bool, "operation SetActive of an object", binding.arg)) continue;
      binding.object = object;
      event.list->calls.push_back(std::move(binding));
      continue;
    }

    Component* target = nullptr;
    const MethodDesc* method = nullptr;
    if (hasType) {
      // The path has already resolved above, so a failure here is about the type: unknown, or not
      // on that object.
      target = ResolveComponent(path, typeName, holder, why);
      if (!target) {
        Error(call.targetPos, why);
        continue;
      }
      // Prefers the component's actual class over the written one: it may be derived from it and
      // have operations of its own.
      const TypeInfo* info = target->type() ? target->type() : Registry().Find(typeName);
      method = info ? info->FindMethod(call.call) : nullptr;
      if (!method) {
        std::string message = (info ? info->name : std::string(typeName)) + " has no operation " +
                              Quoted(call.call) + " (" +
                              (info ? OperationNames(*info) : "it has none") + ")";
        if (call.call == "SetActive")
          message += "; to switch the object, write the target without #Type";
        Error(call.callPos, message);
        continue;
      }
    } else {
      for (auto& c : object->components()) {
        const TypeInfo* info = c->type();
        // The assignment inside the condition is intended: `method` and `target` are set together
        // for the first component that has the operation. If two components share a name, #Type
        // picks between them.
        if (info && (method = info->FindMethod(call.call))) {
          target = c.get();
          break;
        }
      }
      if (!target) {
        Error(call.callPos,
              "no component on " + call.target + " has an operation " + Quoted(call.call));
        continue;
      }
    }
    // Read last because the operation decides which kind of argument is wanted; both branches
    // above leave `method` set.
    if (!reader.Read(method->arg, "operation " + call.call + " of " + target->TypeName(),
                     binding.arg))
      continue;
    binding.component = target;
    event.list->calls.push_back(std::move(binding));
  }
}

}  // namespace cp
