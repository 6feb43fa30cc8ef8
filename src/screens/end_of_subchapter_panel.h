// The end-of-subchapter screen and its two controls (next subchapter, home).
#pragma once

#include "screens/end_panel_base.h"

namespace cp {

class EndOfSubChapterPanel : public EndPanelBase {
 public:
  // Shows the subchapter's played score; the badge picture only outside the
  // first chapter.
  void OnEnable() override;
  // CheckEndOfSubChapters of the flow controller.
  void OnClick();
  static void Describe(TypeBuilder& t);
};

class EndOfSubChapterButton : public Component {
 public:
  // Straight on to the next subchapter when there is one.
  void OnClickForward();
  // Back to the home screen.
  void OnClickEnableHomePanel();
  static void Describe(TypeBuilder& t);

 private:
  EndOfSubChapterPanel* Panel();
  Ref<EndOfSubChapterPanel> panel;
};

}  // namespace cp
