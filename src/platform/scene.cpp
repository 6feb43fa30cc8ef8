#include "platform/scene.h"

#include <algorithm>
#include <map>

#include "platform/engine.h"
#include "platform/log.h"

namespace cp {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Engine& Scene::engine() const {
  return engine_ ? *engine_ : Engine::Get();
}

Scene::~Scene() {
  // From here on the activity and component callbacks return at once, so a step that switches an
  // object or adds a component starts nothing new.
  tearingDown_ = true;
  // Components see their objects go inactive and destroyed, as at any unload.
  for (auto& root : roots_)
    if (root->activeInHierarchy()) Deactivate(root.get(), DeactivateFor::Destroy);
  started_ = false;
  auto destroyAll = [](GameObject& root) {
    root.Visit(IncludeInactive::Yes, [](const GameObject& o) {
      for (auto& c : o.components()) {
        if (c->created_ && !c->destroyed_) c->OnDestroy();
        c->destroyed_ = true;
      }
      return true;
    });
  };
  // Every component is told before any object is freed, so an OnDestroy() can still reach objects
  // of other trees.
  for (auto& root : roots_) destroyAll(*root);
  for (auto& root : detached_) destroyAll(*root);
  roots_.clear();
  detached_.clear();
}

GameObject* Scene::CreateObject(std::string objectName, GameObject* parent) {
  auto object = std::make_unique<GameObject>(this, std::move(objectName));
  GameObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(object));
    parent->ForgetSubtreeAnswers();
  } else {
    roots_.push_back(std::move(object));
  }
  // An empty object has no components yet; nothing to run.
  return raw;
}

GameObject* Scene::CreateDetached(std::string objectName) {
  auto object = std::make_unique<GameObject>(this, std::move(objectName));
  // Detach() reads this flag to know which list owns an object without a parent.
  object->detached_ = true;
  GameObject* raw = object.get();
  detached_.push_back(std::move(object));
  return raw;
}

void Scene::Prepare() {
  preparedSteps_.clear();
  for (auto& root : roots_) {
    // The answers first: the components' OnPrepare() walks ask them, and
    // find and keep only, so nothing they do changes an answer.
    root->LearnSubtreeAnswers();
    PreparedSteps& prepared = preparedSteps_.emplace_back();
    prepared.root = root.get();
    root->Visit(IncludeInactive::Yes, [&](const GameObject& o) {
      for (auto& c : o.components()) {
        c->OnPrepare();
        if (c->HasSteps()) prepared.steps.emplace_back(c.get());
      }
      o.prepared_ = true;
      return true;
    });
  }
}

void Scene::Start() {
  if (started_) return;
  started_ = true;
  // Keeps the depth above zero over the whole loop. With roots A and B, both run OnCreate() and
  // OnEnable() before A's OnStart().
  ++changeDepth_;
  // Snapshot: creation steps may add roots.
  std::vector<GameObject*> roots;
  for (auto& r : roots_) roots.push_back(r.get());
  for (GameObject* r : roots)
    if (r->activeInHierarchy()) Activate(r);
  --changeDepth_;
  if (changeDepth_ == 0) RunPendingStarts();
}

void Scene::OnHierarchyActiveChanged(GameObject* object, bool active) {
  if (tearingDown_) return;
  if (active)
    Activate(object);
  else
    Deactivate(object, DeactivateFor::Switch);
}

namespace {
// A class without a start step of its own has nothing to wait for.
bool StartsItself(const Component& c) {
  const TypeInfo* t = c.type();
  // A component without type information counts as having a start step, so its OnStart() is called
  // rather than missed.
  return !t || t->starts;
}

}  // namespace

