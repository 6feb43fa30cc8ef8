// The menus and the forward/back control bar.
//
// FIXME: their behaviour comes with the menus issue.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class MainMenuPanel : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

class SlidingMainMenuPanel : public Component {
 public:
  // Whether the side menu is open.
  static inline bool IsOpened = false;
  static void Describe(TypeBuilder&) {}
};

// The forward/back control bar of the case panels.
class ButtonsPanel : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

}  // namespace cp
