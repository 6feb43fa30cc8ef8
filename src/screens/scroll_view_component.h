// The home screen's scroll view between the chapter list and the subchapter list.
//
// FIXME: the slides and the destruction of the subchapter buttons come with
// the screens issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Button;
class ScrollView;
class SubChapterPanel;

class ScrollViewComponent : public Component {
 public:
  float startMaxValue = 0;
  float decreaseValue = 0.01f;
  float speed = 0;
  Ref<ScrollView> scroll;
  Ref<Button> moveScrollViewButton;  // the back control
  Ref<GameObject> chaptersPanels;
  Ref<SubChapterPanel> subChapterPanel;

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
