// What the end-of-subchapter and end-of-chapter screens share: the same
// fields, in the same order.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Image;
class Text;
class TopBar;

class EndPanelBase : public Component {
 public:
  Ref<Text> infoText;
  Ref<Image> infoImage;
  Ref<TopBar> topBar;
  Ref<Text> scoreText;

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
