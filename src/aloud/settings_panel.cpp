/*
 * Shows the shared accessibility settings and lets the learner change them. Each control alters
 * the settings first and then calls Changed, which saves, logs and redraws from the new values.
 * The panel holds no copy of the settings except shownTextSize_, the size last drawn, by which
 * OnUpdate notices a change made outside the panel.
 */
#include "aloud/settings_panel.h"

#include "platform/log.h"
#include "platform/ui/accessibility.h"
#include "platform/ui/elements.h"

namespace cp {

namespace {
// Exactly one of the children "On" and "Off" is made active; a missing control or child is
// skipped.
void ShowSwitch(GameObject* control, bool on) {
  if (!control) return;
  if (GameObject* shown = control->FindChild("On")) shown->SetActive(on);
  if (GameObject* shown = control->FindChild("Off")) shown->SetActive(!on);
}
}  // namespace

// Redraws at each showing, since settings may have changed while the panel was hidden.
void SettingsPanel::OnEnable() { Refresh(); }

void SettingsPanel::OnUpdate() {
  // Ctrl+= and Ctrl+- change the size while the screen shows.
  if (Accessibility().textSize != shownTextSize_) Refresh();
}

void SettingsPanel::ToggleReadAloud() {
  Accessibility().readAloud = !Accessibility().readAloud;
  Changed();
}

void SettingsPanel::ToggleReadEveryCase() {
  Accessibility().readEveryCase = !Accessibility().readEveryCase;
  Changed();
}

void SettingsPanel::ToggleReducedMotion() {
  Accessibility().reducedMotion = !Accessibility().reducedMotion;
  Changed();
}

void SettingsPanel::NextTextSize() {
  const AccessibilitySettings& s = Accessibility();
  const int larger = s.LargerTextSize();
  // LargerTextSize giving back the present size means there is none larger, so the choice wraps
  // round to the first entry of kTextSizes.
  SetTextSize(larger == s.textSize ? AccessibilitySettings::kTextSizes[0] : larger);
  Changed();
}

void SettingsPanel::Changed() {
  SaveAccessibility();
  const AccessibilitySettings& s = Accessibility();
  Log::Info("settings: read aloud " + std::string(s.readAloud ? "on" : "off") +
            ", every case " + (s.readEveryCase ? "on" : "off") + ", text " +
            std::to_string(s.textSize) + " %, reduced motion " +
            (s.reducedMotion ? "on" : "off"));
  Refresh();
}

void SettingsPanel::Refresh() {
  const AccessibilitySettings& s = Accessibility();
  ShowSwitch(readAloudSwitch.get(), s.readAloud);
  ShowSwitch(readEveryCaseSwitch.get(), s.readEveryCase);
  ShowSwitch(reducedMotionSwitch.get(), s.reducedMotion);
  shownTextSize_ = s.textSize;
  if (textSizeValue) textSizeValue->text = std::to_string(s.textSize) + " %";
}

void SettingsPanel::Describe(TypeBuilder& t) {
  t.Field("readAloudSwitch", &SettingsPanel::readAloudSwitch);
  t.Field("readEveryCaseSwitch", &SettingsPanel::readEveryCaseSwitch);
  t.Field("reducedMotionSwitch", &SettingsPanel::reducedMotionSwitch);
  t.Field("textSizeValue", &SettingsPanel::textSizeValue);
  t.Method("ToggleReadAloud", &SettingsPanel::ToggleReadAloud);
  t.Method("ToggleReadEveryCase", &SettingsPanel::ToggleReadEveryCase);
  t.Method("ToggleReducedMotion", &SettingsPanel::ToggleReducedMotion);
  t.Method("NextTextSize", &SettingsPanel::NextTextSize);
}

}  // namespace cp
