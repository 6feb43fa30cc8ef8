// Scene objects and components.
//
// Index:
//   RectTransform   the layout rectangle every object carries
//   Component       base of every behaviour; lifecycle hooks
//   GameObject      name, tag, active flag, parent/children, components, lookups
//
// The scene (scene.h) owns every object; an object owns its children and its
// components. Activation changes run the lifecycle described in scene.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math.h"
#include "platform/name.h"
#include "platform/owned_list.h"
#include "platform/ref.h"
#include "platform/task.h"

namespace cp {

class Scene;
class GameObject;
struct TypeInfo;

enum class IncludeInactive { No, Yes };

// Layout rectangle in canvas units (y grows downwards; anchor (0,0) is the
// parent's top-left corner). With equal anchors, sizeDelta is the size.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  Vec2 localScale{1, 1};
  // What the learner's text size adds, on top of the authored rectangle: the
  // size a box grows by to hold its text, and the offset that keeps its top
  // where it was and moves it clear of boxes above and before it that grew.
  // The player works them out each frame; zero at the authored text size.
  Vec2 textGrowth{0, 0};
  Vec2 textShift{0, 0};
};

// A cast of a component to a class T: dynamic_cast, with its answer kept
// per registered class, so that looking for one kind of component among
// thousands (a course's content tree) does not walk the C++ type
// information again and again (which compares type names).
template <class T>
T* ComponentCast(Component* c);

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  // The description of this component's class, when it was registered.
  const TypeInfo* type() const;
  std::string TypeName() const;

  // Lifecycle (see scene.h for the order).
  virtual void OnCreate() {}   // first time the object is active in the hierarchy
  virtual void OnEnable() {}   // each time it becomes active
  virtual void OnStart() {}    // once, after all creation steps of the same change
  virtual void OnUpdate() {}   // every frame while active
  virtual void OnDisable() {}  // each time it becomes inactive
  virtual void OnDestroy() {}  // when destroyed (only if it was created)
  // Off the frame, when a load is done (Scene::Prepare(), on the loader's
  // thread, before the scene starts): a component may find now in the
  // hierarchy, as loaded, what its creation step will look for, and use it
  // then if GameObject::UnchangedSincePrepare() says it still holds. It
  // finds and keeps only: no effects, no log lines.
  virtual void OnPrepare() {}

  // A class with no lifecycle step of its own (nothing to run when its object
  // is switched on or off: a Text, a marker) keeps no lifecycle state, so
  // that switching on a subtree of thousands of them costs nothing: for it
  // these follow its object (created and started once active).
  bool IsCreated() const { return HasSteps() ? created_ : IsActiveAndEnabled(); }
  bool IsStarted() const { return HasSteps() ? started_ : IsActiveAndEnabled(); }
  bool IsActiveAndEnabled() const;
  // Whether the scene runs lifecycle steps for this component (classes not
  // registered count as having steps).
  bool HasSteps() const;

  // Starts a timed sequence owned by this component on its scene's engine: it
  // runs at once up to its first wait and ends when this component's object
  // becomes inactive, or when the returned handle stops it. The handle is
  // false (and the error logged) when the object is inactive.
  SequenceHandle StartCoroutine(Task task);
  void StopAllCoroutines();

  template <class T>
  T* GetComponent() const;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* gameObject_ = nullptr;
  mutable const TypeInfo* type_ = nullptr;
  bool created_ = false;
  bool enabled_ = false;
  bool started_ = false;
  bool destroyed_ = false;
};

namespace detail {
// A small number for each class components are cast to; -1 past the room kept.
int NextCastTarget();
template <class T>
int CastTarget() {
  static const int target = NextCastTarget();
  return target;
}
// What a cast of the class of `c` to the target gave (TypeInfo::casts); null
// when the class is not registered or the target has no room.
std::atomic<int32_t>* CastSlot(const Component& c, int target);
}  // namespace detail

