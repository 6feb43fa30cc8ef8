// The top bar of the quiz panels and end screens.
//
// FIXME: the names and the progress slider come with the top bar issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Text;
class Slider;

class TopBar : public Component {
 public:
  Ref<Text> subChapterName;
  Ref<Text> chapterName;
  Ref<Slider> slider;
  // Whether the shared counter has been taken over since the subchapter began.
  static inline bool firstSliderValueSet = false;

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
