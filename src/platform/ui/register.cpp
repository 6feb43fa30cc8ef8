/*
 * Adds the platform's component types to the shared registry, once per process however often it is
 * called.
 */
#include "platform/reflection.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"

namespace cp {

void RegisterPlatformComponents() {
  static bool done = false;
  if (done) return;
  // Set before the additions, so a nested call would return at once.
  done = true;
  auto& r = Registry();
  r.Add<Canvas>();
  r.Add<Text>();
  r.Add<RichText>();
  r.Add<Text3D>();
  r.Add<Image>();
  r.Add<Button>();
  r.Add<InputField>();
  r.Add<Slider>();
  r.Add<ScrollView>();
  r.Add<HorizontalLayoutGroup>();
  r.Add<PointerEvents>();
  r.Add<KeyBinding>();
  r.Add<MainControl>();
  r.Add<Overlay>();
  r.Add<Animator>();
  r.Add<UIView>();
}

}  // namespace cp
