// The settings screen: reading aloud, each case read as it appears, the text
// size and calmer motion. Each change is kept in the preferences store and in
// effect at once.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Text;

class SettingsPanel : public Component {
 public:
  // Configured: each switch shows its On or Off child; the size its value.
  Ref<GameObject> readAloudSwitch;
  Ref<GameObject> readEveryCaseSwitch;
  Ref<GameObject> reducedMotionSwitch;
  Ref<Text> textSizeValue;

  void OnEnable() override;
  void OnUpdate() override;

  // Bound to the screen's controls.
  void ToggleReadAloud();
  void ToggleReadEveryCase();
  void ToggleReducedMotion();
  // 100 %, 125 %, 150 %, then 100 % again.
  void NextTextSize();

  static void Describe(TypeBuilder& t);

 private:
  void Changed();
  void Refresh();
  int shownTextSize_ = 0;
};

}  // namespace cp
