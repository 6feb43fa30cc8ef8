// The end-of-subchapter screen.
//
// FIXME: the score and badge display when the screen becomes active comes
// with the screens issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Image;
class Text;
class TopBar;
class GameManager;

class EndOfSubChapterPanel : public Component {
 public:
  Ref<Text> infoText;
  Ref<Image> infoImage;
  Ref<TopBar> topBar;
  Ref<Text> scoreText;

  // CheckEndOfSubChapters of the flow controller.
  void OnClick();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
