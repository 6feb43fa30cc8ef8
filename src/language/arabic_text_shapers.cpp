/*
 * Shapes the Arabic text of a component's own object at creation, and for UI text keeps both forms
 * so a later replacement can be detected.
 */
#include "language/arabic_text_shapers.h"

#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"

namespace cp {

void ArabicUiTextShaper::OnCreate() {
  textComponent = GetComponent<Text>();
  if (!textComponent) return;
  // Saved before the overwrite below, after which the unshaped text could not be read back from
  // the component.
  logicalText_ = textComponent->text;
  textComponent->text = CorrectArabicWrapped(textComponent->text, kArabicDigits, *textComponent);
  shapedText_ = textComponent->text;
}

bool ArabicUiTextShaper::Shaped() const {
  return textComponent && textComponent->text == shapedText_;
}

void ArabicUiTextShaper::Describe(TypeBuilder&) {}

void ArabicMeshTextShaper::OnCreate() {
  if (auto* mesh = GetComponent<Text3D>()) mesh->text = CorrectArabic(mesh->text, kLatinDigits);
}

void ArabicMeshTextShaper::Describe(TypeBuilder&) {}

}  // namespace cp
