// The course flow controller and its forward, back and continue controls.

#include "flow/game_manager.h"

#include <string>

#include "dialog/dialog_panel.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/go_manager.h"
#include "flow/scene_helpers.h"
#include "flow/ui_activator.h"
#include "platform/app.h"
#include "platform/instance.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "progress/save_load_manager.h"
#include "progress/set_content_for_database.h"
#include "quiz/quiz_panels.h"
#include "screens/chapter_button.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"
#include "screens/fade_panel.h"
#include "screens/home_panel.h"
#include "screens/scroll_view_component.h"
#include "screens/subchapter_button.h"
#include "screens/subchapter_panel.h"
#include "screens/top_bar.h"
#include "xapi/learning_record.h"

namespace cp {
namespace {

constexpr float kStepDelay = 0.2f;        // forward, back, next subchapter or chapter
constexpr float kStartPanelDelay = 0.5f;  // language choice to the start panel
const char* const kLeftCasesKey = "LEFT_CASES";

// Accepts null, so callers can pass a registry reference straight on without testing it.
void SetActive(Component* c, bool active) {
  if (c && c->gameObject()) c->gameObject()->SetActive(active);
}

// The numbers are the zero-based positions: "chapter 0" in the log is the first chapter, not the
// chapter with id 0.
std::string Position(int chapter, int subChapter, int content) {
  return "chapter " + std::to_string(chapter) + ", subchapter " + std::to_string(subChapter) +
         ", case " + std::to_string(content);
}

}  // namespace

// Registering in the constructor makes the controller available through Instance() before its
// start step has run.
GameManager::GameManager() {
  InstanceSlot<GameManager>::Register(this);
}

GameManager* GameManager::Instance() {
  return InstanceSlot<GameManager>::Get();
}

// The locator has to exist by this step, as it is used directly. A reference that it cannot give
// yet is not final: Activator(), Exporter() and Progress() ask again when theirs is empty.
void GameManager::OnStart() {
  goManager = GOManager::Instance();
  uiActivator = goManager->GetUiActivator();
  setContentForDatabase = goManager->GetSetContentForDatabase();
  gameProgress = goManager->GetSaveGameProgress();
  IsArabic = false;
  if (UIActivator* registry = Activator(); registry && registry->fadePanel)
    registry->fadePanel->FadeIn();
}

// --- references

GOManager* GameManager::Locator() {
  // Falls back to the global instance for calls made before OnStart(), without storing it.
  return goManager ? goManager.get() : GOManager::Instance();
}

// The tree chosen by SetMultiLanguageData() goes before the locator's. The fallback is not stored
// in mainSetter, so GetMainSetter() keeps returning null until a language has been chosen.
MainSetter* GameManager::Tree() {
  if (mainSetter) return mainSetter.get();
  return Locator()->GetMainSetter();
}

// Stores the registry once it is found. The result can still be null, which is why the callers in
// this controller test it.
UIActivator* GameManager::Activator() {
  if (!uiActivator) uiActivator = Locator()->GetUiActivator();
  return uiActivator.get();
}

SetContentForDatabase* GameManager::Exporter() {
  if (!setContentForDatabase) setContentForDatabase = Locator()->GetSetContentForDatabase();
  return setContentForDatabase.get();
}

SaveGameProgress* GameManager::Progress() {
  if (!gameProgress) gameProgress = Locator()->GetSaveGameProgress();
  return gameProgress.get();
}

// Reads the position at the time of the call. Code that moves an index in GameData must take the
// subchapter before or after the move, depending on which one it means. Null stands for no tree as
// well as for a position that addresses nothing.
SubChapterSetter* GameManager::CurrentSubChapter() {
  MainSetter* tree = Tree();
  GameData* data = GameData::Instance();
  return tree ? tree->SubChapterAt(data->ChapterIndex, data->SubChapterIndex) : nullptr;
}

MainSetter* GameManager::GetMainSetter() const {
  return mainSetter.get();
}

// --- start of the course

void GameManager::SetMultiLanguageData(MainSetter* localMainSetter,
                                       const std::string& languageAlias) {
  if (!localMainSetter) {
    Log::Error("SetMultiLanguageData: no content tree for language \"" + languageAlias + "\"");
    return;
  }
  // The tree is made current before it is switched on, so code that asks for the current tree
  // during its creation steps gets this one and not that of an earlier language.
  Locator()->SetMainSetter(localMainSetter);
  mainSetter = Ref<MainSetter>(localMainSetter);
  // Switching the root on creates and numbers the tree the first time.
  localMainSetter->gameObject()->SetActive(true);
  multiLanguageAlias = languageAlias;
  // These steps come after the activation because the tree's lists and numbers exist only once its
  // creation steps have run. StartTutorial() comes after loading the progress and puts the
  // position back to the first case, whatever it was by then.
  if (SetContentForDatabase* exporter = Exporter()) exporter->SetStartValues();
  if (SaveGameProgress* progress = Progress()) progress->LoadGameData();
  StartTutorial();
  if (UIActivator* registry = Activator())
    UIActivator::ActivateGO(false, registry->uiCanvasLanguageSelect.get());
  xapi::CourseStarted(languageAlias);
}

// GameData outlives a scene load, so the position of an earlier run has to be cleared here.
void GameManager::StartTutorial() {
  GameData* data = GameData::Instance();
  data->ChapterIndex = 0;
  data->ContentPanelIndex = 0;
  data->SubChapterIndex = 0;
  StartCoroutine(ActivateStartPanelProcess(kStartPanelDelay));
}

// Has the same wait and screen as StartTutorial(), but leaves the position in GameData alone.
void GameManager::ActivateStartPanel() {
  StartCoroutine(ActivateStartPanelProcess(kStartPanelDelay));
}

// The panels are switched off after the wait, so the previous screen stays visible until the start
// panel replaces it. The start panel is itself activated after that step, or it could be hidden
// with the rest.
Task GameManager::ActivateStartPanelProcess(float delay) {
  co_await Wait(delay);
  DisableAllPanels();
  if (UIActivator* registry = Activator())
    UIActivator::ActivateGO(true, registry->startGamePanel.get());
  SetContentForDatabase::Instance()->SetContent();
}

// --- showing a case

void GameManager::ActivateCasePanel(float delay) {
  // The position is copied when the case is requested. If GameData moves during the wait, this
  // request still shows the case it was made for.
  GameData* data = GameData::Instance();
  StartCoroutine(
      ShowCase(delay, data->ChapterIndex, data->SubChapterIndex, data->ContentPanelIndex));
}

Task GameManager::ShowCase(float delay, int chapterIndex, int subChapterIndex,
                           int contentPanelIndex) {
  co_await Wait(delay);
  // Comes before SetContent(), which switches the shared panel of the case's kind on. It matters
  // also when two cases in a row use the same panel: a panel with an AnswerLock releases it on
  // being switched on again, so it has to be off first.
  DisableAllPanels();
  // The tree current now, not the one of the request.
  MainSetter* tree = Tree();
  ContentSetter* content =
      tree ? tree->CaseAt(chapterIndex, subChapterIndex, contentPanelIndex) : nullptr;
  // No learning record is sent for a position without a case.
  if (!content) {
    Log::Error("ActivateCasePanel: no case at " +
               Position(chapterIndex, subChapterIndex, contentPanelIndex));
    co_return;
  }
  content->SetContent();
  xapi::CaseShown(*content, chapterIndex, subChapterIndex, contentPanelIndex);
}

void GameManager::DisableAllPanels() {
  if (UIActivator* registry = Activator()) registry->DisableAllPanels();
}

// --- forward and back

void GameManager::CheckEndOfContentPanel() {
  // Reads the saved position on the first step forward and then not again until the subchapter
  // ends, where the flag is cleared. It has to come before the position is read below, because it
  // may replace ContentPanelIndex: with a saved index of 4, the step leads to case 5.
  if (!CheckContentPanelProgress) {
    CheckContentPanelsProgress();
    CheckContentPanelProgress = true;
  }
  GameData* data = GameData::Instance();
  SubChapterSetter* sub = CurrentSubChapter();
  // With five cases, position 3 leads to case 4, while position 4 gives 5, which is not below 5,
  // and ends the subchapter. Without a current subchapter the count is 0, so that also goes to the
  // end.
  const int p = data->ContentPanelIndex;
  const int n = sub ? static_cast<int>(sub->contentPanels.size()) : 0;
  if (p + 1 < n) {
    data->ContentPanelIndex = p + 1;
    ActivateCasePanel(kStepDelay);
    return;
  }

  // The subchapter is finished (also when the position lies beyond its last case).
  Log::Info("end of Content Panels. Check end of subChapters");
  // Puts the position back to the first case, so that a following subchapter or a replay starts
  // there. CheckEndOfSubChapters() relies on this when it steps on.
  data->ContentPanelIndex = 0;
  TopBar::firstSliderValueSet = false;
  if (SetContentForDatabase* exporter = Exporter()) exporter->SaveGameProgress();
  SaveGameProgress* progress = Progress();
  // A subchapter with nothing to answer is recorded as it ends: there is no
  // answer to record it by, and its chapter must be able to complete.
  if (progress && sub && sub->TotalSubchapterQuizNo == 0)
    progress->RecordFinishedSubChapterWithoutQuestions(sub->TotalSubChapterScore);
  // The completion is set only when there are chapter entries to set it on.
  if (progress && !progress->chapters.empty()) progress->SetSubChapterParameterAsComplete(true);
  ChapterButton* chapterButton = ChapterButton::ClickedChapterButton.get();
  SubChapterButton* subChapterButton = SubChapterButton::ClickedSubChapter.get();
  // The first chapter of the list never marks its subchapter buttons here.
  if (chapterButton && chapterButton->ChapterIndex > 0 && subChapterButton)
    subChapterButton->SetSubChapterAsComplete();
  if (subChapterButton) subChapterButton->SubChapterPlayedScore = 0;
  DisableAllPanels();
  UIActivator* registry = Activator();
  // The badge is filled in before the end screen is switched on below, so the screen does not
  // appear with the content of an earlier subchapter.
  if (sub && registry)
    sub->SetSubChapterBadgeContent(registry->endOfSubChapterPanel.get(),
                                   data->SubChapterBadgeIndex);
  xapi::SubChapterCompleted(data->ChapterIndex, data->SubChapterIndex, data->SubChapterBadgeIndex);
  // Lets the first step forward in the next subchapter look at its saved position again.
  CheckContentPanelProgress = false;
  if (registry && registry->homePanel) registry->homePanel->SetCompletedSubchapterBadges();
  // The flow rests here on the end screen. Moving to another subchapter is left to
  // CheckEndOfSubChapters(), which is not called from this method.
  if (registry) SetActive(registry->endOfSubChapterPanel.get(), true);
}

// Finds the saved entry by the progress object's own two indexes, which address its chapter and
// subchapter entries and not the content tree. A negative index or one past the end means that
// nothing is saved for this place, and the position stays as it is.
void GameManager::CheckContentPanelsProgress() {
  SaveGameProgress* progress = Progress();
  if (!progress) return;
  const int chapterEntry = progress->GetCommonChapterIndex();
  const int subChapterEntry = progress->GetCommonSubChapterIndex();
  if (chapterEntry < 0 || subChapterEntry < 0) return;
  if (chapterEntry >= static_cast<int>(progress->chapters.size())) return;
  const auto& entries = progress->chapters[static_cast<size_t>(chapterEntry)].subChapters;
  if (subChapterEntry >= static_cast<int>(entries.size())) return;
  GameData::Instance()->ContentPanelIndex =
      entries[static_cast<size_t>(subChapterEntry)].lastPlayedIndex;
  ActivateCasePanel(kStepDelay);
}

void GameManager::EnablePrevoiusContentPanel() {
  GameData* data = GameData::Instance();
  // Going back ends at the first case and does not cross into the previous subchapter. From case 1
  // the step leads to case 0; from case 0 nothing changes and no panel is shown again.
  if (data->ContentPanelIndex <= 0) {
    Log::Info("starting of the chapter reached");
    return;
  }
  --data->ContentPanelIndex;
  // Sets the bubble before the case is requested, so that it is in place when the dialog's
  // SetContent() runs. The index has already been lowered, so this looks at the case about to be
  // shown.
  CheckPreviousContentPanel(data->ChapterIndex, data->SubChapterIndex, data->ContentPanelIndex);
  ActivateCasePanel(kStepDelay);
}

void GameManager::CheckPreviousContentPanel(int chapterIndex, int subChapterIndex,
                                            int contentPanelIndex) {
  MainSetter* tree = Tree();
  ContentSetter* content =
      tree ? tree->CaseAt(chapterIndex, subChapterIndex, contentPanelIndex) : nullptr;
  // A missing case is passed over quietly here, as ShowCase() reports the same position when it
  // comes to show it.
  if (!content) return;
  if (auto* dialog = content->gameObject()->GetComponent<DialogPanelSetter>()) {
    // Re-enter the dialog at its last bubble (the first when it has none).
    const int bubbles = static_cast<int>(dialog->dialogBubbles.size());
    // Four bubbles give index 3, the last one. The test keeps an empty list from giving -1.
    dialog->LocalBubbleIndex = bubbles > 0 ? bubbles - 1 : 0;
  }
}

// --- continue control

bool GameManager::CanContinueToPanels() {
  // Tells whether the current subchapter has cases at all. It does not check that
  // ContentPanelIndex addresses one of them.
  SubChapterSetter* sub = CurrentSubChapter();
  return sub && !sub->contentPanels.empty();
}

void GameManager::ContinueToPanels() {
  if (auto* exporter = GetComponent<SetContentForDatabase>()) exporter->SetInitialCase();
  // With a delay of 0 the case does not wait the 0.2 s that a step forward or back takes.
  ActivateCasePanel(0);
}

// --- ends of subchapters and chapters

void GameManager::CheckEndOfSubChapters() {
  // Chooses between three ways on. A completed chapter leads to the end-of-chapter screen,
  // otherwise the next subchapter of the chapter is started, and when there is none to start the
  // home panel is shown. Completion is asked of the clicked chapter button, so without such a
  // button the first way is not taken.
  GameData* data = GameData::Instance();
  UIActivator* registry = Activator();
  ChapterButton* chapterButton = ChapterButton::ClickedChapterButton.get();
  if (chapterButton && chapterButton->IsChapterComplete()) {
    Log::Info("End of subChapters. checking end of chapter panels");
    // ChapterIndex is kept on purpose of the steps that follow: the badge content and the learning
    // record below need it, and CheckEndOfChapters() counts on from it to find the next chapter.
    data->ContentPanelIndex = 0;
    data->SubChapterIndex = 0;
    chapterButton->SetChapterAsComplete();
    MainSetter* tree = Tree();
    // As with a subchapter, the content goes onto the screen before the screen is switched on.
    if (ChapterSetter* chapter = tree ? tree->ChapterAt(data->ChapterIndex) : nullptr;
        chapter && registry)
      chapter->SetEndOfChapterBadgeContent(registry->endOfChapterPanel.get(),
                                           data->ChapterBadgeIndex);
    xapi::ChapterCompleted(data->ChapterIndex, data->ChapterBadgeIndex);
    SaveGameProgress* progress = Progress();
    if (progress && !progress->chapters.empty()) progress->SetChapterParameterAsComplete(true);
    if (registry) SetActive(registry->endOfChapterPanel.get(), true);
    return;
  }

  SubChapterSetter* sub = CurrentSubChapter();
  if (sub && !sub->contentPanels.empty()) {
    MainSetter* tree = Tree();
    ChapterSetter* chapter = tree ? tree->ChapterAt(data->ChapterIndex) : nullptr;
    // In a chapter with three subchapters, index 1 has a next one, since 2 is below 3, and index 2
    // has none.
    const bool hasNext =
        chapter && data->SubChapterIndex + 1 < static_cast<int>(chapter->subChapters.size());
    // EnableChapterPanel turns the automatic step off, so the learner comes back to the home panel
    // even when another subchapter follows.
    if (!EnableChapterPanel && hasNext) {
      ++data->SubChapterIndex;
      SubChapterSetter* next = chapter->SubChapterAt(data->SubChapterIndex);
      if (next && !next->contentPanels.empty()) {
        SubChapterPanel* panel = registry ? registry->subChapterPanel.get() : nullptr;
        // The panel's buttons are taken to stand in the same order as the chapter's subchapters.
        // The button of the new subchapter becomes the clicked one, because
        // CheckEndOfContentPanel() later marks the clicked button as complete. A shorter button
        // list leaves the earlier choice in place.
        if (panel && data->SubChapterIndex < static_cast<int>(panel->subChapters.size())) {
          if (Button* button = panel->subChapters[static_cast<size_t>(data->SubChapterIndex)].get())
            SubChapterButton::SetClickedSubchapter(button->GetComponent<SubChapterButton>());
        }
        // ContentPanelIndex is already 0 from the end of the previous subchapter, so this shows
        // the first case of the new one.
        ActivateCasePanel(kStepDelay);
        return;
      }
    }
    DisableAllPanels();
    if (registry) SetActive(registry->homePanel.get(), true);
    if (registry && registry->subChapterPanel) registry->subChapterPanel->SetSubChapterSliderView();
    return;
  }

  // Reached when the current position has no subchapter or one without cases. The index goes back
  // to 0, so the position does not keep pointing there.
  DisableAllPanels();
  if (registry) SetActive(registry->homePanel.get(), true);
  data->SubChapterIndex = 0;
}

void GameManager::CheckEndOfChapters() {
  // A completed course puts the whole position back to the start and goes on to the home panel.
  // Otherwise the next chapter is started when there is one, and the home panel is the way out for
  // the remaining cases.
  GameData* data = GameData::Instance();
  UIActivator* registry = Activator();
  HomePanel* home = registry ? registry->homePanel.get() : nullptr;
  if (home && home->AreChaptersCompleted()) {
    Log::Info("End of chapters");
    xapi::CourseCompleted();
    data->ContentPanelIndex = 0;
    data->SubChapterIndex = 0;
    data->ChapterIndex = 0;
  } else {
    SubChapterSetter* sub = CurrentSubChapter();
    MainSetter* tree = Tree();
    // With four chapters, index 2 leads on to 3, and index 3 has no next chapter and ends at the
    // home panel. The test counts list positions, so a chapter left out of the id numbering is
    // stepped to as well.
    const bool hasNext =
        tree && data->ChapterIndex + 1 < static_cast<int>(tree->chapterSetters.size());
    if (sub && !sub->contentPanels.empty() && !EnableChapterPanel && hasNext) {
      // Only the chapter moves here. CheckEndOfSubChapters() has set the subchapter and case
      // positions to 0 when the chapter was completed, so the next one begins at its first case.
      ++data->ChapterIndex;
      if (SetContentForDatabase* exporter = Exporter()) exporter->SetInitialCase();
      // The home panel's buttons are matched to chapters by position. When the list is shorter
      // than the tree's, the button reference is left alone and the chapter is still shown.
      if (home && data->ChapterIndex < static_cast<int>(home->chapters.size())) {
        if (Button* button = home->chapters[static_cast<size_t>(data->ChapterIndex)].get())
          ChapterButton::TutorialCaseButtonComponent =
              Ref<ChapterButton>(button->GetComponent<ChapterButton>());
      }
      ActivateCasePanel(kStepDelay);
      return;
    }
  }
  // Shared by the completed course and by a position that has no next chapter to start.
  DisableAllPanels();
  if (home) {
    SetActive(home, true);
    // Slide back to the chapter list.
    if (home->mainScrollView && home->mainScrollView->moveScrollViewButton)
      home->mainScrollView->moveScrollViewButton->Click();
  }
}

// --- "LEFT_CASES" bookkeeping

void GameManager::ResetKeybook() {
  // Clears the saved count but not TotalNoOfChapters, which keeps its value until
  // SetTotalNoOfChapters() runs again and, without the key, counts the chapters afresh.
  if (UIActivator* registry = Activator(); registry && registry->homePanel)
    registry->homePanel->ResetAllCasesFromKeybook();
  Prefs().DeleteKey(kLeftCasesKey);
}

int GameManager::GetTotalNoOfChapters() {
  return TotalNoOfChapters;
}

void GameManager::SetTotalNoOfChapters() {
  // A saved count goes before the tree's size. In a tree of eight chapters the first call gives 8;
  // after DecreaseTotalNoOfCases(1) has stored 7, a later call gives 7. The size of the list
  // includes chapters whose `count` is off. The starting value is not saved here, just used.
  if (Prefs().HasKey(kLeftCasesKey)) {
    TotalNoOfChapters = Prefs().GetInt(kLeftCasesKey);
    Log::Info("loaded left cases is " + std::to_string(TotalNoOfChapters));
  } else {
    MainSetter* tree = Tree();
    TotalNoOfChapters = tree ? static_cast<int>(tree->chapterSetters.size()) : 0;
    Log::Info("left cases at start is " + std::to_string(TotalNoOfChapters));
  }
}

void GameManager::DecreaseTotalNoOfCases(int value) {
  // The new value is saved at once under the key that SetTotalNoOfChapters() reads, so both must
  // keep using the same one.
  TotalNoOfChapters -= value;
  SaveLoadManager::Instance()->SaveGameContent(kLeftCasesKey, TotalNoOfChapters);
}

// --- application

void GameManager::ReloadScene() {
  // The run's values keep theirs; those that point into this scene go with it.
  ProcessWideValues().ResetSceneValues();
  // The load comes after the reset, so that the new scene does not start with values pointing at
  // objects of the old one.
  App::LoadScene(App::ActiveSceneName());
}

void GameManager::Quit() {
  App::Quit();
}

// Returns at once; the wait runs in the coroutine.
void GameManager::ActivateEndGamePanelProcess(float delay) {
  StartCoroutine(EndGamePanelProcess(delay));
}

// Completion is checked when this is called and not again after the delay. Without a home panel
// there is nothing to ask, and no end panel is requested.
void GameManager::ActivateEndGamePanelAfterLastChapter(float delay) {
  UIActivator* registry = Activator();
  HomePanel* home = registry ? registry->homePanel.get() : nullptr;
  if (home && home->AreChaptersCompleted()) ActivateEndGamePanelProcess(delay);
}

Task GameManager::EndGamePanelProcess(float delay) {
  co_await Wait(delay);
  // The registry is fetched after the wait, so it is the one known at that moment.
  if (UIActivator* registry = Activator()) registry->ActivateEndGamePanel(true);
}

void GameManager::Describe(TypeBuilder& t) {
  t.Field("multiLanguageAlias", &GameManager::multiLanguageAlias);
  t.Method("StartTutorial", &GameManager::StartTutorial);
  t.Method("ActivateStartPanel", &GameManager::ActivateStartPanel);
  t.Method("ActivateCasePanel", &GameManager::ActivateCasePanel);
  t.Method("CheckEndOfContentPanel", &GameManager::CheckEndOfContentPanel);
  t.Method("EnablePrevoiusContentPanel", &GameManager::EnablePrevoiusContentPanel);
  t.Method("CheckContentPanelsProgress", &GameManager::CheckContentPanelsProgress);
  t.Method("CanContinueToPanels", &GameManager::CanContinueToPanels);
  t.Method("ContinueToPanels", &GameManager::ContinueToPanels);
  t.Method("CheckEndOfSubChapters", &GameManager::CheckEndOfSubChapters);
  t.Method("CheckEndOfChapters", &GameManager::CheckEndOfChapters);
  t.Method("DisableAllPanels", &GameManager::DisableAllPanels);
  t.Method("ResetKeybook", &GameManager::ResetKeybook);
  t.Method("GetTotalNoOfChapters", &GameManager::GetTotalNoOfChapters);
  t.Method("SetTotalNoOfChapters", &GameManager::SetTotalNoOfChapters);
  t.Method("DecreaseTotalNoOfCases", &GameManager::DecreaseTotalNoOfCases);
  t.Method("ReloadScene", &GameManager::ReloadScene);
  t.Method("Quit", &GameManager::Quit);
  t.Method("ActivateEndGamePanelProcess", &GameManager::ActivateEndGamePanelProcess);
  t.Method("ActivateEndGamePanelAfterLastChapter",
           &GameManager::ActivateEndGamePanelAfterLastChapter);
}

// --- EnableNextContentPanel

void EnableNextContentPanel::OnClickForward() {
  GameManager* flow = GameManager::Instance();
  // With a QuizPanel_V2 on the same object the click is just a step forward: neither the goodPanel
  // handling nor the ActivateDeactivateManager below is used.
  if (GetComponent<QuizPanel_V2>()) {
    flow->CheckEndOfContentPanel();
    return;
  }
  // goodPanel is switched off after the same 0.2 s that the next case takes to appear, so it does
  // not vanish while the old case is still visible.
  if (gameObject()->GetComponentInParent<QuizPanel>()) StartCoroutine(HideGoodPanel());
  flow->CheckEndOfContentPanel();
  if (auto* switcher = GetComponent<ActivateDeactivateManager>()) switcher->DeactivateObjects();
}

Task EnableNextContentPanel::HideGoodPanel() {
  co_await Wait(kStepDelay);
  // Looked up again: the panel may have changed meanwhile.
  auto* panel = gameObject()->GetComponentInParent<QuizPanel>();
  if (panel && panel->goodPanel) panel->goodPanel->SetActive(false);
}

void EnableNextContentPanel::OnClickBackward() {
  // At the first case the flow stays where it is, yet the objects of the ActivateDeactivateManager
  // are still deactivated.
  GameManager::Instance()->EnablePrevoiusContentPanel();
  if (auto* switcher = GetComponent<ActivateDeactivateManager>()) switcher->DeactivateObjects();
}

void EnableNextContentPanel::Describe(TypeBuilder& t) {
  t.Method("OnClickForward", &EnableNextContentPanel::OnClickForward);
  t.Method("OnClickBackward", &EnableNextContentPanel::OnClickBackward);
}

// --- EnableLastPanel

void EnableLastPanel::OnClick() {
  GameManager* flow = GameManager::Instance();
  // Checked before anything changes: without cases to continue with, the click leaves the screen
  // as it is, and the switcher's objects stay active.
  if (!flow->CanContinueToPanels()) return;
  flow->ContinueToPanels();
  if (auto* switcher = GetComponent<ActivateDeactivateManager>()) switcher->DeactivateObjects();
}

void EnableLastPanel::Describe(TypeBuilder& t) {
  t.Method("OnClick", &EnableLastPanel::OnClick);
}

}  // namespace cp
