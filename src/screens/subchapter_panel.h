// The subchapter screen: the subchapter buttons of the current chapter.
//
// FIXME: building the buttons, the badges and the container come with the
// screens issue.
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
  // Moves each subchapter's progress slider to the number of questions the
  // progress record holds for it.
  void SetSubChapterSliderView();

  static void Describe(TypeBuilder& t);

 private:
  Ref<SaveGameProgress> saveGameProgress;
};

}  // namespace cp
