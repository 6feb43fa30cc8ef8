// The full-screen fade cover shown during a language change.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class UIView;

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
