/*
 * Turns the chapter list into a grid of trophy slots by copying a template row. OnEnable runs the
 * steps in a fixed order: it takes the references, sizes the content object, builds and fills the
 * rows, then swaps in the won pictures, which works on the slot list that BuildRows leaves behind.
 * The rows share setterIndex, the next chapter to place, so a row goes on where the previous one
 * stopped. Without a main setter the chapter count is 0 and no row is made.
 */
#include "rewards/trophy_panel.h"

#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"

namespace cp {

void TrophyComponent::Describe(TypeBuilder& t) {
  t.Field("TrophyIndex", &TrophyComponent::TrophyIndex);
}

void TrophyContainer::Describe(TypeBuilder& t) {
  t.Method("SetTrophiesList", &TrophyContainer::SetTrophiesList);
}

void TrophyContainer::SetTrophiesList() {
  trophies.clear();
  for (TrophyComponent* slot :
       gameObject()->GetComponentsInChildren<TrophyComponent>(IncludeInactive::Yes)) {
    trophies.emplace_back(slot);
    // FillRow switches a slot back on when it receives a chapter; the others stay hidden.
    slot->gameObject()->SetActive(false);
  }
}

void TrophyPanel::Describe(TypeBuilder& t) {
  t.Field("trophyContainer", &TrophyPanel::trophyContainer);
  t.Field("distanceBetweenButtons", &TrophyPanel::distanceBetweenButtons);
  t.Field("parent", &TrophyPanel::parent);
}

void TrophyPanel::OnEnable() {
  GOManager* locator = GOManager::Instance();
  mainSetter = locator->GetMainSetter();
  gameProgress = locator->GetSaveGameProgress();
  const int n = mainSetter ? static_cast<int>(mainSetter->chapterSetters.size()) : 0;
  SizeParent(n);
  BuildRows(n);
  MarkCompletedTrophies();
}

void TrophyPanel::SizeParent(int chapterCount) {
  if (!parent || !trophyContainer) return;
  const float h = trophyContainer->gameObject()->Size().y;
  // The height is one step plus one step per row. With h = 100, a distance of 10 and 5 chapters,
  // the step is 102.5 and the height 4 * 102.5 = 410.
  const float step = h + 0.25f * distanceBetweenButtons;
  float height = step;
  for (int i = 0; i < chapterCount; i += 2) height += step;
  parent->SetSize({parent->Size().x, height});
}

void TrophyPanel::BuildRows(int chapterCount) {
  // The rows of the previous build leave at once: switched off now, destroyed
  // at the end of the frame.
  for (const auto& row : trophyContainers)
    if (row) {
      row->gameObject()->SetActive(false);
      gameObject()->scene()->Destroy(row->gameObject());
    }
  // Both are reset before the loop: FillRow counts on from setterIndex, and back() below must name
  // a row of this build.
  setterIndex = 0;
  trophyContainers.clear();
  if (parent && trophyContainer) {
    GameObject* templ = trophyContainer->gameObject();
    Scene* scene = gameObject()->scene();
    const float h = templ->Size().y;
    // Five chapters give i = 0, 2, 4 and so three rows; the template therefore needs two slots for
    // every chapter to find a place.
    for (int i = 0; i < chapterCount; i += 2) {
      GameObject* copy = scene->Instantiate(*templ, parent.get());
      if (i == 0) {
        copy->SetLocalPosition(templ->LocalPosition());
        copy->rect.localScale = templ->rect.localScale;
        copy->SetSize(templ->Size());
      } else {
        // The previous pass has appended its row, so back() is valid here. With h = 100 and a
        // distance of 10 the rows lie 110 apart.
        GameObject* last = trophyContainers.back()->gameObject();
        copy->SetLocalPosition(last->LocalPosition());
        copy->rect.anchoredPosition = {last->rect.anchoredPosition.x,
                                       last->rect.anchoredPosition.y + h + distanceBetweenButtons};
        copy->SetSize(last->Size());
        copy->rect.localScale = templ->rect.localScale;
      }
      copy->SetActive(true);  // the template is hidden after the first build
      auto* row = copy->GetComponent<TrophyContainer>();
      FillRow(*row, chapterCount);
      trophyContainers.emplace_back(row);
    }
    templ->SetActive(false);
  }
  // Only active slots are collected, which leaves out the rows switched off above although they
  // still exist until the end of the frame.
  trophies.clear();
  for (TrophyComponent* slot : gameObject()->GetComponentsInChildren<TrophyComponent>())
    trophies.emplace_back(slot);
}

void TrophyPanel::FillRow(TrophyContainer& row, int chapterCount) {
  row.SetTrophiesList();
  for (const auto& slot : row.trophies) {
    // With 3 chapters and two slots per row, the second row places chapter 2 and stops here, its
    // last slot still hidden.
    if (setterIndex >= chapterCount) break;
    ChapterSetter* chapter = mainSetter->ChapterAt(setterIndex);
    if (chapter && slot) {
      if (auto* image = slot->GetComponent<Image>()) image->picture = chapter->emptyTrophyImage;
      if (auto* label = slot->gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes))
        label->text = chapter->caseName;
      slot->TrophyIndex = chapter->ChapterIndex;
      slot->gameObject()->SetActive(true);
    }
    // A missing chapter uses up its slot too, so the numbering of the following ones does not
    // shift.
    ++setterIndex;
  }
}

void TrophyPanel::MarkCompletedTrophies() {
  if (!gameProgress || !mainSetter) return;
  for (size_t i = 0; i < trophies.size(); ++i) {
    TrophyComponent* trophy = trophies[i].get();
    if (!trophy) continue;
    for (const auto& entry : gameProgress->chapters) {
      if (trophy->TrophyIndex != entry.index || !entry.chapterComplete) continue;
      ChapterSetter* chapter = mainSetter->ChapterAt(static_cast<int>(i));
      // front() needs at least one badge content entry; without one the slot keeps its empty
      // picture.
      if (!chapter || chapter->chapterBadgeContent.empty()) continue;
      if (auto* image = trophy->GetComponent<Image>())
        image->picture = chapter->chapterBadgeContent.front().winTrophyImage;
    }
  }
}

}  // namespace cp
