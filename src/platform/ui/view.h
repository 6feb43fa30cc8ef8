// A view of the view animation package: shown and hidden with a configured
// animation (fade and/or slide) over a configured duration.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class UIView : public Component {
 public:
  float showDuration = 0.3f;
  float hideDuration = 0.3f;
  bool fade = true;
  Vec2 slideFrom{0, 0};  // offset (canvas units) the view slides in from
  bool startHidden = false;
  bool deactivateWhenHidden = true;  // switch the object off once hidden

  void Show();
  void Hide();
  // Shown or showing, and not hiding.
  bool IsVisible() const { return target_ > 0.5f; }
  bool IsAnimating() const { return progress_ != target_; }
  // 0 hidden .. 1 shown; the player draws alpha and offset from it.
  float Progress() const { return progress_; }
  float Alpha() const { return fade ? progress_ : 1.0f; }
  Vec2 Offset() const { return slideFrom * (1.0f - progress_); }

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(TypeBuilder& t);

 private:
  float progress_ = 1;
  float target_ = 1;
  float hideLeft_ = 0;  // calmer motion: seconds until a hidden view is switched off
};

}  // namespace cp