void Scene::OnComponentAdded(Component* component) {
  if (tearingDown_ || !component->HasSteps() || !component->gameObject()->activeInHierarchy())
    return;
  ++changeDepth_;
  if (!component->created_) {
    component->created_ = true;
    component->OnCreate();
  }
  // OnCreate() may have switched the object off, or on again through a nested activation that has
  // already enabled the component, so the state is asked anew.
  if (component->IsAlive() && component->gameObject()->activeInHierarchy() &&
      !component->enabled_) {
    component->enabled_ = true;
    component->OnEnable();
    if (!component->started_) {
      if (StartsItself(*component))
        pendingStarts_.emplace_back(component);
      else
        component->started_ = true;
    }
  }
  --changeDepth_;
  if (changeDepth_ == 0) RunPendingStarts();
}

namespace {
// The components with lifecycle steps on `o` (active) and on its active
// descendants, in pre-order; subtrees with none are not walked.
void CollectSteps(const GameObject& o, std::vector<Ref<Component>>& list) {
  if (!o.MayHaveSteps()) return;
  for (auto& c : o.components())
    if (c->HasSteps()) list.emplace_back(c.get());
  if (!o.BeneathHas(GameObject::kMayHaveSteps)) return;
  for (auto& child : o.children())
    if (child->activeSelf()) CollectSteps(*child, list);
}

// The enabled components with lifecycle steps on `o` and beneath it, off
// objects' included, in pre-order; subtrees with none are not walked.
void CollectEnabledSteps(const GameObject& o, std::vector<Ref<Component>>& list) {
  if (!o.MayHaveSteps()) return;
  for (auto& c : o.components())
    if (c->HasSteps() && c->IsActiveAndEnabled()) list.emplace_back(c.get());
  if (!o.BeneathHas(GameObject::kMayHaveSteps)) return;
  for (auto& child : o.children()) CollectEnabledSteps(*child, list);
}
}  // namespace

// A prepared list serves once: its entry is erased even if the tree has changed since, and then,
// as for an object that is not a prepared root, the tree is walked.
std::vector<Ref<Component>> Scene::TakeSteps(GameObject* object) {
  std::vector<Ref<Component>> list;
  auto prepared = std::find_if(preparedSteps_.begin(), preparedSteps_.end(),
                               [&](const PreparedSteps& p) { return p.root.get() == object; });
  if (prepared != preparedSteps_.end()) {
    // Those beneath objects still off are passed over by the caller.
    if (object->UnchangedSincePrepare()) list = std::move(prepared->steps);
    preparedSteps_.erase(prepared);
    if (!list.empty()) return list;
  }
  CollectSteps(*object, list);
  return list;
}

// Creates and enables each component before going on to the next. For a and b the order is
// a.OnCreate, a.OnEnable, b.OnCreate, b.OnEnable, and once no activation is open, a.OnStart,
// b.OnStart.
void Scene::Activate(GameObject* object) {
  ++changeDepth_;
  std::vector<Ref<Component>> list = TakeSteps(object);
  for (auto& ref : list) {
    Component* c = ref.get();
    if (!c || c->destroyed_ || c->enabled_) continue;
    // An earlier step in this loop may have switched the object off; the component is then left
    // for a later activation.
    if (!c->gameObject()->activeInHierarchy()) continue;
    if (!c->created_) {
      // Set before the call, so that a nested activation from inside OnCreate() does not create it
      // again.
      c->created_ = true;
      c->OnCreate();
      // created_ stays set when the object was switched off meanwhile, so its next activation goes
      // straight to OnEnable().
      if (!ref.get() || !c->gameObject()->activeInHierarchy()) continue;
    }
    // A nested activation inside OnCreate() may have enabled it already.
    if (c->enabled_) continue;
    c->enabled_ = true;
    c->OnEnable();
    if (!c->started_) {
      if (StartsItself(*c))
        pendingStarts_.push_back(ref);
      else
        c->started_ = true;
    }
  }
  --changeDepth_;
  if (changeDepth_ == 0) RunPendingStarts();
}

