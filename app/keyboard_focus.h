// Keyboard focus, SDL-free: which control the keys act on, and the order in
// which Tab walks the controls on screen.
//
// Index:
//   FocusOrder       the focusable controls on screen, in reading order
//   IsRightToLeft    whether a screen reads right to left (Arabic texts)
//   FrontOverlay     the overlay in front, which keeps the keyboard
//   KeyboardFocus    the focused control, kept on screen frame after frame
#pragma once

#include <vector>

#include "platform/ref.h"
#include "platform/scene.h"
#include "visual_tree.h"

namespace cp::player {

// The controls that a tap would reach now (interactable, shown, not covered
// at their centre), in reading order: rows from top to bottom, and in each
// row left to right, or right to left for a right-to-left screen. Fills
// `out`, cleared first.
void FocusOrder(const std::vector<Visual>& visuals, bool rightToLeft,
                std::vector<GameObject*>& out);

// A screen reads right to left when the texts on it hold more Arabic letters
// than Latin ones.
[[nodiscard]] bool IsRightToLeft(const std::vector<Visual>& visuals);

// The front-most overlay on screen (an active Overlay drawn on the canvas), or null.
[[nodiscard]] Overlay* FrontOverlay(const std::vector<Visual>& visuals);

class KeyboardFocus {
 public:
  // Brings the focus up to date with what is on screen. While an overlay is
  // shown, only its controls take part. When a screen appears, or is shown
  // again for its next case, its main control takes the focus (the control
  // marked MainControl, the first of a marked group in the scene's order, or
  // the screen's first in reading order); of several, the
  // overlay, or else the largest screen, and never a small control of its
  // own, such as the language control in a corner. A focused control that
  // is gone, hidden or no longer interactable loses the focus to the main
  // control of the screen. An overlay that closes gives the focus back to
  // the control that had it before.
  void Sync(const std::vector<Visual>& visuals);
  // Tab and Shift+Tab: the next or previous control, wrapping around. The
  // first Tab after the pointer or a new screen shows the ring where the
  // focus is, without moving it.
  void Move(bool backwards);
  // A control chosen by the pointer takes the focus (without showing the ring).
  void Set(GameObject* control);

  [[nodiscard]] GameObject* focused() const { return focused_.get(); }
  // The controls Tab walks, as of the last Sync.
  [[nodiscard]] const std::vector<GameObject*>& order() const { return order_; }
  // The ring shows once the keyboard is used, and hides at a pointer press.
  [[nodiscard]] bool ringVisible() const { return ringVisible_ && focused_; }
  void ShowRing(bool shown) { ringVisible_ = shown; }

 private:
  std::vector<GameObject*> order_;     // this frame's controls in reading order
  std::vector<GameObject*> previous_;  // last frame's, sorted by address
  std::vector<GameObject*> sorted_;
  // The screens of last frame's controls and how often each had been
  // switched on: a count that grew is a screen shown anew.
  std::vector<std::pair<GameObject*, uint32_t>> screens_;
  Ref<Overlay> overlay_;         // the overlay in front at the last Sync
  Ref<GameObject> beforeOverlay_;  // the focus before it opened
  // The screens behind the overlay when it opened: one not among them when it
  // closes (or shown anew since) was opened from it, and takes the focus.
  std::vector<std::pair<GameObject*, uint32_t>> screensBeforeOverlay_;
  Ref<GameObject> focused_;
  bool ringVisible_ = false;
};

}  // namespace cp::player
