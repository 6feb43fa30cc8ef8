// The end-of-chapter screen and its control (back to the chapter list).
#pragma once

#include "screens/end_panel_base.h"

namespace cp {

class EndOfChapterPanel : public EndPanelBase {
 public:
  // Hides the top bar's subchapter name and shows the chapter's total score.
  void OnEnable() override;
  // CheckEndOfChapters of the flow controller.
  void OnClick();
  static void Describe(TypeBuilder& t);
};

class EndOfChapterButton : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<EndOfChapterPanel> panel;
};

}  // namespace cp
