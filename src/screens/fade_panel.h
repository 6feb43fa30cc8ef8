// The end-of-game screen, and the full-screen fade cover shown during a
// language change.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class UIView;

class EndGamePanel : public Component {
 public:
  Ref<GameObject> surveyButton;
  Ref<GameObject> quitButton;

  // Once the survey has been passed, the quit control takes the survey
  // control's place.
  void OnEnable() override { ArrangeControls(); }
  // The same while the screen is on show (bound where the survey ends).
  void ArrangeControls();
  static void Describe(TypeBuilder& t);
};

class FadePanel : public Component {
 public:
  Ref<UIView> uIView;

  // Shows the cover (the screen goes dark).
  void FadeOut();
  // Hides the cover (the screen becomes visible).
  void FadeIn();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
