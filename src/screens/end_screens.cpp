// The end-of-subchapter, end-of-chapter and end-of-game screens, their
// controls, and the fade cover.
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "platform/preferences.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "progress/save_game_progress.h"
#include "progress/score_text.h"
#include "screens/chapter_button.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"
#include "screens/fade_panel.h"
#include "screens/top_bar.h"

namespace cp {

// --- shared

void EndPanelBase::Describe(TypeBuilder& t) {
  t.Field("infoText", &EndPanelBase::infoText);
  t.Field("infoImage", &EndPanelBase::infoImage);
  t.Field("topBar", &EndPanelBase::topBar);
  t.Field("scoreText", &EndPanelBase::scoreText);
}

// Looked up on first use and kept; an empty reference is looked up again. The result can be null,
// so both OnEnable methods check it and show 0 in that case.
SaveGameProgress* EndPanelBase::Progress() {
  if (!gameProgress) gameProgress = GOManager::Instance()->GetSaveGameProgress();
  return gameProgress.get();
}

// The singleton stands in when GOManager has no flow controller to give.
GameManager* EndPanelBase::Flow() {
  if (!gameManager) gameManager = GOManager::Instance()->GetGameManager();
  return gameManager ? gameManager.get() : GameManager::Instance();
}

// Does nothing when no score object is configured or when that object carries no Text.
void EndPanelBase::ShowScore(int score) {
  if (!scoreText) return;
  if (auto* text = scoreText->GetComponent<Text>()) text->text = std::to_string(score);
}

// --- end of a subchapter

void EndOfSubChapterPanel::Describe(TypeBuilder& t) {
  t.Base<EndPanelBase>();
  t.Method("OnClick", &EndOfSubChapterPanel::OnClick);
}

// Reads the score anew each time the screen is enabled, so it follows the progress record.
void EndOfSubChapterPanel::OnEnable() {
  int played = 0;
  if (SaveGameProgress* progress = Progress()) {
    const int c = progress->GetCommonChapterIndex();
    const int s = progress->GetCommonSubChapterIndex();
    // Without an entry (a subchapter without quiz cases) the score is 0.
    if (c >= 0 && s >= 0)
      played = progress->chapters[static_cast<size_t>(c)]
                   .subChapters[static_cast<size_t>(s)]
                   .playedScore;
  }
  ShowScore(played);
  const ChapterButton* chapter = ChapterButton::ClickedChapterButton.get();
  // The picture is also hidden when no chapter button has been tapped, not only for the chapter at
  // position 0.
  if (infoImage) infoImage->gameObject()->SetActive(chapter && chapter->ChapterIndex != 0);
}

void EndOfSubChapterPanel::OnClick() {
  Flow()->CheckEndOfSubChapters();
}

void EndOfSubChapterButton::Describe(TypeBuilder& t) {
  t.Method("OnClickForward", &EndOfSubChapterButton::OnClickForward);
  t.Method("OnClickEnableHomePanel", &EndOfSubChapterButton::OnClickEnableHomePanel);
}

// The search includes inactive parents, so the panel is found even while the screen is hidden. The
// result is kept for later clicks.
EndOfSubChapterPanel* EndOfSubChapterButton::Panel() {
  if (!panel)
    panel = gameObject()->GetComponentInParent<EndOfSubChapterPanel>(IncludeInactive::Yes);
  return panel.get();
}

// Differs from the home control only in the flag. It is set before the click is passed on, so the
// flow controller already finds the learner's choice when it runs.
void EndOfSubChapterButton::OnClickForward() {
  GameManager::EnableChapterPanel = false;
  if (EndOfSubChapterPanel* p = Panel()) p->OnClick();
}

void EndOfSubChapterButton::OnClickEnableHomePanel() {
  GameManager::EnableChapterPanel = true;
  if (EndOfSubChapterPanel* p = Panel()) p->OnClick();
}

// --- end of a chapter

void EndOfChapterPanel::Describe(TypeBuilder& t) {
  t.Base<EndPanelBase>();
  t.Method("OnClick", &EndOfChapterPanel::OnClick);
}

// The total is added up from the chapter's entries: played scores of 3, 0 and 5 show 8. A chapter
// with no entry in the record shows 0.
void EndOfChapterPanel::OnEnable() {
  if (topBar && topBar->subChapterName) topBar->subChapterName->gameObject()->SetActive(false);
  int total = 0;
  if (SaveGameProgress* progress = Progress()) {
    const int c = progress->GetCommonChapterIndex();
    if (c >= 0)
      for (const auto& entry : progress->chapters[static_cast<size_t>(c)].subChapters)
        total += entry.playedScore;
  }
  ShowScore(total);
}

void EndOfChapterPanel::OnClick() {
  Flow()->CheckEndOfChapters();
}

void EndOfChapterButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &EndOfChapterButton::OnClick);
}

void EndOfChapterButton::OnClick() {
  if (!panel) panel = gameObject()->GetComponentInParent<EndOfChapterPanel>(IncludeInactive::Yes);
  // Set before the panel forwards the click, as in the subchapter controls, so the flow controller
  // runs with the flag already true.
  GameManager::EnableChapterPanel = true;
  if (panel) panel->OnClick();
}

// --- end of the game

void EndGamePanel::Describe(TypeBuilder& t) {
  t.Field("surveyButton", &EndGamePanel::surveyButton);
  t.Field("quitButton", &EndGamePanel::quitButton);
  t.Method("ArrangeControls", &EndGamePanel::ArrangeControls);
}

// Only the presence of the key counts, not its value. Running it twice gives the same result, so
// it can serve both OnEnable and the binding at the end of the survey. Without a survey control
// the quit control keeps its own place.
void EndGamePanel::ArrangeControls() {
  if (!Prefs().HasKey("SURVEY_PASSED")) return;
  if (quitButton && surveyButton)
    quitButton->rect.anchoredPosition = surveyButton->rect.anchoredPosition;
  if (surveyButton) surveyButton->SetActive(false);
}

// --- fade cover

void FadePanel::Describe(TypeBuilder& t) {
  t.Field("uIView", &FadePanel::uIView);
  t.Method("FadeOut", &FadePanel::FadeOut);
  t.Method("FadeIn", &FadePanel::FadeIn);
}

// The name speaks of the screen, not of the cover: fading the screen out means showing the view.
// Without a configured view both methods do nothing.
void FadePanel::FadeOut() {
  if (uIView) uIView->Show();
}

void FadePanel::FadeIn() {
  if (uIView) uIView->Hide();
}

}  // namespace cp
