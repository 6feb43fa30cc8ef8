#include "screens/home_panel.h"

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "platform/preferences.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "progress/set_content_for_database.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/scroll_view_component.h"
#include "tutorial/set_tutorial_content.h"

namespace cp {

void HomePanel::Describe(TypeBuilder& t) {
  t.Field("originalButton", &HomePanel::originalButton);
  t.Field("parent", &HomePanel::parent);
  t.Field("mainScrollView", &HomePanel::mainScrollView);
  t.Field("chapterName", &HomePanel::chapterName);
  t.Field("mainMenuButton", &HomePanel::mainMenuButton);
  t.Field("distanceBetweenButtons", &HomePanel::distanceBetweenButtons);
  t.Field("allowAcces", &HomePanel::allowAcces);
  t.Field("chapters", &HomePanel::chapters);
  t.Method("SetStartCaseForDatabase", &HomePanel::SetStartCaseForDatabase);
  t.Method("SetChaptersMainBadge", &HomePanel::SetChaptersMainBadge);
  t.Method("SetCompletedSubchapterBadges", &HomePanel::SetCompletedSubchapterBadges);
  t.Method("ResetAllCasesFromKeybook", &HomePanel::ResetAllCasesFromKeybook);
  t.Method("ResetAllKeybook", &HomePanel::ResetAllKeybook);
}

void HomePanel::OnEnable() {
  // Each visit of the home screen ends a subchapter visit: the next forward
  // step makes the resume jump again.
  GameManager::CheckContentPanelProgress = false;
}

void HomePanel::OnStart() {
  GOManager* locator = GOManager::Instance();
  mainSetter = locator->GetMainSetter();
  setContentForDatabase = locator->GetSetContentForDatabase();
  if (!mainScrollView)
    mainScrollView =
        gameObject()->GetComponentInChildren<ScrollViewComponent>(IncludeInactive::Yes);
  gameProgress = locator->GetSaveGameProgress();
  // FIXME: the chapter buttons are built from originalButton with the screens issue.
}

void HomePanel::SetStartCaseForDatabase() {
  SetContentForDatabase* exporter =
      setContentForDatabase ? setContentForDatabase.get() : SetContentForDatabase::Instance();
  exporter->SetInitialCase();
}

void HomePanel::SetChaptersMainBadge() {
  for (const auto& button : chapters)
    if (button)
      if (auto* badges = button->GetComponent<ChapterBadgeSetter>()) badges->SetMainBadge();
}

void HomePanel::SetCompletedSubchapterBadges() {
  for (const auto& button : chapters)
    if (button)
      if (auto* badges = button->GetComponent<ChapterBadgeSetter>())
        badges->SetCompletedSubchaptersBadges();
}

bool HomePanel::AreChaptersCompleted() {
  for (const auto& button : chapters) {
    ChapterBadgeSetter* badges = button ? button->GetComponent<ChapterBadgeSetter>() : nullptr;
    if (!badges || !badges->chapterComplete) return false;
  }
  return true;
}

void HomePanel::ResetAllCasesFromKeybook() {
  // The tutorial registry walks its own cases' keys.
  if (SetTutorialContent* tutorial = SetTutorialContent::Instance())
    tutorial->ResetAllCasesFromKeybook();
}

void HomePanel::ResetAllKeybook() {
  Prefs().DeleteAll();
}

}  // namespace cp
