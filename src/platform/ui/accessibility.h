// The learner's accessibility settings: reading aloud, larger text, calmer
// motion. Process-wide, kept in the preferences store, in effect at once:
// the animations, the renderer and the read-aloud voice look them up when
// they act.
#pragma once

#include <string>

namespace cp {

struct AccessibilitySettings {
  bool readAloud = true;         // speaker controls and F2
  bool readEveryCase = false;    // each case is read as it appears
  int textSize = 100;            // percent: 100, 125 or 150
  bool reducedMotion = false;    // fades, slides and slider sweeps are instant

  static constexpr int kTextSizes[] = {100, 125, 150};
  // The next size up or down from `textSize` (kept at the ends).
  [[nodiscard]] int LargerTextSize() const;
  [[nodiscard]] int SmallerTextSize() const;
  [[nodiscard]] float TextScale() const { return textSize / 100.0f; }
};

// The settings of the run (defaults until LoadAccessibility).
AccessibilitySettings& Accessibility();
// Reads them from the preferences store; a size that is not one of the three
// falls back to 100.
void LoadAccessibility();
// Writes them to the preferences store.
void SaveAccessibility();
// Sets the text size (one of the three, or left as it is), keeps it and logs
// "text size: N %".
void SetTextSize(int percent);

}  // namespace cp
