// The end-of-chapter screen.
//
// FIXME: the chapter score display when the screen becomes active comes with
// the screens issue.
#pragma once

#include "screens/end_panel_base.h"

namespace cp {

class EndOfChapterPanel : public EndPanelBase {
 public:
  // CheckEndOfChapters of the flow controller.
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
