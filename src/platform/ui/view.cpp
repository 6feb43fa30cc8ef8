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
  if (showDuration <= 0 || Accessibility().reducedMotion) progress_ = 1;
}

void UIView::Hide() {
  target_ = 0;
  if (hideDuration <= 0 || !gameObject()->activeInHierarchy() || Accessibility().reducedMotion) {
    progress_ = 0;
    if (deactivateWhenHidden) gameObject()->SetActive(false);
  }
}

void UIView::OnUpdate() {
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
