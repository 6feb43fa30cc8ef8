/*
 * Builds the list of chapter buttons from a template and relays badge, export and key-clearing
 * requests to the components that do the work. OnStart takes the content tree from GOManager,
 * sizes the list's content object and then clones one button per chapter into `chapters`. The
 * badge methods and AreChaptersCompleted later walk that vector, or the configured one when there
 * is no template. OnEnable touches nothing of the list; it only resets a static flag shared with
 * GameManager.
 */
#include "screens/home_panel.h"

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "progress/set_content_for_database.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/chapter_button.h"
#include "screens/menus.h"
#include "screens/scroll_view_component.h"
#include "tutorial/set_tutorial_content.h"

namespace cp {

// gameProgress, mainSetter and setContentForDatabase are not described here; OnStart fills them
// from GOManager.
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
  t.Method("ResetSelectedContentFromKeybook", &HomePanel::ResetSelectedContentFromKeybook);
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
  // A scroll view that is already set wins. The search includes inactive children, so a hidden
  // scroll view is found too.
  if (!mainScrollView)
    mainScrollView =
        gameObject()->GetComponentInChildren<ScrollViewComponent>(IncludeInactive::Yes);
  gameProgress = locator->GetSaveGameProgress();
  if (chapterName) chapterName->gameObject()->SetActive(false);
  // Without a template there is nothing to build: the configured list stays.
  if (!originalButton) return;
  // Without a content tree n is 0: the list ends up empty and the content object one row high.
  const int n = mainSetter ? static_cast<int>(mainSetter->chapterSetters.size()) : 0;
  // Replaces a configured list with n empty slots, which InstantiateChapterButtons fills by index.
  // If it returns early because `parent` is missing, the slots stay null, and the loops over
  // `chapters` allow for that.
  chapters.assign(static_cast<size_t>(n), nullptr);
  // The template only serves as a pattern and must not show as a row of its own; PlaceCopy
  // switches each copy on.
  originalButton->gameObject()->SetActive(false);
  SizeParent(n);
  InstantiateChapterButtons();
}

float HomePanel::RowStep() const {
  const float h = originalButton ? originalButton->gameObject()->Size().y : 0;
  return h + distanceBetweenButtons;
}

void HomePanel::SizeParent(int count) {
  if (!parent) return;
  // Starts at one row and adds one per chapter. With a template 60 high and a gap of 10, a row is
  // 70, so 3 chapters give 280.
  float height = RowStep();
  for (int i = 0; i < count; ++i) height += RowStep();
  parent->SetSize({parent->Size().x, height});
}

// Needs both originalButton and `parent`; InstantiateChapterButtons checks them before the first
// call.
GameObject* HomePanel::PlaceCopy(int i, GameObject* previous) {
  GameObject* templ = originalButton->gameObject();
  GameObject* copy = gameObject()->scene()->Instantiate(*templ, parent.get());
  if (i == 0 || !previous) {
    copy->SetLocalPosition(templ->LocalPosition());
    copy->rect.localScale = templ->rect.localScale;
    copy->SetSize(templ->Size());
  } else {
    // One row below the previous copy (y grows downwards on the canvas).
    copy->rect.anchoredPosition = {previous->rect.anchoredPosition.x,
                                   previous->rect.anchoredPosition.y + RowStep()};
    copy->SetSize(previous->Size());
    copy->rect.localScale = templ->rect.localScale;
  }
  copy->SetActive(true);
  // The first chapter can be tapped in any case; the later ones follow allowAcces.
  if (auto* button = copy->GetComponent<Button>()) button->interactable = i == 0 || allowAcces;
  return copy;
}

void HomePanel::InstantiateChapterButtons() {
  if (!originalButton || !parent || !mainSetter) return;
  GameObject* previous = nullptr;
  for (int i = 0; i < static_cast<int>(chapters.size()); ++i) {
    ChapterSetter* chapter = mainSetter->ChapterAt(i);
    GameObject* copy = PlaceCopy(i, previous);
    // Each copy is placed relative to the one before, so the offsets add up: with rows of 70, copy
    // 2 sits 140 below copy 0.
    previous = copy;
    chapters[static_cast<size_t>(i)] = copy->GetComponent<Button>();
    // A missing chapter still gets a button, with an empty name, so that element i keeps matching
    // chapter i.
    const std::string name = chapter ? chapter->caseName : std::string();
    copy->name = name;
    if (auto* label = copy->GetComponentInChildren<Text>(IncludeInactive::Yes)) label->text = name;
    auto* badges = copy->GetComponent<ChapterBadgeSetter>();
    // Only the first chapter's badge objects are switched by activateBadges here; SetBadges below
    // runs for every copy that has a badge setter.
    if (i == 0 && badges && chapter) {
      if (badges->badgeLayout) badges->badgeLayout->SetActive(chapter->activateBadges);
      if (badges->mainBadge) badges->mainBadge->gameObject()->SetActive(chapter->activateBadges);
    }
    if (auto* button = copy->GetComponent<ChapterButton>()) button->ChapterIndex = i;
    if (badges) badges->SetBadges();
  }
}

void HomePanel::SetStartCaseForDatabase() {
  // The cached exporter is empty until OnStart has run, so an earlier call goes to the singleton.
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
    // A null button or one without a badge setter counts as not complete, whereas the badge loops
    // above merely skip it. A partly built list therefore never reports completion.
    ChapterBadgeSetter* badges = button ? button->GetComponent<ChapterBadgeSetter>() : nullptr;
    if (!badges || !badges->chapterComplete) return false;
  }
  return true;
}

// The tutorial registry walks its own cases' keys.
void HomePanel::ResetAllCasesFromKeybook() {
  if (SetTutorialContent* tutorial = SetTutorialContent::Instance())
    tutorial->ResetAllCasesFromKeybook();
}

void HomePanel::ResetSelectedContentFromKeybook(int index) {
  if (SetTutorialContent* tutorial = SetTutorialContent::Instance())
    tutorial->ResetSelectedContentFromKeybook(index);
}

void HomePanel::ResetAllKeybook() {
  // Reaches further than the two tutorial resets: other keys of the store go as well, such as the
  // "CASE_SAVED" key that the older main menu looks for.
  Prefs().DeleteAll();
}

}  // namespace cp
