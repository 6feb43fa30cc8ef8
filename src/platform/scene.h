// The scene: owner of every object, and the lifecycle dispatcher.
//
// Lifecycle of a component, as the system expects it:
//  - creation step (OnCreate) the first time its object is active in the hierarchy;
//  - OnEnable each time it becomes active (right after OnCreate the first time);
//  - OnStart once, after the creation steps of every object activated by the
//    same change (run when the outermost activation change completes);
//  - OnUpdate every frame while active;
//  - OnDisable each time it becomes inactive; its timed sequences end then;
//  - OnDestroy when its object is destroyed, at the end of the frame.
#pragma once

#include <functional>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Engine;

// Reading direction of a screen.
enum class LayoutDirection { LeftToRight, RightToLeft };
// Digits a screen shows: 0-9, or Arabic-Indic U+0660..U+0669.
enum class DigitStyle { Latin, ArabicIndic };

class Scene {
 public:
  explicit Scene(std::string name = "scene");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // The engine that runs this scene: the one it was set on, else the game's.
  Engine& engine() const;
  Vec2 canvasSize{1920, 1080};  // the reference resolution of the canvas
  // The reading direction of what the scene shows: right to left mirrors the
  // layout once, about the canvas (layout.cpp), for every object that does
  // not opt out (GameObject::mirror). Set when a course language is chosen.
  LayoutDirection direction = LayoutDirection::LeftToRight;
  // The digits texts show on screen (stored and posted values keep ASCII ones).
  DigitStyle digits = DigitStyle::Latin;

  // New objects start active; under an active parent in a started scene
  // their components run their lifecycle at once.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // An object outside the live hierarchy (object templates, bare instances):
  // never active, never updated.
  GameObject* CreateDetached(std::string name);
  const OwnedList<GameObject>& roots() const { return roots_; }

  // Off the frame, once a load is done and before Start(): every component
  // of the live hierarchy (active or not) runs OnPrepare(), and every object
  // learns its subtree answers, so that the first frames that switch on or
  // walk a big subtree (a course's content tree) find what they need at hand.
  void Prepare();
  // Activates the scene: every active object runs its creation and start steps.
  void Start();
  bool started() const { return started_; }

  // One frame update for every active component, in hierarchy order.
  void Update();

  // Destruction is deferred to the end of the frame.
  void Destroy(GameObject* object);
  void FlushDestroyed();

  // Places a copy of `source` (and its subtree) under `parent` (the root when
  // null). References inside the subtree point at the copies; others are kept.
  GameObject* Instantiate(const GameObject& source, GameObject* parent);
  GameObject* Instantiate(const Template& source, GameObject* parent);
  // Calls `fn` with every copy Instantiate places from now on, once it sits
  // under its parent and before its lifecycle runs: what was put on the
  // scene's own texts (the language's labels) goes on later copies too.
  void AddCopyListener(std::function<void(GameObject& copy)> fn) {
    copyListeners_.push_back(std::move(fn));
  }

  // Lookups. Tag and name lookups see active objects only, and none that is
  // already destroyed (its destruction waits for the end of the frame).
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
  GameObject* Find(std::string_view name) const;
  // "/A/B/C" from the root; inactive objects included.
  GameObject* FindPath(std::string_view path) const;
  template <class T>
  T* FindObjectOfType(IncludeInactive inactive = IncludeInactive::No) const {
    for (auto& root : roots_)
      if (T* t = root->GetComponentInChildren<T>(inactive)) return t;
    return nullptr;
  }

  // Called by GameObject when its active-in-hierarchy state changes.
  void OnHierarchyActiveChanged(GameObject* object, bool active);
  // Called by GameObject::AddComponent.
  void OnComponentAdded(Component* component);

 private:
  friend class GameObject;
  friend class Engine;
  void Activate(GameObject* object);
  enum class DeactivateFor { Switch, Destroy };
  void Deactivate(GameObject* object, DeactivateFor why);
  void RunPendingStarts();
  static bool InDestroyedSubtree(const GameObject& object);
  void DestroyNow(GameObject* object);
  std::unique_ptr<GameObject> Detach(GameObject* object);

  std::string name_;
  Engine* engine_ = nullptr;
  // The 3D positions of the objects that have one (GameObject::position()),
  // before the objects: freed after them.
  std::unordered_map<const GameObject*, Vec3> positions_;
  OwnedList<GameObject> roots_;
  std::vector<std::function<void(GameObject&)>> copyListeners_;
  OwnedList<GameObject> detached_;
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<Component>> updateList_;  // Update's working list, reused every frame
  // Found by Prepare() for each root: its components with lifecycle steps,
  // inactive objects' included, in pre-order; taken by the root's first
  // activation while nothing beneath it has changed.
  struct PreparedSteps {
    Ref<GameObject> root;
    std::vector<Ref<Component>> steps;
  };
  std::vector<PreparedSteps> preparedSteps_;
  std::vector<Ref<Component>> TakeSteps(GameObject* object);
  int changeDepth_ = 0;
  bool runningStarts_ = false;
  bool started_ = false;
  bool tearingDown_ = false;
};

}  // namespace cp