void Scene::Deactivate(GameObject* object, DeactivateFor why) {
  std::vector<Ref<Component>> list;
  CollectEnabledSteps(*object, list);
  // A disable step may switch the object on again; its components then stay
  // enabled. An object being destroyed is still active: all of it goes off.
  auto off = [&](const Component& c) {
    return why == DeactivateFor::Destroy || !c.gameObject()->activeInHierarchy();
  };
  for (auto& ref : list) {
    Component* c = ref.get();
    if (!c || !c->enabled_ || !off(*c)) continue;
    c->enabled_ = false;
    engine().scheduler().StopOwnedBy(c);
    c->OnDisable();
  }
  // A component without steps may still own timed sequences (started by a
  // call from elsewhere): they end with its object too. Looked for among the
  // running sequences, a handful, not among the thousands of components of
  // a switched-off subtree (none can start one on an object that is off).
  engine().scheduler().StopOwnedWhere([&](const Component& owner) {
    return !owner.HasSteps() && owner.gameObject() && owner.gameObject()->IsDescendantOf(object) &&
           off(owner);
  });
}

void Scene::RunPendingStarts() {
  // An OnStart() that activates objects comes back here; the loop already running takes their
  // entries.
  if (runningStarts_) return;
  runningStarts_ = true;
  // Walked by index with the size read anew, because OnStart() may append to the vector and move
  // its storage.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i].get();
    // A component switched off before its turn keeps started_ false, so its next enable queues it
    // again. One queued twice is started once.
    if (!c || c->started_ || !c->enabled_ || c->destroyed_) continue;
    c->started_ = true;
    c->OnStart();
  }
  pendingStarts_.clear();
  runningStarts_ = false;
}

namespace {
// The active components with a frame update, in hierarchy order; subtrees
// where nothing may update are not walked.
void CollectUpdates(const GameObject& o, std::vector<Ref<Component>>& list) {
  if (!o.activeSelf() || !o.MayUpdate()) return;
  for (auto& c : o.components()) {
    // The class first: most components (texts, pictures) have no update, and
    // asking whether one is active walks up the hierarchy.
    const TypeInfo* t = c->type();
    if (t && !t->updates) continue;
    if (c->IsActiveAndEnabled() && c->IsStarted()) list.emplace_back(c.get());
  }
  for (auto& child : o.children()) CollectUpdates(*child, list);
}
}  // namespace

void Scene::Update() {
  if (!started_) return;
  // Kept between frames so that an ordinary frame allocates nothing.
  std::vector<Ref<Component>>& list = updateList_;
  list.clear();
  // The list is complete before the first OnUpdate(), so components enabled during this pass wait
  // for the next frame, while those disabled meanwhile are dropped by the check below.
  for (auto& root : roots_) CollectUpdates(*root, list);
  for (auto& ref : list) {
    Component* c = ref.get();
    if (c && c->enabled_ && !c->destroyed_) c->OnUpdate();
  }
  list.clear();
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->destroyPending_) return;
  // Makes a second call for the same object do nothing, and hides it from tag and name searches at
  // once.
  object->destroyPending_ = true;
  pendingDestroy_.emplace_back(object);
}

void Scene::FlushDestroyed() {
  // Destroying may queue more destruction; loop until the queue is empty.
  while (!pendingDestroy_.empty()) {
    // Moved out first, because steps run below may append to pendingDestroy_ while the batch is
    // walked. If a parent and its child are both queued, in that order, freeing the parent frees
    // the child, whose Ref then reads null and is skipped.
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& ref : batch)
      if (GameObject* o = ref.get()) DestroyNow(o);
  }
}

// Takes the object out of the list that owns it and hands ownership to the caller; null means it
// was not found there. parent_ keeps its old value, so a caller that places the object elsewhere
// must set it.
std::unique_ptr<GameObject> Scene::Detach(GameObject* object) {
  if (object->parent_) object->parent_->ForgetSubtreeAnswers();
  auto& list =
      object->parent_ ? object->parent_->children_ : (object->detached_ ? detached_ : roots_);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; });
  if (it == list.end()) return nullptr;
  // Moved out before the erase, which would otherwise free the object.
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  return owned;
}

