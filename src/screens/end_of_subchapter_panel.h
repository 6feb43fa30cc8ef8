// The end-of-subchapter screen.
//
// FIXME: the score and badge display when the screen becomes active comes
// with the screens issue.
#pragma once

#include "screens/end_panel_base.h"

namespace cp {

class EndOfSubChapterPanel : public EndPanelBase {
 public:
  // CheckEndOfSubChapters of the flow controller.
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
