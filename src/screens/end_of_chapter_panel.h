// The end-of-chapter screen.
//
// FIXME: the chapter score display when the screen becomes active comes with
// the screens issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Image;
class Text;
class TopBar;

class EndOfChapterPanel : public Component {
 public:
  Ref<Text> infoText;
  Ref<Image> infoImage;
  Ref<TopBar> topBar;
  Ref<Text> scoreText;

  // CheckEndOfChapters of the flow controller.
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