void Scene::DestroyNow(GameObject* object) {
  if (object->activeInHierarchy()) Deactivate(object, DeactivateFor::Destroy);
  // Inactive objects are included, since their components may have been created while active
  // earlier. Components that never ran OnCreate() get no OnDestroy().
  object->Visit(IncludeInactive::Yes, [](const GameObject& o) {
    for (auto& c : o.components()) {
      if (c->created_ && !c->destroyed_) c->OnDestroy();
      c->destroyed_ = true;
    }
    return true;
  });
  std::unique_ptr<GameObject> owned = Detach(object);
  // Freed here; every Ref to the subtree reads null from now on.
}

// Destroy() marks only the object it is given, so a descendant is recognised by walking up its
// parents.
bool Scene::InDestroyedSubtree(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent_)
    if (o->destroyPending_) return true;
  return false;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  for (auto& root : roots_) {
    root->Visit(IncludeInactive::No, [&](const GameObject& o) {
      if (o.tag == tag && !InDestroyedSubtree(o)) found = const_cast<GameObject*>(&o);
      // Returning false ends the visit at the first match; the break below then ends the search
      // over the roots.
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

std::vector<GameObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& root : roots_)
    root->Visit(IncludeInactive::No, [&](const GameObject& o) {
      if (o.tag == tag && !InDestroyedSubtree(o)) out.push_back(const_cast<GameObject*>(&o));
      return true;
    });
  return out;
}

GameObject* Scene::Find(std::string_view name) const {
  if (name.starts_with('/')) {
    GameObject* o = FindPath(name);
    // FindPath() also returns inactive objects, which this lookup leaves out.
    return o && o->activeInHierarchy() ? o : nullptr;
  }
  GameObject* found = nullptr;
  for (auto& root : roots_) {
    root->Visit(IncludeInactive::No, [&](const GameObject& o) {
      if (o.name == name && !InDestroyedSubtree(o)) found = const_cast<GameObject*>(&o);
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

GameObject* Scene::FindPath(std::string_view path) const {
  if (path.starts_with('/')) path.remove_prefix(1);
  GameObject* current = nullptr;
  while (!path.empty()) {
    // For "/A//B" the first slash is already gone: the parts are "A", then an empty one that is
    // skipped, then "B", where no slash is left and substr() takes the rest. A path without any
    // part returns null.
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    GameObject* next = nullptr;
    if (!current) {
      for (auto& r : roots_)
        if (r->name == part) {
          next = r.get();
          break;
        }
    } else {
      next = current->FindChild(part);
    }
    if (!next) return nullptr;
    current = next;
  }
  return current;
}

// ---------------------------------------------------------------------------
// Object templates.

namespace {

// Leads from each original to its copy. A reference whose target has no entry points outside the
// subtree and is kept.
struct CopyMaps {
  std::map<const GameObject*, GameObject*> objects;
  std::map<const Component*, Component*> components;
};

// Works on a copied field that still holds the original's references, going down through records,
// lists and optionals. If B is in the subtree and X is not, a list [B, X] becomes [copy of B, X].
// A null reference has no entry and stays null.
void RemapValue(const ValueType& type, void* value, const CopyMaps& maps) {
  switch (type.kind) {
    case Kind::ObjectRef: {
      auto& ref = *static_cast<Ref<GameObject>*>(value);
      if (auto it = maps.objects.find(ref.get()); it != maps.objects.end()) ref = it->second;
      break;
    }
    case Kind::Template: {
      // A template kept inside the subtree (a cell inside a list template) is the copy's own.
      auto& source = static_cast<Template*>(value)->source;
      if (auto it = maps.objects.find(source.get()); it != maps.objects.end()) source = it->second;
      break;
    }
    case Kind::ComponentRef: {
      // The exact reference type of the field is not known here, so it is read and written through
      // the type's own functions.
      Component* target = type.getComponent(value);
      if (auto it = maps.components.find(target); it != maps.components.end())
        type.assignComponent(value, it->second);
      break;
    }
    case Kind::Event: {
      // A call can hold a component and an object, so each is looked up by itself.
      for (Binding& b : static_cast<EventList*>(value)->calls) {
        if (auto it = maps.components.find(b.component.get()); it != maps.components.end())
          b.component = it->second;
        if (auto it = maps.objects.find(b.object.get()); it != maps.objects.end())
          b.object = it->second;
      }
      break;
    }
    case Kind::Record:
      for (const FieldDesc* f : type.record()->AllFields())
        RemapValue(*f->type, f->access(value), maps);
      break;
    case Kind::List:
      for (size_t i = 0, n = type.size(value); i < n; ++i)
        RemapValue(*type.element, type.at(value, i), maps);
      break;
    case Kind::Optional:
      if (void* held = type.value(value)) RemapValue(*type.element, held, maps);
      break;
    default:
      break;
  }
}

GameObject* CopyTree(Scene& scene, const GameObject& source, GameObject* parent, CopyMaps& maps,
                     std::vector<std::pair<const Component*, Component*>>& pairs) {
  GameObject* copy = scene.CreateDetached(source.name);
  if (parent) copy->SetParent(parent, false);
  copy->tag = source.tag;
  copy->rect = source.rect;
  // A copy starts as authored; the text size's growth is worked out anew.
  copy->rect.textGrowth = copy->rect.textShift = {0, 0};
  if (source.position() != Vec3{}) copy->SetPosition(source.position());
  copy->mirror = source.mirror;
  maps.objects[&source] = copy;
  for (auto& c : source.components()) {
    const TypeInfo* type = c->type();
    if (!type || !type->create) {
      Log::Error("Instantiate: component " + c->TypeName() + " on '" + source.name +
                 "' cannot be copied");
      continue;
    }
    std::unique_ptr<Component> fresh = type->create();
    for (const FieldDesc* f : type->AllFields())
      f->type->copy(f->access(fresh.get()), f->access(const_cast<Component*>(c.get())));
    maps.components[c.get()] = fresh.get();
    pairs.emplace_back(c.get(), fresh.get());
    // The copy is outside the live hierarchy, so no lifecycle runs yet.
    copy->AddComponent(std::move(fresh));
  }
  for (auto& child : source.children()) {
    GameObject* childCopy = CopyTree(scene, *child, copy, maps, pairs);
    childCopy->SetActive(child->activeSelf());
  }
  return copy;
}

}  // namespace

GameObject* Scene::Instantiate(const GameObject& source, GameObject* parent) {
  CopyMaps maps;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* copy = CopyTree(*this, source, nullptr, maps, pairs);
  copy->activeSelf_ = source.activeSelf();
  for (auto& [from, to] : pairs)
    for (const FieldDesc* f : to->type()->AllFields()) RemapValue(*f->type, f->access(to), maps);
  // Move the finished copy into place; this runs its lifecycle when it lands
  // in the active hierarchy.
  std::unique_ptr<GameObject> owned = Detach(copy);
  copy->detached_ = false;
  copy->parent_ = parent;
  bool keepActive = copy->activeSelf_;
  copy->activeSelf_ = false;
  if (parent) {
    parent->children_.push_back(std::move(owned));
    parent->ForgetSubtreeAnswers();
  } else {
    roots_.push_back(std::move(owned));
  }
  for (auto& listener : copyListeners_) listener(*copy);
  copy->SetActive(keepActive);
  return copy;
}

GameObject* Scene::Instantiate(const Template& source, GameObject* parent) {
  if (!source.source) {
    Log::Error("Instantiate: the object template is missing");
    return nullptr;
  }
  return Instantiate(*source.source, parent);
}

}  // namespace cp
