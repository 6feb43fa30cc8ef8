#include "platform/ui/view.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/ui/accessibility.h"

namespace cp {

void UIView::Describe(TypeBuilder& t) {
  t.Field("showDuration", &UIView::showDuration);
  t.Field("hideDuration", &UIView::hideDuration);
  t.Field("fade", &UIView::fade);
  t.Field("slideFrom", &UIView::slideFrom);
  t.Field("startHidden", &UIView::startHidden);
  t.Field("deactivateWhenHidden", &UIView::deactivateWhenHidden);
  t.Method("Show", &UIView::Show);
  t.Method("Hide", &UIView::Hide);
}

void UIView::OnCreate() {
  if (startHidden) progress_ = target_ = 0;
}

void UIView::Show() {
  target_ = 1;
  if (!gameObject()->activeSelf()) {
    progress_ = 0;
    gameObject()->SetActive(true);
  }
  hideLeft_ = 0;
  if (showDuration <= 0 || Accessibility().reducedMotion) progress_ = 1;
}

void UIView::Hide() {
  target_ = 0;
  if (hideDuration <= 0 || !gameObject()->activeInHierarchy()) {
    progress_ = 0;
    if (deactivateWhenHidden) gameObject()->SetActive(false);
  } else if (Accessibility().reducedMotion) {
    // Calmer motion: gone at once, but switched off only when the hide would
    // have ended, so that what runs on the object meanwhile still runs.
    progress_ = 0;
    hideLeft_ = hideDuration;
  }
}

void UIView::OnUpdate() {
  if (hideLeft_ > 0) {
    hideLeft_ -= Engine::Get().clock().DeltaTime();
    if (hideLeft_ <= 0 && target_ == 0 && deactivateWhenHidden) gameObject()->SetActive(false);
    return;
  }
  if (progress_ == target_) return;
  // Calmer motion: a view already on its way goes the rest at once.
  float dt = Accessibility().reducedMotion ? 1e9f : Engine::Get().clock().DeltaTime();
  if (target_ > progress_) {
    progress_ = showDuration > 0 ? std::min(1.0f, progress_ + dt / showDuration) : 1.0f;
  } else {
    progress_ = hideDuration > 0 ? std::max(0.0f, progress_ - dt / hideDuration) : 0.0f;
    if (progress_ == 0 && deactivateWhenHidden) gameObject()->SetActive(false);
  }
}

}  // namespace cp
