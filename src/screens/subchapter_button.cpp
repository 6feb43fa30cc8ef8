/*
 * Turns a tap on a subchapter into the current position in GameData, a request for its first case
 * and a refreshed set of scores. The content tree supplies the totals, the progress record is
 * consulted for the played score, and ScoreManager is told last. The static ClickedSubChapter
 * tells other screens which button is current; it is set by a tap or by SetClickedSubchapter, and
 * both take the scores the same way. The slider is looked up lazily, so the methods that only use
 * it depend on GetSlider having run before.
 */
#include "screens/subchapter_button.h"

#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "platform/task.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "progress/score_manager.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/home_panel.h"
#include "screens/slider_background.h"
#include "screens/subchapter_panel.h"
#include "screens/top_bar.h"

namespace cp {

namespace {
// Switches the home panel off once the first case is on its way.
Task DeactivateHomePanel(Ref<HomePanel> homePanel, float delay) {
  // The panel is tested after the wait, since it may have gone in the meantime. The Ref is passed
  // by value so that the coroutine holds its own copy after OnClick has returned.
  co_await Wait(delay);
  if (homePanel) homePanel->gameObject()->SetActive(false);
}
}  // namespace

void SubChapterButton::Describe(TypeBuilder& t) {
  t.Field("subChapterPanel", &SubChapterButton::subChapterPanel);
  t.Field("SubChapterIndex", &SubChapterButton::SubChapterIndex);
  t.Field("SubChapterTotalScore", &SubChapterButton::SubChapterTotalScore);
  t.Field("SubChapterPlayedScore", &SubChapterButton::SubChapterPlayedScore);
  t.Field("SubChapterTotalQuizNo", &SubChapterButton::SubChapterTotalQuizNo);
  t.Field("completedColor", &SubChapterButton::completedColor);
  t.Method("OnClick", &SubChapterButton::OnClick);
  t.Method("SetSubChapterAsComplete", &SubChapterButton::SetSubChapterAsComplete);
  t.Method("SetSubchapterPlayedScore", &SubChapterButton::SetSubchapterPlayedScore);
  t.Method("ActivateSliderAnimation", &SubChapterButton::ActivateSliderAnimation);
  t.Method("SetSLiderMaxValue", &SubChapterButton::SetSLiderMaxValue);
  t.Method("SetSliderCompletedValue", &SubChapterButton::SetSliderCompletedValue);
}

void SubChapterButton::OnCreate() {
  if (!subChapterPanel)
    subChapterPanel = gameObject()->GetComponentInParent<SubChapterPanel>(IncludeInactive::Yes);
  homePanel = gameObject()->GetComponentInParent<HomePanel>(IncludeInactive::Yes);
  GOManager* locator = GOManager::Instance();
  mainSetter = locator->GetMainSetter();
  saveGameProgress = locator->GetSaveGameProgress();
}

void SubChapterButton::OnClick() {
  // The index is checked against the panel's button list; without a panel there is no list to
  // check against, and the content tree lookup below decides alone.
  if (subChapterPanel && (SubChapterIndex < 0 ||
                          SubChapterIndex >= static_cast<int>(subChapterPanel->subChapters.size())))
    return;
  GameData* data = GameData::Instance();
  data->SubChapterIndex = SubChapterIndex;
  data->ContentPanelIndex = 0;

  GOManager* locator = GOManager::Instance();
  if (!mainSetter) mainSetter = locator->GetMainSetter();
  // Uses the position just written to GameData. A subchapter that is missing or has no content
  // panels ends the tap here, before the flow, the clicked button or the home panel is touched.
  SubChapterSetter* sub =
      mainSetter ? mainSetter->SubChapterAt(data->ChapterIndex, data->SubChapterIndex) : nullptr;
  if (!sub || sub->contentPanels.empty()) return;

  GameManager* flow = locator->GetGameManager();
  if (!flow) flow = GameManager::Instance();
  flow->ActivateCasePanel(0.2f);
  ClickedSubChapter = this;
  TakeSubChapterScores();
  scoreSet = true;
  if (homePanel) {
    homePanel->SetStartCaseForDatabase();
    // The same 0.2 s as the case panel's delay above, so the home screen stays up until the case
    // is due.
    deactivateHome = StartCoroutine(DeactivateHomePanel(homePanel, 0.2f));
  }
}

void SubChapterButton::SetSubChapterData(int totalScore, int playedScore, bool isComplete) {
  SubChapterTotalScore = totalScore;
  SubChapterPlayedScore = playedScore;
  IsComplete = isComplete;
}

// The badge is given both stored scores, so they have to be set before this call. The slider
// background is tinted only if GetSlider has already found the slider.
void SubChapterButton::SetSubChapterAsComplete() {
  if (auto* badge = gameObject()->GetComponentInChildren<SubChapterBadge>(IncludeInactive::Yes))
    badge->SetCompletedBadges(SubChapterPlayedScore, SubChapterTotalScore);
  if (Image* image = GetComponent<Image>()) image->color = completedColor;
  if (slider) {
    if (auto* background =
            slider->gameObject()->GetComponentInChildren<SliderBackground>(IncludeInactive::Yes))
      if (Image* image = background->GetComponent<Image>()) image->color = completedColor;
  }
}

// Null clears the clicked button and takes no scores.
void SubChapterButton::SetClickedSubchapter(SubChapterButton* currentSubchapter) {
  ClickedSubChapter = currentSubchapter;
  // Entered without a tap (the flow went straight on): the subchapter's
  // totals and stored score are taken as a tap takes them, so that its
  // answers are recorded against its real maximum and its badge is right.
  if (currentSubchapter) currentSubchapter->TakeSubChapterScores();
}

// The chapter comes from GameData but the subchapter from this button's own index, so the result
// belongs to this button even when GameData points to another subchapter.
SubChapterSetter* SubChapterButton::CurrentSetter() {
  if (!mainSetter) mainSetter = GOManager::Instance()->GetMainSetter();
  const GameData* data = GameData::Instance();
  return mainSetter ? mainSetter->SubChapterAt(data->ChapterIndex, SubChapterIndex) : nullptr;
}

void SubChapterButton::TakeSubChapterScores() {
  SubChapterSetter* sub = CurrentSetter();
  // Without a content tree entry the previous scores stay and ScoreManager is not called.
  if (!sub) return;
  SubChapterTotalScore = sub->TotalSubChapterScore;
  SubChapterTotalQuizNo = sub->TotalSubchapterQuizNo;
  if (!saveGameProgress) saveGameProgress = GOManager::Instance()->GetSaveGameProgress();
  if (saveGameProgress) saveGameProgress->SetOriginalPlayedScore(SubChapterPlayedScore);
  // Comes last, after the totals and the played score have been dealt with.
  ScoreManager::Instance()->SetSubChapterScore();
}

void SubChapterButton::SetSubchapterPlayedScore(int add) {
  SubChapterPlayedScore += add;
}

// The result is kept once found; a failed search is repeated on the next call.
Slider* SubChapterButton::GetSlider() {
  if (!slider) slider = gameObject()->GetComponentInChildren<Slider>(IncludeInactive::Yes);
  return slider.get();
}

void SubChapterButton::ActivateSliderAnimation() {
  GetSlider();
}

// Also performs the slider lookup that SetSliderCompletedValue relies on. The quiz count is stored
// even when there is no slider.
void SubChapterButton::SetSLiderMaxValue(int value) {
  Slider* s = GetSlider();
  SubChapterTotalQuizNo = value;
  if (s) s->maxValue = static_cast<float>(value);
}

void SubChapterButton::SetSliderCompletedValue(int value) {
  if (!slider) return;
  if (auto* sliding = slider->GetComponent<SliderComponent>()) {
    // The speed grows with the distance, so sliders take about the same time from 0. With
    // SliderComponent's default speed 10 and added value 0.1, a value of 5 gives a factor of 50
    // and 0.1 * 50 = 5 units per second, about one second in all.
    sliding->SetSpeed(static_cast<float>(value), true);
    sliding->StartSliding(static_cast<float>(value));
  }
}

}  // namespace cp
