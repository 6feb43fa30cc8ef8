// A speaker control: a tap reads aloud what is on show (as F2 does), or the
// panel it names; a second tap stops it.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class SpeakerButton : public Component {
 public:
  // What is read; the shown case or screen when not set.
  Ref<GameObject> panel;

  // Bound to the control's button.
  void OnClick();

  static void Describe(TypeBuilder& t);
};

}  // namespace cp
