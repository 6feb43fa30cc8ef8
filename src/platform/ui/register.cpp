#include "platform/reflection.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"

namespace cp {

void RegisterPlatformComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = Registry();
  r.Add<Canvas>("Canvas");
  r.Add<Text>("Text");
  r.Add<RichText>("RichText");
  r.Add<Text3D>("Text3D");
  r.Add<Image>("Image");
  r.Add<Button>("Button");
  r.Add<InputField>("InputField");
  r.Add<Slider>("Slider");
  r.Add<ScrollView>("ScrollView");
  r.Add<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  r.Add<PointerEvents>("PointerEvents");
  r.Add<KeyBinding>("KeyBinding");
  r.Add<Animator>("Animator");
  r.Add<UIView>("UIView");
}

}  // namespace cp
