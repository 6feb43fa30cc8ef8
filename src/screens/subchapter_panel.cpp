#include "screens/subchapter_panel.h"

#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"

namespace cp {

void SubChapterPanel::Describe(TypeBuilder& t) {
  t.Base<HomePanel>();
  t.Field("subChapters", &SubChapterPanel::subChapters);
  t.Method("SetSubChapterSliderView", &SubChapterPanel::SetSubChapterSliderView);
}

void SubChapterPanel::OnEnable() {
  for (const auto& button : subChapters)
    if (button)
      if (auto* sub = button->GetComponent<SubChapterButton>()) sub->TopBarSliderSet = false;
}

void SubChapterPanel::OnStart() {
  GOManager* locator = GOManager::Instance();
  mainSetter = locator->GetMainSetter();
  gameProgress = locator->GetSaveGameProgress();
  saveGameProgress = gameProgress;
  if (originalButton) originalButton->gameObject()->SetActive(false);
  // FIXME: the subchapter buttons are built with the screens issue.
}

void SubChapterPanel::SetSubChapterSliderView() {
  if (!saveGameProgress) saveGameProgress = GOManager::Instance()->GetSaveGameProgress();
  if (!mainSetter) mainSetter = GOManager::Instance()->GetMainSetter();
  ChapterButton* clicked = ChapterButton::ClickedChapterButton.get();
  if (!saveGameProgress || saveGameProgress->chapters.empty() || !clicked || !mainSetter) return;
  const int k = clicked->ChapterIndex;
  const SaveGameProgress::ChapterProgress* entry = nullptr;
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
    if (!chapter) return;
    bool found = false;
    for (const auto& s : chapter->subChapters)
      if (s && s->SubChapterIndex == e.index) {
        found = true;
        break;
      }
    if (!found || e.index < 0 || e.index >= static_cast<int>(subChapters.size()) ||
        !subChapters[e.index])
      continue;
    if (auto* button = subChapters[e.index]->GetComponent<SubChapterButton>())
      button->SetSliderCompletedValue(static_cast<int>(e.questions.size()));
  }
}

}  // namespace cp
