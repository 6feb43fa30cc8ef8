/*
 * Makes the language components known to the component registry, through which loaders add them by
 * name.
 */
#include "language/register.h"

#include "language/arabic_text_shapers.h"
#include "language/language_button.h"
#include "language/screen_labels.h"
#include "platform/reflection.h"

namespace cp {

void RegisterLanguageComponents() {
  auto& r = Registry();
  // LanguageButton, added first, stands for the whole set: a repeated call adds nothing.
  if (r.Find("LanguageButton")) return;
  r.Add<LanguageButton>();
  r.Add<ChangeLanguageButton>();
  r.Add<ArabicUiTextShaper>();
  r.Add<ArabicMeshTextShaper>();
  r.Add<ScreenLabels>();
}

}  // namespace cp
