#include "platform/object.h"

#include <algorithm>
#include <atomic>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/reflection.h"
#include "platform/scene.h"

namespace cp {

const TypeInfo* Component::type() const {
  if (!type_) {
    // A course's components come in runs of one class (its cases'): the
    // last class found is remembered, sparing most lookups in the registry.
    thread_local const std::type_info* lastClass = nullptr;
    thread_local const TypeInfo* lastType = nullptr;
    const std::type_info& cls = typeid(*this);
    if (&cls == lastClass) {
      type_ = lastType;
    } else if ((type_ = Registry().Find(cls))) {
      lastClass = &cls;
      lastType = type_;
    }
  }
  return type_;
}

namespace detail {

namespace {
constexpr int kCastTargets = 128;  // the slots of TypeInfo::casts
std::atomic<int> castTargets{0};
}  // namespace

int NextCastTarget() {
  const int n = castTargets.fetch_add(1);
  return n < kCastTargets ? n : -1;
}

std::atomic<int32_t>* CastSlot(const Component& c, int target) {
  const TypeInfo* t = target >= 0 ? c.type() : nullptr;
  return t ? &t->casts[static_cast<size_t>(target)] : nullptr;
}

}  // namespace detail

bool Component::HasSteps() const {
  const TypeInfo* t = type();
  return !t || t->hasSteps;
}

bool Component::IsActiveAndEnabled() const {
  if (HasSteps()) return enabled_;
  return !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

std::string Component::TypeName() const {
  const TypeInfo* t = type();
  return t ? t->name : typeid(*this).name();
}

SequenceHandle Component::StartCoroutine(Task task) {
  // Allowed from the creation step on: what counts is that the object is active.
  if (destroyed_ || !gameObject_ || !gameObject_->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" +
               (gameObject_ ? gameObject_->name.str() : std::string("?")) + "' is inactive!");
    return {};
  }
  return gameObject_->scene()->engine().scheduler().Start(this, std::move(task));
}

void Component::StopAllCoroutines() {
  Scene* scene = gameObject_ ? gameObject_->scene() : nullptr;
  (scene ? scene->engine() : Engine::Get()).scheduler().StopOwnedBy(this);
}

GameObject::GameObject(Scene* scene, std::string objectName)
    : name(std::move(objectName)), scene_(scene) {}

GameObject::~GameObject() {
  children_.clear();
  components_.clear();
  if (hasPosition_ && scene_) scene_->positions_.erase(this);
}

Vec3 GameObject::position() const {
  if (!hasPosition_ || !scene_) return {};
  auto found = scene_->positions_.find(this);
  return found == scene_->positions_.end() ? Vec3{} : found->second;
}

void GameObject::SetPosition(Vec3 position) {
  if (!scene_) return;
  scene_->positions_[this] = position;
  hasPosition_ = true;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (!o->activeSelf_) return false;
    if (!o->parent_) return !o->detached_ && o->scene_ && o->scene_->started();
  }
  return false;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  if (active) ++activations_;
  bool now = activeInHierarchy();
  if (was != now && scene_) scene_->OnHierarchyActiveChanged(this, now);
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

int GameObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
  for (auto& c : children_)
    if (c->name == childName) return c.get();
  return nullptr;
}

bool GameObject::IsDescendantOf(const GameObject* ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

std::string GameObject::Path() const {
  std::string path;
  for (const GameObject* o = this; o; o = o->parent_) path = "/" + o->name + path;
  return path;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorldPosition) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsDescendantOf(this)) {
    Log::Error("SetParent: '" + name + "' cannot become a child of its own descendant");
    return;
  }
  Vec2 world = WorldPosition();
  const bool wasMirrored = IsMirrored();
  const float shownX = WorldRect().x;
  bool was = activeInHierarchy();
  std::unique_ptr<GameObject> self = scene_->Detach(this);
  detached_ = false;
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    newParent->ForgetSubtreeAnswers();
  } else {
    parent_ = nullptr;
    scene_->roots_.push_back(std::move(self));
  }
  if (keepWorldPosition) {
    SetWorldPosition(world);
    // Into or out of a part that is not mirrored, the pivot shows on the
    // other side of the rectangle: the rectangle stays where it shows.
    if (wasMirrored != IsMirrored())
      SetWorldPosition(WorldPosition() + Vec2{shownX - WorldRect().x, 0});
  }
  bool now = activeInHierarchy();
  if (was != now) scene_->OnHierarchyActiveChanged(this, now);
}

