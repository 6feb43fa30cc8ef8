/*
 * Carries out the choice of a language and the way back to it. A tap on a language button labels
 * the language-change control, sets the scene's direction and digits, relabels the screens and
 * then hands the content tree to the game manager. A tap on the control raises the fade cover
 * instead. Both find what they need through UIActivator and keep the reference for later taps.
 */
#include "language/language_button.h"

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/ui_activator.h"
#include "language/screen_labels.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "screens/fade_panel.h"

namespace cp {

// --- LanguageButton

void LanguageButton::OnClick() {
  if (!uIActivator) uIActivator = UIActivator::Instance();
  if (!changeLanguageButton && uIActivator)
    changeLanguageButton = uIActivator->changeLanguageButton;
  if (changeLanguageButton) {
    // A language without its own text for the control shows its label there.
    std::string text = changeLanguageText;
    if (text.empty())
      if (auto* label = gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes))
        text = label->text;
    // Still empty when neither the field nor a Text beneath the button gives one, and the
    // control's label is then blank.
    changeLanguageButton->SetChangeLanguageText(text);
  }
  // Tested before the game manager or the scene is touched, so a button lacking either reference
  // starts no course.
  if (!gameManager || !newMainSetter) {
    Log::Error("LanguageButton " + (gameObject() ? gameObject()->name.str() : std::string()) +
               ": gameManager and newMainSetter must be configured");
    return;
  }
  gameManager->IsArabic = isArabic;
  // The screens read in the language's direction and show its digits from
  // this frame on: the layout mirrors (or unmirrors) as it is next drawn.
  Scene* scene = gameObject()->scene();
  // Has to come before the labels are applied below: ScreenLabels shapes Arabic text with the
  // numerals that scene->digits selects at that moment.
  if (scene) {
    const bool rightToLeft = gameManager->IsArabic || direction == "rtl";
    scene->direction = rightToLeft ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight;
    // A non-empty value overrides the language: "latin" on an Arabic button gives Latin digits.
    // Any text other than "arabic-indic" also means Latin.
    const bool arabicIndic = digits.empty() ? isArabic : digits == "arabic-indic";
    scene->digits = arabicIndic ? DigitStyle::ArabicIndic : DigitStyle::Latin;
  }
  // The screens speak the chosen language, where the course gives its labels.
  if (GameObject* tree = newMainSetter->gameObject())
    if (auto* labels = tree->GetComponent<ScreenLabels>(); labels && tree->scene())
      labels->Apply(*tree->scene(), isArabic);
  // Comes last, so direction, digits and labels are already in place when the course data is set.
  gameManager->SetMultiLanguageData(newMainSetter.get(), languageAlias);
}

void LanguageButton::Describe(TypeBuilder& t) {
  t.Field("languageAlias", &LanguageButton::languageAlias);
  t.Field("isArabic", &LanguageButton::isArabic);
  t.Field("changeLanguageText", &LanguageButton::changeLanguageText);
  t.Field("direction", &LanguageButton::direction);
  t.Field("digits", &LanguageButton::digits);
  t.Field("voice", &LanguageButton::voice);
  t.Field("gameManager", &LanguageButton::gameManager);
  t.Field("newMainSetter", &LanguageButton::newMainSetter);
  t.Method("OnClick", &LanguageButton::OnClick);
}

// --- ChangeLanguageButton

void ChangeLanguageButton::SetChangeLanguageText(std::string text) {
  if (changeLanguageText) changeLanguageText->text = std::move(text);
}

void ChangeLanguageButton::OnClick() {
  if (!uiActivator) uiActivator = UIActivator::Instance();
  FadePanel* fade = uiActivator ? uiActivator->fadePanel.get() : nullptr;
  // Reached both when there is no registry and when its fadePanel is null.
  if (!fade) {
    Log::Warning("ChangeLanguageButton: the registry has no fade panel");
    return;
  }
  fade->gameObject()->SetActive(true);
  fade->FadeOut();
}

UIView* ChangeLanguageButton::View() {
  // Only a found view is kept; after a miss the next call searches again.
  if (!uiView) uiView = GetComponent<UIView>();
  return uiView.get();
}

void ChangeLanguageButton::Show() {
  // The view switches its object on itself, so that it animates in from hidden.
  if (UIView* view = View())
    view->Show();
  else if (gameObject())
    gameObject()->SetActive(true);
}

void ChangeLanguageButton::Hide() {
  if (UIView* view = View()) view->Hide();
}

// uiActivator and uiView are not listed, as they are filled in at run time.
void ChangeLanguageButton::Describe(TypeBuilder& t) {
  t.Field("changeLanguageText", &ChangeLanguageButton::changeLanguageText);
  t.Method("SetChangeLanguageText", &ChangeLanguageButton::SetChangeLanguageText);
  t.Method("OnClick", &ChangeLanguageButton::OnClick);
  t.Method("Show", &ChangeLanguageButton::Show);
  t.Method("Hide", &ChangeLanguageButton::Hide);
}

}  // namespace cp
