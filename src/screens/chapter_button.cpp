/*
 * Makes a tapped chapter the current one and brings the screens in line with it. OnClick first
 * writes the selection to GameData and the static button references, then has the subchapter panel
 * rebuild itself, slides the scroll view and updates the home screen's title and menu button.
 * Completion is not kept here: those calls go to the badge setter on the same object.
 */
#include "screens/chapter_button.h"

#include "flow/game_data.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/ui/elements.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/home_panel.h"
#include "screens/menus.h"
#include "screens/scroll_view_component.h"
#include "screens/subchapter_panel.h"

namespace cp {

void ChapterButton::Describe(TypeBuilder& t) {
  t.Field("homePanel", &ChapterButton::homePanel);
  t.Field("subChapterPanel", &ChapterButton::subChapterPanel);
  t.Field("ChapterIndex", &ChapterButton::ChapterIndex);
  t.Method("OnClick", &ChapterButton::OnClick);
  t.Method("SetChapterAsComplete", &ChapterButton::SetChapterAsComplete);
}

void ChapterButton::OnCreate() {
  if (!homePanel) homePanel = gameObject()->GetComponentInParent<HomePanel>(IncludeInactive::Yes);
  scrollView = GetComponent<ScrollViewButton>();
  uiActivator = GOManager::Instance()->GetUiActivator();
}

void ChapterButton::OnClick() {
  // Checked before anything is written, so a button with a bad index leaves the previous selection
  // in force.
  if (!homePanel || ChapterIndex < 0 ||
      ChapterIndex >= static_cast<int>(homePanel->chapters.size()))
    return;
  GameData::Instance()->ChapterIndex = ChapterIndex;
  ClickedChapterButton = this;
  TutorialCaseButtonComponent = this;

  if (!uiActivator) uiActivator = GOManager::Instance()->GetUiActivator();
  if (SubChapterPanel* panel = uiActivator ? uiActivator->subChapterPanel.get() : nullptr) {
    // These calls carry no chapter, so the selection above has to be in place first. The badges
    // are emptied before the completed ones are set, and only the first chapter passes false for
    // the left badges.
    panel->SetSubChapters();
    panel->SetEmptyBadges();
    panel->ActivateLeftBadges(ChapterIndex != 0);
    panel->SetCompletedSubchapters();
  }
  if (!scrollView) scrollView = GetComponent<ScrollViewButton>();
  if (scrollView) scrollView->SlideScrollView();
  if (Text* name = homePanel->chapterName.get()) {
    name->gameObject()->SetActive(true);
    // The title is the scene object's name: renaming the object changes what the learner reads.
    name->text = ClickedChapterButton->gameObject()->name;
  }
  if (MainMenuButton* menu = homePanel->mainMenuButton.get()) menu->gameObject()->SetActive(false);
}

bool ChapterButton::IsChapterComplete() {
  ChapterBadgeSetter* badges = GetComponent<ChapterBadgeSetter>();
  return badges && badges->IsChapterComplete();
}

void ChapterButton::SetChapterAsComplete() {
  if (ChapterBadgeSetter* badges = GetComponent<ChapterBadgeSetter>()) badges->SetMainBadge();
}

}  // namespace cp
