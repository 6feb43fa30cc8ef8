/*
 * Keeps one settings object for the whole process and copies it to and from the preferences store
 * under four fixed keys. LoadAccessibility overwrites all its fields, so changes not yet saved are
 * lost. SetTextSize saves at once, while a field changed through Accessibility() reaches the store
 * only when SaveAccessibility runs.
 */
#include "platform/ui/accessibility.h"

#include "platform/log.h"
#include "platform/preferences.h"

namespace cp {

namespace {
constexpr const char* kReadAloudKey = "ReadAloud";
constexpr const char* kReadEveryCaseKey = "ReadEveryCaseAloud";
constexpr const char* kTextSizeKey = "TextSize";
constexpr const char* kReducedMotionKey = "ReducedMotion";

bool IsTextSize(int size) {
  for (int s : AccessibilitySettings::kTextSizes)
    if (s == size) return true;
  return false;
}
}  // namespace

// Relies on kTextSizes ascending: the first larger entry wins, so 100 gives 125, and 150 finds
// none and stays 150.
int AccessibilitySettings::LargerTextSize() const {
  for (int s : kTextSizes)
    if (s > textSize) return s;
  return kTextSizes[std::size(kTextSizes) - 1];
}

// The last entry below textSize wins, so 150 gives 125; at 100 none is smaller and the first entry
// stands.
int AccessibilitySettings::SmallerTextSize() const {
  int smaller = kTextSizes[0];
  for (int s : kTextSizes)
    if (s < textSize) smaller = s;
  return smaller;
}

AccessibilitySettings& Accessibility() {
  static AccessibilitySettings settings;
  return settings;
}

void LoadAccessibility() {
  Preferences& prefs = Prefs();
  AccessibilitySettings& s = Accessibility();
  const AccessibilitySettings defaults;
  s.readAloud = prefs.GetInt(kReadAloudKey, defaults.readAloud) != 0;
  s.readEveryCase = prefs.GetInt(kReadEveryCaseKey, defaults.readEveryCase) != 0;
  const int size = prefs.GetInt(kTextSizeKey, defaults.textSize);
  s.textSize = IsTextSize(size) ? size : defaults.textSize;
  s.reducedMotion = prefs.GetInt(kReducedMotionKey, defaults.reducedMotion) != 0;
}

void SaveAccessibility() {
  Preferences& prefs = Prefs();
  const AccessibilitySettings& s = Accessibility();
  prefs.SetInt(kReadAloudKey, s.readAloud);
  prefs.SetInt(kReadEveryCaseKey, s.readEveryCase);
  prefs.SetInt(kTextSizeKey, s.textSize);
  prefs.SetInt(kReducedMotionKey, s.reducedMotion);
}

void SetTextSize(int percent) {
  // A size outside kTextSizes is neither stored nor logged.
  if (!IsTextSize(percent)) return;
  Accessibility().textSize = percent;
  SaveAccessibility();
  Log::Info("text size: " + std::to_string(percent) + " %");
}

}  // namespace cp
