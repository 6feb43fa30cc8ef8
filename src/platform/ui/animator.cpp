/*
 * Runs a state machine that changes state on bool parameters or after a state's length, and slides
 * the object into states that move it. SetBool evaluates transitions at once; OnUpdate advances
 * the slide, then the timed change, then the transitions. After creation, state changes go through
 * Enter, which restarts the state's time, begins any slide and tells the exit listeners.
 */
#include "platform/ui/animator.h"

#include <limits>

#include "platform/engine.h"
#include "platform/ui/accessibility.h"
#include "platform/log.h"

namespace cp {

void AnimatorParameter::Describe(TypeBuilder& t) {
  t.Field("name", &AnimatorParameter::name);
  t.Field("value", &AnimatorParameter::value);
}

void AnimatorTransition::Describe(TypeBuilder& t) {
  t.Field("to", &AnimatorTransition::to);
  t.Field("parameter", &AnimatorTransition::parameter);
  t.Field("value", &AnimatorTransition::value);
}

void AnimatorState::Describe(TypeBuilder& t) {
  t.Field("name", &AnimatorState::name);
  t.Field("clip", &AnimatorState::clip);
  t.Field("length", &AnimatorState::length);
  t.Field("next", &AnimatorState::next);
  t.Field("transitions", &AnimatorState::transitions);
  t.Field("moves", &AnimatorState::moves);
  t.Field("position", &AnimatorState::position);
}

void Animator::Describe(TypeBuilder& t) {
  t.Field("parameters", &Animator::parameters);
  t.Field("states", &Animator::states);
  t.Method("Play", &Animator::Play);
}

void Animator::OnCreate() {
  if (current_.empty() && !states.empty()) {
    current_ = states.front().name;
    enteredAt_ = Engine::Get().clock().Time();
    // The entry state is where the object rests: no slide into it.
    if (states.front().moves) gameObject()->rect.anchoredPosition = states.front().position;
  }
}

void Animator::SetBool(const std::string& name, bool value) {
  for (auto& p : parameters) {
    if (p.name == name) {
      p.value = value;
      EvaluateTransitions();
      return;
    }
  }
  Log::Warning("Parameter '" + name + "' does not exist.");
}

// An undeclared parameter reads as false, so a transition that waits for false on it is satisfied.
bool Animator::GetBool(const std::string& name) const {
  for (auto& p : parameters)
    if (p.name == name) return p.value;
  return false;
}

const AnimatorState* Animator::FindState(const std::string& name) const {
  for (auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::Play(const std::string& stateName) {
  if (!FindState(stateName)) {
    Log::Warning("Animator.Play: state '" + stateName + "' could not be found.");
    return;
  }
  Enter(stateName);
}

std::string Animator::CurrentClip(int layer) const {
  if (layer != 0) return {};
  const AnimatorState* s = FindState(current_);
  return s ? s->clip : std::string();
}

void Animator::Enter(const std::string& name) {
  std::string left = current_;
  current_ = name;
  enteredAt_ = Engine::Get().clock().Time();
  const AnimatorState* entered = FindState(name);
  sliding_ = entered && entered->moves;
  if (sliding_) {
    // Starting from the present position lets a slide that interrupts another go on without a
    // jump.
    slideFrom_ = gameObject()->rect.anchoredPosition;
    PlaySlide();
  }
  if (!left.empty()) {
    // Iterates over a copy, so a listener that changes exitListeners_ cannot upset the loop. The
    // new state is already current when they run.
    auto listeners = exitListeners_;
    for (auto& l : listeners) l(left);
  }
}

void Animator::EvaluateTransitions() {
  // At most a few hops, so that a cycle of satisfied transitions cannot loop forever.
  for (int hop = 0; hop < 8; ++hop) {
    const AnimatorState* s = FindState(current_);
    if (!s) return;
    const AnimatorTransition* taken = nullptr;
    // List order is priority: the first satisfied transition wins, and one leading back to the
    // current state is skipped.
    for (auto& tr : s->transitions)
      if (GetBool(tr.parameter) == tr.value && tr.to != current_) {
        taken = &tr;
        break;
      }
    if (!taken) return;
    Enter(taken->to);
  }
}

void Animator::PlaySlide() {
  const AnimatorState* s = FindState(current_);
  if (!s || !s->moves) {
    sliding_ = false;
    return;
  }
  const double elapsed = Engine::Get().clock().Time() - enteredAt_;
  // Calmer motion: the object is at once where the slide ends; the state
  // still lasts its length, so what follows it comes at the same time.
  float t = s->length > 0 && !Accessibility().reducedMotion
                ? static_cast<float>(elapsed / s->length)
                : 1.0f;
  if (t >= 1.0f - 1e-6f) {
    t = 1.0f;
    sliding_ = false;
  }
  // Eased out: quick at first, settling at the end.
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  // Halfway through a slide from x 0 to 100, t is 0.5, eased is 0.75 and x is 75.
  Vec2& at = gameObject()->rect.anchoredPosition;
  at.x = slideFrom_.x + (s->position.x - slideFrom_.x) * eased;
  at.y = slideFrom_.y + (s->position.y - slideFrom_.y) * eased;
}

double Animator::NextTransitionAt() const {
  // A running slide needs every frame, so the answer is now. Otherwise a state of length 2 entered
  // at 10 gives 12, and infinity means no timed change is due.
  if (sliding_) return Engine::Get().clock().Time();
  const AnimatorState* s = FindState(current_);
  if (!s || s->length <= 0 || s->next.empty()) return std::numeric_limits<double>::infinity();
  return enteredAt_ + s->length;
}

void Animator::OnUpdate() {
  if (sliding_) PlaySlide();
  // The small tolerance accepts a clock that lands a rounding error short of the end. Enter
  // restarts the time from now, so one update makes at most one timed change and any overshoot is
  // dropped.
  const AnimatorState* s = FindState(current_);
  if (s && s->length > 0 && !s->next.empty() &&
      Engine::Get().clock().Time() - enteredAt_ + 1e-6 >= s->length)
    Enter(s->next);
  EvaluateTransitions();
}

// Added before any scene is loaded, so that a loaded scene knows the answers
// before its first frame.
const int Animator::kInSubtree = GameObject::AddSubtreeQuestion(IsComponentOf<Animator>);

}  // namespace cp
