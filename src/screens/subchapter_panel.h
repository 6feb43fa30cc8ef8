// The subchapter screen: the subchapter buttons of the current chapter, built
// from a template button on every chapter tap, each with its progress slider
// and badge.
#pragma once

#include <vector>

#include "screens/home_panel.h"

namespace cp {

class SubChapterPanel : public HomePanel {
 public:
  // The subchapter buttons of the current chapter.
  std::vector<Ref<Button>> subChapters;

  void OnEnable() override;
  void OnStart() override;
  // Builds the buttons of chapter GameData::ChapterIndex and has the
  // container on `parent` collect them.
  void SetSubChapters();
  // Shows the empty picture of every subchapter button's badge.
  void SetEmptyBadges();
  // Shows or hides every subchapter button's badge.
  void ActivateLeftBadges(bool active);
  // Gives the subchapters the progress record holds as completed their
  // stored scores and their completed look.
  void SetCompletedSubchapters();
  // Moves each subchapter's progress slider to the number of questions the
  // progress record holds for it.
  void SetSubChapterSliderView();

  static void Describe(TypeBuilder& t);

 private:
  void TakeReferences();
  void ClearTopBarSliderSet();

  Ref<SaveGameProgress> saveGameProgress;
};

}  // namespace cp
