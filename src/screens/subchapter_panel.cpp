/*
 * Builds the current chapter's subchapter buttons by copying a hidden template, then brings the
 * stored progress onto their sliders and badges. SetSubChapters takes the chapter from GameData's
 * index, first finishes any pending destruction of the earlier buttons, and ends by having the
 * container collect the new ones. The other methods work on the list it leaves in `subChapters`,
 * where the position equals the subchapter's index and entries may be empty. Sliders and completed
 * looks depend on the clicked chapter button and the progress record, and stay as they are without
 * them.
 */
#include "screens/subchapter_panel.h"

#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/go_manager.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/chapter_button.h"
#include "screens/scroll_view_component.h"
#include "screens/subchapter_button.h"

namespace cp {

void SubChapterPanel::Describe(TypeBuilder& t) {
  t.Base<HomePanel>();
  t.Field("subChapters", &SubChapterPanel::subChapters);
  t.Method("SetSubChapters", &SubChapterPanel::SetSubChapters);
  t.Method("SetEmptyBadges", &SubChapterPanel::SetEmptyBadges);
  t.Method("ActivateLeftBadges", &SubChapterPanel::ActivateLeftBadges);
  t.Method("SetCompletedSubchapters", &SubChapterPanel::SetCompletedSubchapters);
  t.Method("SetSubChapterSliderView", &SubChapterPanel::SetSubChapterSliderView);
}

void SubChapterPanel::OnEnable() {
  ClearTopBarSliderSet();
}

void SubChapterPanel::ClearTopBarSliderSet() {
  for (const auto& button : subChapters)
    if (button)
      if (auto* sub = button->GetComponent<SubChapterButton>()) sub->TopBarSliderSet = false;
}

// Fills only references that are still empty. A content tree that has been replaced is therefore
// not picked up here, which is why OnStart and SetSubChapters assign mainSetter before calling
// this.
void SubChapterPanel::TakeReferences() {
  GOManager* locator = GOManager::Instance();
  if (!mainSetter) mainSetter = locator->GetMainSetter();
  if (!gameProgress) gameProgress = locator->GetSaveGameProgress();
  if (!saveGameProgress) saveGameProgress = gameProgress;
  if (!mainScrollView)
    mainScrollView = gameObject()->GetComponentInParent<ScrollViewComponent>(IncludeInactive::Yes);
}

void SubChapterPanel::OnStart() {
  // The tree may change with the language: the panel follows the locator's.
  mainSetter = GOManager::Instance()->GetMainSetter();
  TakeReferences();
  if (originalButton) originalButton->gameObject()->SetActive(false);
}

void SubChapterPanel::SetSubChapters() {
  mainSetter = GOManager::Instance()->GetMainSetter();
  TakeReferences();
  // Has to run before the new copies are collected: the container still lists the previous
  // chapter's buttons at this point, so only those are destroyed.
  if (auto* scroll = gameObject()->GetComponentInParent<ScrollViewComponent>(IncludeInactive::Yes))
    scroll->FinishPendingDestroy();
  ChapterSetter* chapter =
      mainSetter ? mainSetter->ChapterAt(GameData::Instance()->ChapterIndex) : nullptr;
  // An unknown chapter counts as having no subchapters, which empties the list when there is a
  // template.
  const int n = chapter ? static_cast<int>(chapter->subChapters.size()) : 0;
  // Without a template there is nothing to build: the configured list stays.
  if (originalButton) {
    // Creates all n entries as empty references first, so the loop can store by index. Without a
    // `parent` they stay empty, which is why the other methods test each entry.
    subChapters.assign(static_cast<size_t>(n), nullptr);
    SizeParent(n);
  }
  if (originalButton && parent) {
    GameObject* previous = nullptr;
    for (int i = 0; i < n; ++i) {
      SubChapterSetter* sub = chapter->SubChapterAt(i);
      GameObject* copy = PlaceCopy(i, previous);
      previous = copy;
      subChapters[static_cast<size_t>(i)] = copy->GetComponent<Button>();
      // A missing subchapter still gets its button, with an empty name and a slider maximum of 0,
      // so later buttons keep their positions.
      const std::string name = sub ? sub->subChapterName : std::string();
      copy->name = name;
      if (auto* label = copy->GetComponentInChildren<Text>(IncludeInactive::Yes))
        label->text = name;
      if (auto* button = copy->GetComponent<SubChapterButton>()) {
        button->SubChapterIndex = i;
        button->SetSLiderMaxValue(sub ? sub->TotalSubchapterQuizNo : 0);
      }
    }
    // The template stays hidden even before the panel's first start.
    originalButton->gameObject()->SetActive(false);
  }
  // Runs after the loop because it needs the new buttons in `subChapters`, with their slider
  // maximums already set.
  SetSubChapterSliderView();
  ClearTopBarSliderSet();
  if (parent)
    if (auto* container = parent->GetComponent<ContentContainer>())
      container->SetContainerContent();
}

void SubChapterPanel::SetEmptyBadges() {
  for (const auto& button : subChapters)
    if (button)
      if (auto* badge =
              button->gameObject()->GetComponentInChildren<SubChapterBadge>(IncludeInactive::Yes))
        badge->SetEmptyBadge();
}

// The search includes inactive objects because a badge hidden by a call with false must be found
// again by a later call with true.
void SubChapterPanel::ActivateLeftBadges(bool active) {
  for (const auto& button : subChapters)
    if (button)
      if (auto* badge =
              button->gameObject()->GetComponentInChildren<SubChapterBadge>(IncludeInactive::Yes))
        badge->gameObject()->SetActive(active);
}

// Only gathers the buttons; the ChapterBadgeSetter on the clicked chapter button compares them
// with the progress record. Without a clicked chapter, that component or the record, nothing
// changes.
void SubChapterPanel::SetCompletedSubchapters() {
  TakeReferences();
  std::vector<SubChapterButton*> buttons;
  for (const auto& button : subChapters)
    if (button)
      if (auto* sub = button->GetComponent<SubChapterButton>()) buttons.push_back(sub);
  ChapterButton* clicked = ChapterButton::ClickedChapterButton.get();
  ChapterBadgeSetter* badges = clicked ? clicked->GetComponent<ChapterBadgeSetter>() : nullptr;
  if (badges && saveGameProgress)
    badges->SetSubchapterAsCompleted(saveGameProgress->chapters, buttons);
}

// Goes from the record to the buttons. If the clicked chapter's entry holds subchapter 2 with 4
// questions, and the content tree has a subchapter with index 2, the slider of subChapters[2]
// moves to 4. Subchapters absent from the record are not touched.
void SubChapterPanel::SetSubChapterSliderView() {
  TakeReferences();
  ChapterButton* clicked = ChapterButton::ClickedChapterButton.get();
  if (!saveGameProgress || saveGameProgress->chapters.empty() || !clicked || !mainSetter) return;
  const int k = clicked->ChapterIndex;
  const SaveGameProgress::ChapterProgress* entry = nullptr;
  // Matches by the stored index, not by position in the record; the first match is used.
  for (const auto& c : saveGameProgress->chapters)
    if (c.index == k) {
      entry = &c;
      break;
    }
  if (!entry) return;
  for (const auto& e : entry->subChapters) {
    ChapterSetter* chapter = nullptr;
    for (const auto& c : mainSetter->chapterSetters)
      if (c && c->ChapterIndex == k) {
        chapter = c.get();
        break;
      }
    // Every entry looks for the same chapter k, so when the tree lacks it no later entry could
    // succeed either.
    if (!chapter) return;
    bool found = false;
    for (const auto& s : chapter->subChapters)
      if (s && s->SubChapterIndex == e.index) {
        found = true;
        break;
      }
    // The record can name a subchapter that the tree or the built list lacks. With 4 buttons,
    // index 5 is skipped, and so is -1, before the cast to size_t could turn it into a huge
    // position.
    if (!found || e.index < 0 || e.index >= static_cast<int>(subChapters.size()) ||
        !subChapters[static_cast<size_t>(e.index)])
      continue;
    if (auto* button = subChapters[static_cast<size_t>(e.index)]->GetComponent<SubChapterButton>())
      button->SetSliderCompletedValue(static_cast<int>(e.questions.size()));
  }
}

}  // namespace cp