namespace {
constexpr int kMaxSubtreeQuestions = 16;
// The first question is the frame loop's, the second the lifecycle's.
bool MayUpdateItself(const Component& c) {
  const TypeInfo* t = c.type();
  return !t || t->updates;
}
bool HasStepsItself(const Component& c) {
  return c.HasSteps();
}
GameObject::SubtreeQuestion subtreeQuestions[kMaxSubtreeQuestions] = {MayUpdateItself,
                                                                      HasStepsItself};
int subtreeQuestionCount = 2;
}  // namespace

int GameObject::AddSubtreeQuestion(SubtreeQuestion matches) {
  for (int i = 0; i < subtreeQuestionCount; ++i)
    if (subtreeQuestions[i] == matches) return i;
  if (subtreeQuestionCount == kMaxSubtreeQuestions) {
    Log::Error("AddSubtreeQuestion: no room for another question");
    return 0;  // a "yes" more often than needed: walks look, nothing is missed
  }
  subtreeQuestions[subtreeQuestionCount] = matches;
  return subtreeQuestionCount++;
}

namespace {

uint16_t AllQuestions() {
  return static_cast<uint16_t>((1u << subtreeQuestionCount) - 1);
}

// What a component's class answers to every question, kept on its
// description (a question is about the class, not about one component).
uint16_t ClassAnswers(const Component& c, uint16_t all) {
  const TypeInfo* t = c.type();
  if (t) {
    const uint32_t kept = t->subtreeAnswers.load(std::memory_order_relaxed);
    if ((kept >> 16) == all) return static_cast<uint16_t>(kept);
  }
  uint16_t yes = 0;
  for (int q = 0; q < subtreeQuestionCount; ++q)
    if (subtreeQuestions[q](c)) yes = static_cast<uint16_t>(yes | (1u << q));
  if (t) t->subtreeAnswers.store((uint32_t{all} << 16) | yes, std::memory_order_relaxed);
  return yes;
}

}  // namespace

bool GameObject::SubtreeHas(int question) const {
  Answer(question);
  return (answers_ & (1u << question)) != 0;
}

bool GameObject::BeneathHas(int question) const {
  Answer(question);
  return (beneath_ & (1u << question)) != 0;
}

void GameObject::Answer(int question) const {
  if (!(answersKnown_ & (1u << question))) LearnSubtreeAnswers();
}

void GameObject::LearnSubtreeAnswers() const {
  // Every question at once, in one walk: an object whose answers are known
  // has its children's known too (a change forgets them here and above).
  const uint16_t all = AllQuestions();
  if ((answersKnown_ & all) == all) return;
  uint16_t beneath = 0;
  for (const auto& child : children_) {
    child->LearnSubtreeAnswers();
    beneath = static_cast<uint16_t>(beneath | child->answers_);
  }
  uint16_t has = beneath;
  for (const auto& c : components_) has = static_cast<uint16_t>(has | ClassAnswers(*c, all));
  answers_ = has;
  beneath_ = beneath;
  answersKnown_ = all;
}

bool GameObject::MayUpdate() const {
  return SubtreeHas(kMayUpdate);
}

bool GameObject::MayHaveSteps() const {
  return SubtreeHas(kMayHaveSteps);
}

void GameObject::ForgetSubtreeAnswers() {
  // An object with no answer has no "no" above it (that one asked it), so
  // the walk up stops there. A removal leaves a "yes", which only costs a look.
  // Scene::Prepare() answers every question beneath what it prepares, so the
  // walk reaches every prepared object above.
  for (GameObject* o = this; o && (o->answersKnown_ || o->prepared_); o = o->parent_) {
    o->answersKnown_ = 0;
    o->prepared_ = false;
  }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  ForgetSubtreeAnswers();
  if (scene_) scene_->OnComponentAdded(raw);
  return raw;
}

}  // namespace cp