template <class T>
T* ComponentCast(Component* c) {
  using Plain = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<Plain, Component>) {
    return c;
  } else {
    std::atomic<int32_t>* slot = detail::CastSlot(*c, detail::CastTarget<Plain>());
    if (slot) {
      const int32_t known = slot->load(std::memory_order_relaxed);
      if (known == 1) return nullptr;
      if (known != 0) return reinterpret_cast<Plain*>(reinterpret_cast<char*>(c) + (known - 2) / 4);
    }
    Plain* t = dynamic_cast<Plain*>(c);
    if (slot) {
      const auto offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0;
      slot->store(t ? static_cast<int32_t>(offset * 4 + 2) : 1, std::memory_order_relaxed);
    }
    return t;
  }
}

// Whether `c` is a T, with the kept answers of ComponentCast: the test a
// subtree question asks of every component (GameObject::AddSubtreeQuestion).
template <class T>
bool IsComponentOf(const Component& c) {
  return ComponentCast<const T>(const_cast<Component*>(&c)) != nullptr;
}

class GameObject : public Object {
 public:
  GameObject(Scene* scene, std::string name);
  ~GameObject() override;

  Name name;
  Name tag;
  RectTransform rect;
  // False: the object and what lies beneath it keep their authored place on
  // a right-to-left screen (an illustration, a word's letter cells).
  bool mirror = true;

 private:
  // Beside mirror, where they fill the padding: a course makes hundreds of
  // thousands of objects.
  bool activeSelf_ = true;
  mutable bool prepared_ = false;  // UnchangedSincePrepare()
  bool destroyPending_ = false;
  bool detached_ = false;     // a root outside the live hierarchy (templates, bare instances)
  bool hasPosition_ = false;  // the scene keeps a 3D position for it
  // SubtreeHas() and BeneathHas(), one bit a question.
  mutable uint16_t answersKnown_ = 0, answers_ = 0, beneath_ = 0;
  uint32_t activations_ = 0;

 public:

  Scene* scene() const { return scene_; }

  // Transform position of 3D objects (the camera): kept by the scene for the
  // few objects that have one, not in every object of a course.
  Vec3 position() const;
  void SetPosition(Vec3 position);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  // How many times SetActive switched the object on. A screen switched off
  // and on again within one frame (the next case in the same panel) is told
  // apart from one that stayed on by this count.
  [[nodiscard]] uint32_t activations() const { return activations_; }

