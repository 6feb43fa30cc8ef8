// Background, animation parameters and the return to idle.

#include "flow/presentation.h"

#include <algorithm>

#include "loader/case_kind.h"
#include "platform/log.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"

namespace cp {

// --- ChangeBackground

void ChangeBackground::OnEnable() {
  // The quiz and answer panels set their background themselves: their kinds
  // say that a new case does not reset it.
  const GameObject& object = *gameObject();
  // One matching kind with resetsBackground false is enough to leave the picture alone. An object
  // that carries no such panel falls through to the default, and so does one with no case panel.
  for (const CaseKind* kind : CaseKinds().All())
    if (!kind->resetsBackground && kind->panelOn(object)) return;
  if (backgroundComponent) backgroundComponent->picture = defaultBackgroundImage;
}

// Changes only the picture shown. defaultBackgroundImage and firstBackground keep their values, so
// the next OnEnable() puts the default back unless the panel is exempt there.
void ChangeBackground::SetBackgroundImage(const Picture& image) {
  if (backgroundComponent) backgroundComponent->picture = image;
}

// Copies the configured default, not the picture on screen at the moment, so an earlier
// SetBackgroundImage() has no effect on what is kept.
void ChangeBackground::SetFirstBackground() {
  firstBackground = defaultBackgroundImage;
}

// Shows firstBackground, which matches defaultBackgroundImage after SetFirstBackground() has run;
// before that it is the value held by the described field.
void ChangeBackground::SetDefaultBackground() {
  if (backgroundComponent) backgroundComponent->picture = firstBackground;
}

void ChangeBackground::Describe(TypeBuilder& t) {
  t.Field("backgroundComponent", &ChangeBackground::backgroundComponent);
  t.Field("defaultBackgroundImage", &ChangeBackground::defaultBackgroundImage);
  t.Field("firstBackground", &ChangeBackground::firstBackground);
  t.Method("SetFirstBackground", &ChangeBackground::SetFirstBackground);
  t.Method("SetDefaultBackground", &ChangeBackground::SetDefaultBackground);
}

// --- AnimationComponent

void AnimationComponent::SetReferences() {
  animator = Ref<Animator>(GetComponent<Animator>());
}

void AnimationComponent::ResetAnimations() {
  // The controller is looked up on first use, so callers need not call SetReferences() beforehand.
  // With no controller on the object the reset does nothing.
  if (!animator) SetReferences();
  if (!animator) return;
  // Set directly, in the controller's order: one transition check follows
  // when the new parameter is set.
  for (auto& parameter : animator->parameters) parameter.value = false;
}

void AnimationComponent::PlayAnimation(const std::string& name, bool play) {
  if (!animator) SetReferences();
  if (!animator) {
    Log::Warning("PlayAnimation: no animation controller on " + gameObject()->Path());
    return;
  }
  // Clearing comes first so that parameters do not add up: with the win parameter true, playing
  // the idle one leaves win false and idle true. With `play` false all parameters end up false.
  ResetAnimations();
  animator->SetBool(name, play);
}

void AnimationComponent::PlayAnimation(std::string name) {
  PlayAnimation(name, true);
}

void AnimationComponent::Describe(TypeBuilder& t) {
  t.Field("winParameter", &AnimationComponent::winParameter);
  t.Field("loseParameter", &AnimationComponent::loseParameter);
  t.Field("idleParameter", &AnimationComponent::idleParameter);
  t.Method("SetReferences", &AnimationComponent::SetReferences);
  // The cast picks the one-argument overload; without it the address of PlayAnimation would be
  // ambiguous.
  t.Method("PlayAnimation", static_cast<void (AnimationComponent::*)(std::string)>(
                                &AnimationComponent::PlayAnimation));
  t.Method("ResetAnimations", &AnimationComponent::ResetAnimations);
}

// --- GoToIdle

void GoToIdle::OnCreate() {
  // Keeps a second OnCreate() from adding a second listener. The flag is set only once a
  // controller is found, so a failed attempt does not block a later one.
  if (subscribed) return;
  auto* animator = gameObject()->GetComponentInParent<Animator>(IncludeInactive::Yes);
  if (!animator) {
    Log::Warning("GoToIdle: no animation controller on or above " + gameObject()->Path());
    return;
  }
  subscribed = true;
  // The listener holds a Ref instead of a bare `this` and tests it at every call, so an exit
  // reported when the reference is empty is ignored.
  Ref<GoToIdle> self(this);
  animator->AddStateExitListener([self](const std::string& state) {
    if (GoToIdle* behaviour = self.get()) behaviour->OnStateExit(state);
  });
}

void GoToIdle::OnStateExit(const std::string& state) {
  // The listener receives the exits of every state of the controller; only those named in `states`
  // go further. An empty list therefore never triggers idle.
  if (std::find(states.begin(), states.end(), state) == states.end()) return;
  auto* animator = gameObject()->GetComponentInParent<Animator>(IncludeInactive::Yes);
  // The AnimationComponent must sit on the same object as the controller, not merely somewhere
  // above this one. PlayAnimation() also clears the win and lose parameters on the way to idle;
  // without a component the exit has no effect.
  AnimationComponent* character = animator ? animator->GetComponent<AnimationComponent>() : nullptr;
  if (character) character->PlayAnimation(character->idleParameter);
}

void GoToIdle::Describe(TypeBuilder& t) {
  t.Field("states", &GoToIdle::states);
}

}  // namespace cp
