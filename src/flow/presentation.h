// Helpers the case panels use for their look.
//
// Index:
//   ChangeBackground    a panel's background picture
//   AnimationComponent  a character's boolean animation parameters (win, lose, idle)
//   GoToIdle            returns a character to idle when it leaves given states
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Image;
class Animator;

class ChangeBackground : public Component {
 public:
  Ref<Image> backgroundComponent;  // the panel's background image element
  Picture defaultBackgroundImage;  // the panel's own background
  Picture firstBackground;         // the background to return to

  // Shows the default background, except on the quiz and answer panels, which
  // set their background themselves.
  void OnEnable() override;

  Picture GetBackgroundImage() const { return defaultBackgroundImage; }
  void SetBackgroundImage(const Picture& image);
  void SetFirstBackground();
  void SetDefaultBackground();
  static void Describe(TypeBuilder& t);
};

class AnimationComponent : public Component {
 public:
  std::string winParameter;
  std::string loseParameter;
  std::string idleParameter;

  // Takes the animation controller of this object.
  void SetReferences();
  // Sets every parameter false, then `name` to `play`: at most one stays true.
  void PlayAnimation(const std::string& name, bool play);
  void PlayAnimation(std::string name);
  // Sets every parameter false.
  void ResetAnimations();
  static void Describe(TypeBuilder& t);

 private:
  Ref<Animator> animator;
};

// Stands for a behaviour attached to animation states: `states` names the
// states of the character's controller that carry it. Whenever the controller
// leaves one of them, the character's AnimationComponent plays its idle
// parameter.
class GoToIdle : public Component {
 public:
  std::vector<std::string> states;

  void OnCreate() override;
  static void Describe(TypeBuilder& t);

 private:
  void OnStateExit(const std::string& state);
  bool subscribed = false;
};

}  // namespace cp