  GameObject* parent() const { return parent_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  GameObject* FirstChild() const { return GetChild(0); }
  int SiblingIndex() const;
  const OwnedList<GameObject>& children() const { return children_; }
  // Child by name (direct children only).
  GameObject* FindChild(std::string_view childName) const;
  // Moves the object under newParent (or to the scene root when null). With
  // keepWorldPosition the object stays where it is on screen.
  void SetParent(GameObject* newParent, bool keepWorldPosition = true);
  bool IsDescendantOf(const GameObject* ancestor) const;
  // "/Canvas/Home/List" style path from the scene root.
  std::string Path() const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  const OwnedList<Component>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  // This object, then its descendants depth-first in pre-order.
  template <class T>
  T* GetComponentInChildren(IncludeInactive inactive = IncludeInactive::No) const {
    T* found = nullptr;
    Visit(inactive, [&](const GameObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(IncludeInactive inactive = IncludeInactive::No) const {
    std::vector<T*> out;
    Visit(inactive, [&](const GameObject& o) {
      for (T* t : o.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object, then its parents up to the root.
  template <class T>
  T* GetComponentInParent(IncludeInactive inactive = IncludeInactive::No) const {
    for (const GameObject* o = this; o; o = o->parent_) {
      if (inactive == IncludeInactive::No && !o->activeInHierarchy()) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  // Layout in canvas units (layout.cpp). The world rectangle and position
  // are where the object shows: on a right-to-left screen a mirrored object
  // shows at x' = W - x - w of its authored place (W the canvas width).
  // Anchors, pivots, anchored and local positions and sizes stay as authored.
  Rect WorldRect() const;
  // Where an object's own unscaled rectangle lies on the canvas (as
  // authored: before mirroring), and its scale. A walk down the hierarchy
  // finds each object's from its parent's (LayoutFrameWithin), instead of
  // working each one out again from the root.
  struct LayoutFrame {
    Vec2 origin{0, 0};
    Vec2 scale{1, 1};
    Vec2 size{0, 0};
  };
  // The frame a root is placed in: the canvas of its scene.
  LayoutFrame ParentLayoutFrame() const;
  LayoutFrame LayoutFrameWithin(const LayoutFrame& parent) const;
  // WorldRect() from the object's own frame; `mirrored` is IsMirrored().
  Rect WorldRectOf(const LayoutFrame& own, bool mirrored) const;
  // Whether the object shows mirrored: its scene reads right to left and
  // neither it nor a parent opts out.
  bool IsMirrored() const;
  // On-screen position of the pivot.
  Vec2 WorldPosition() const;
  void SetWorldPosition(Vec2 world);
  // Pivot position relative to the parent's pivot, in the parent's units.
  Vec2 LocalPosition() const;
  void SetLocalPosition(Vec2 local);
  // Size of the rectangle before scaling.
  Vec2 Size() const;
  // The same inside a parent of that size: a layout of many children finds
  // their parent's size once, not once per child from the root down.
  Vec2 SizeWithin(Vec2 parentSize) const;
  // The rectangle in the frame of a parent of that size (0..the size, from
  // its top-left), not mirrored.
  [[nodiscard]] Rect RectWithin(Vec2 parentSize) const;
  void SetSize(Vec2 size);

  // Questions about a subtree: whether a component on this object or beneath
  // it, active or not, is of some kind. The answers are kept until a component
  // or a child is added beneath, so that walks over the scene skip, at the
  // price of one look, the subtrees that cannot hold what they look for (a
  // course's content tree, with its thousands of cases). A question is about
  // a component's class: its answer is kept per registered class. At most
  // sixteen questions a process; each is added once. Added at namespace
  // scope, a question exists before any scene is loaded, so that
  // Scene::Prepare() answers it ahead of the first frame:
  //   const int kCanvas = GameObject::AddSubtreeQuestion(IsComponentOf<Canvas>);
  using SubtreeQuestion = bool (*)(const Component&);
  static int AddSubtreeQuestion(SubtreeQuestion matches);
  bool SubtreeHas(int question) const;
  // The same about the descendants only, so that a walk need not look at the
  // children of an object (the texts of a case) to learn that none holds one.
  bool BeneathHas(int question) const;
  // Works out the answer to every question added so far, here and beneath,
  // in one walk: done once off the frame (after a load), the first walks of
  // a big subtree on a frame then ask nothing.
  void LearnSubtreeAnswers() const;
  // The scene's own questions: a frame update (MayUpdate()), lifecycle
  // steps (MayHaveSteps()).
  static constexpr int kMayUpdate = 0, kMayHaveSteps = 1;
  // Whether a component here or beneath may have a frame update (a class with
  // its own OnUpdate, or one not registered).
  bool MayUpdate() const;
  // Whether a component here or beneath has lifecycle steps (HasSteps()).
  bool MayHaveSteps() const;
  // Nothing was added here or beneath, and nothing moved or removed from
  // beneath, since Scene::Prepare(): what OnPrepare() found here still holds.
  bool UnchangedSincePrepare() const { return prepared_; }

  // Walks this object and its descendants in pre-order; `fn` returns false to stop.
  // Inactive objects (and their subtrees) are skipped unless included.
  template <class Fn>
  bool Visit(IncludeInactive inactive, Fn&& fn) const {
    if (inactive == IncludeInactive::No && !activeInHierarchy()) return true;
    if (!fn(*this)) return false;
    for (auto& child : children_)
      if (!child->Visit(inactive, fn)) return false;
    return true;
  }

 private:
  friend class Scene;
  Scene* scene_;
  GameObject* parent_ = nullptr;
  void Answer(int question) const;
  // Something was added beneath, or removed: the answers are worked out
  // again, here and above, and what was prepared here and above is stale.
  void ForgetSubtreeAnswers();
  OwnedList<GameObject> children_;
  OwnedList<Component> components_;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace cp
