/*
 * Lets a multiple-choice question carry a stake, either tapped by the learner or fixed beforehand.
 * For the super-score panel, SetSuperScoreData collects the bet buttons, gives them their points
 * and shows the info panel; a tap on a BetButton then passes its points to SetScoreAddon and hides
 * that panel again. The bet panel has no choice to wait for, so its SetSuperScoreData shows the
 * stake and sets the add-on in the same call.
 */
#include "quiz/quiz_bets.h"

#include <string>

#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/score_manager.h"

namespace cp {

// --- QuizPanelSuperScore

bool QuizPanelSuperScore::SetSuperScoreData(const std::vector<int>& values) {
  if (!superScorePanel) {
    Log::Error("SetSuperScoreData: " + gameObject()->Path() + " has no info panel");
    return false;
  }
  // Has to come before SetBetValue, which walks the button list that this call rebuilds. If that
  // step fails, the info panel's visibility is left as it was.
  superScorePanel->SetBetValuesContainer();
  if (!SetBetValue(values)) return false;
  superScorePanel->gameObject()->SetActive(true);
  return true;
}

bool QuizPanelSuperScore::SetBetValue(const std::vector<int>& values) {
  BetValuesContainer* container =
      superScorePanel ? superScorePanel->betValuesContainer.get() : nullptr;
  if (!container) {
    Log::Error("SetBetValue: " + gameObject()->Path() + " has no bet values container");
    return false;
  }
  for (size_t i = 0; i < container->betButtons.size(); ++i) {
    // With 2 values for 3 buttons, the first two are already written when the third returns false.
    // The opposite case, 3 values for 2 buttons, succeeds and ignores the last value.
    if (i >= values.size()) {
      Log::Error("SetBetValue: " + std::to_string(values.size()) + " bet values for " +
                 std::to_string(container->betButtons.size()) + " bet buttons on " +
                 gameObject()->Path());
      return false;
    }
    BetButton* button = container->betButtons[i].get();
    // A missing button still uses up its index, so the values stay matched to positions.
    if (!button) continue;
    button->betValueScore = values[i];
    if (button->betVaueText) button->betVaueText->text = std::to_string(values[i]);
  }
  return true;
}

void QuizPanelSuperScore::DisablePanels() {
  QuizPanel::DisablePanels();
  if (superScorePanel) superScorePanel->gameObject()->SetActive(false);
}

void QuizPanelSuperScore::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
  t.Field("superScorePanel", &QuizPanelSuperScore::superScorePanel);
}

// --- SuperScoreInfoPanel, BetValuesContainer, BetButton

void SuperScoreInfoPanel::SetBetValuesContainer() {
  // Hidden objects count because DisablePanels may have switched this panel off, and
  // SetSuperScoreData shows it only after this search.
  betValuesContainer =
      gameObject()->GetComponentInChildren<BetValuesContainer>(IncludeInactive::Yes);
  if (betValuesContainer) betValuesContainer->SetBetButtonsReferences();
}

void SuperScoreInfoPanel::Describe(TypeBuilder& t) {
  t.Method("SetBetValuesContainer", &SuperScoreInfoPanel::SetBetValuesContainer);
}

void BetValuesContainer::SetBetButtonsReferences() {
  betButtons.clear();
  for (BetButton* b : gameObject()->GetComponentsInChildren<BetButton>(IncludeInactive::Yes))
    betButtons.emplace_back(b);
}

void BetValuesContainer::Describe(TypeBuilder& t) {
  t.Method("SetBetButtonsReferences", &BetValuesContainer::SetBetButtonsReferences);
}

void BetButton::OnClick() {
  // Looked up at the first tap and kept; the info panel is optional, the super-score panel is not.
  if (!quizPanelSuperScore)
    quizPanelSuperScore = gameObject()->GetComponentInParent<QuizPanelSuperScore>();
  if (!superScoreInfo) superScoreInfo = gameObject()->GetComponentInParent<SuperScoreInfoPanel>();
  if (!quizPanelSuperScore) {
    Log::Error("BetButton " + gameObject()->Path() + ": no super-score panel above it");
    return;
  }
  quizPanelSuperScore->BetValue = betValueScore;
  quizPanelSuperScore->SetScoreAddon(betValueScore);
  if (superScoreInfo) superScoreInfo->gameObject()->SetActive(false);
}

void BetButton::Describe(TypeBuilder& t) {
  t.Field("betVaueText", &BetButton::betVaueText);
  t.Method("OnClick", &BetButton::OnClick);
}

// --- QuizPanelMiseQuestion, MisePanel, MiseView

void QuizPanelMiseQuestion::SetSuperScoreData(int bettingValue) {
  // A null misePanel also gives a null view, so the check below covers both.
  MiseView* view = misePanel ? misePanel->miseButton.get() : nullptr;
  if (!view) {
    Log::Error("SetSuperScoreData: " + gameObject()->Path() + " has no stake view");
    return;
  }
  view->misePointValue = bettingValue;
  if (view->misePointText) view->misePointText->text = std::to_string(bettingValue);
  misePanel->gameObject()->SetActive(true);
  SetScoreAddon(bettingValue);
}

void QuizPanelMiseQuestion::DisablePanels() {
  QuizPanel::DisablePanels();
  if (misePanel) misePanel->gameObject()->SetActive(false);
}

void QuizPanelMiseQuestion::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
  t.Field("misePanel", &QuizPanelMiseQuestion::misePanel);
}

void MisePanel::Describe(TypeBuilder& t) {
  t.Field("miseButton", &MisePanel::miseButton);
}

void MiseView::Describe(TypeBuilder& t) {
  t.Field("misePointText", &MiseView::misePointText);
}

}  // namespace cp
