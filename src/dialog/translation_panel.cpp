// The dialog's translation panel and its button.

#include "dialog/translation_panel.h"

#include "dialog/dialog_panel.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "screens/sliding_main_menu_panel.h"

namespace cp {

// --- TranslationPanel

void TranslationPanel::OnEnable() {
  // Looked up on first use and then kept; StartSlide repeats the step in case it finds the
  // reference still empty.
  if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
  if (!animator) return;
  // Drops flags left by an earlier slide before the resting position is chosen.
  for (const char* p : {"Default", "Maximise", "Minimise"}) animator->SetBool(p, false);
  // The flag is what StartSlide reads next, while Play starts the matching state directly.
  if (SlidingMainMenuPanel::IsOpened) {
    animator->SetBool("DefaultMin", true);
    animator->Play("TranslationPanelDefaultMin");
  } else {
    animator->SetBool("DefaultMax", true);
    animator->Play("TranslationPanelDefaultMax");
  }
}

// From DefaultMin the first slide clears it and sets Maximise; the next finds Maximise and swaps
// it for Minimise, and from then on the two alternate. With no flag set nothing happens.
void TranslationPanel::StartSlide() {
  if (!animator) animator = Ref<Animator>(GetComponent<Animator>());
  if (!animator) return;
  // First true parameter -> the one set false and the one set true.
  static constexpr const char* kSlides[][3] = {{"DefaultMin", "DefaultMin", "Maximise"},
                                               {"DefaultMax", "DefaultMax", "Minimise"},
                                               {"Minimise", "Minimise", "Maximise"},
                                               {"Maximise", "Maximise", "Minimise"}};
  for (auto& row : kSlides) {
    if (!animator->GetBool(row[0])) continue;
    animator->SetBool(row[1], false);
    animator->SetBool(row[2], true);
    // Without this return a slide from Minimise would reach the next row, find the Maximise it had
    // just set and turn it back.
    return;
  }
}

// Goes from the content tree to the current dialog case, then to its bubble on show, and stops
// without touching the text if a link is missing.
void TranslationPanel::SetTranslationText() {
  if (!mainSetter)
    if (GOManager* locator = GOManager::Instance())
      mainSetter = Ref<MainSetter>(locator->GetMainSetter());
  if (!translationText)
    translationText = Ref<Text>(gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes));
  DialogPanelSetter* setter = CurrentDialogSetter(mainSetter.get(), "SetTranslationText");
  if (!setter || !translationText) return;
  DialogBubbleSetter* bubble = setter->CurrentBubbleSetter("SetTranslationText");
  if (!bubble) return;
  // A bubble without a translation clears the text, so the line of the previous bubble does not
  // linger.
  if (auto* translation = bubble->GetComponent<DialogTranslationSetter>())
    translation->SetNativeText(translationText.get());
  else
    translationText->text.clear();
}

void TranslationPanel::Describe(TypeBuilder& t) {
  t.Field("enableAnimation", &TranslationPanel::enableAnimation);
  t.Field("isEnabled", &TranslationPanel::isEnabled);
  t.Method("StartSlide", &TranslationPanel::StartSlide);
  t.Method("SetTranslationText", &TranslationPanel::SetTranslationText);
}

// --- TranslationButton

void TranslationButton::OnCreate() {
  TakeReferences();
}

// Each reference is taken from the one before it; a missing link leaves the later ones unchanged.
void TranslationButton::TakeReferences() {
  if (GOManager* locator = GOManager::Instance())
    uiActivator = Ref<UIActivator>(locator->GetUiActivator());
  if (uiActivator) dialogPanel = uiActivator->dialogPanel;
  if (dialogPanel) translationPanel = dialogPanel->translationPanel;
}

void TranslationButton::OnClick() {
  // Makes up for a dialog panel that could not be reached when the button was created.
  if (!dialogPanel) TakeReferences();
  if (!dialogPanel || !dialogPanel->gameObject()->activeInHierarchy() || !translationPanel) return;
  GameObject* panel = translationPanel->gameObject();
  // The panel's own active flag decides the direction, and isEnabled is written along with it so
  // the two agree after a click.
  if (panel->activeSelf()) {
    panel->SetActive(false);
    translationPanel->isEnabled = false;
  } else {
    panel->SetActive(true);
    translationPanel->isEnabled = true;
  }
}

void TranslationButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &TranslationButton::OnClick);
}

}  // namespace cp
