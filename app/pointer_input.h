// Pointer and keyboard input, SDL-free: hit-testing against what is on
// screen and delivery as the UI elements' events. Mouse, touch and scripted
// taps all come through here, so a scripted tap is the same event as a real one.
//
// Index:
//   IsTappable, CatchesPointer   what a pointer can reach
//   Hit, HitTest                 the control under a point, front to back
//   Key, PointerInput            press/drag/release, hover, wheel, typing,
//                                keyboard focus and activation
#pragma once

#include <string>
#include <vector>

#include <functional>

#include "keyboard_focus.h"
#include "platform/ui/elements.h"
#include "visual_tree.h"

namespace cp::player {

// An object whose pointer handlers would act now: an active object with an
// enabled handler (a button, input field or slider that is interactable, or
// any other pointer handler).
[[nodiscard]] bool IsTappable(const GameObject& object);
// Whether the pointer stops at this object: a picture or text that is a
// raycast target, or a handler that would act (a non-interactable button
// without a picture lets the pointer through).
[[nodiscard]] bool CatchesPointer(const GameObject& object);

struct Hit {
  // The control that receives the pointer: the nearest object, from the one
  // caught upwards, that has a pointer handler, when it is tappable. Null
  // when nothing is there or the pointer is blocked.
  GameObject* target = nullptr;
  // The front-most object that caught the pointer (a covering picture, say).
  GameObject* caught = nullptr;
  // The scroll view around the caught object, for wheel and drag.
  ScrollView* scroll = nullptr;
};

// Walks `visuals` front to back (the reverse of drawing order).
[[nodiscard]] Hit HitTest(const std::vector<Visual>& visuals, Vec2 canvasPoint);

enum class Key {
  Enter,
  Backspace,
  Escape,
  Tab,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  F2,
  F11,
  TextLarger,   // Ctrl+= (or Ctrl++)
  TextSmaller,  // Ctrl+-
};

// The key of a name as scripts and scene bindings write it ("Tab", "Return",
// "Space", "Left", "F11"; any case); false when there is none.
[[nodiscard]] bool KeyFromName(std::string_view name, Key& key);
[[nodiscard]] const char* KeyName(Key key);

class PointerInput {
 public:
  // A move of this many canvas units with the pointer down turns a press
  // inside a scroll view into a drag of the view (and cancels the click).
  static constexpr float kDragThreshold = 12;
  // Canvas units scrolled by one wheel notch.
  static constexpr float kWheelStep = 80;

  // Each call reads the scene as it is at that moment.
  void Move(Scene& scene, Vec2 canvasPoint);
  void Down(Scene& scene, Vec2 canvasPoint);
  void Up(Scene& scene, Vec2 canvasPoint);
  // Wheel notches (positive y: away from the user, which scrolls up).
  void Wheel(Scene& scene, Vec2 canvasPoint, float dx, float dy);

  // Typing goes to the focused input field, when there is one.
  void TextInput(Scene& scene, const std::string& utf8);
  // A key goes down and comes up. Enter and Space on a focused control press
  // it and click it on release, through the same dispatch as a tap; Tab and
  // Shift+Tab move the focus; the arrows move a focused slider, or the caret
  // of the field being typed into; Escape ends an edit, closes the overlay
  // in front, or runs the scene's binding for it; F11 calls
  // onToggleFullscreen, F2 onReadAloud.
  void KeyDown(Scene& scene, Key key, bool shift = false);
  void KeyUp(Scene& scene, Key key);
  // Both, as one stroke (scripts).
  void KeyPress(Scene& scene, Key key, bool shift = false);

  // Brings the keyboard focus and every button's look up to date with what
  // is on screen; the player calls it before each frame is drawn.
  void Sync(Scene& scene);
  // The control that shows the focus ring now, or null.
  [[nodiscard]] GameObject* focusRing() const {
    return focus_.ringVisible() ? focus_.focused() : nullptr;
  }
  [[nodiscard]] GameObject* focused() const { return focus_.focused(); }
  [[nodiscard]] const std::vector<GameObject*>& focusOrder() const { return focus_.order(); }
  // What was on screen at the last Sync, in drawing order.
  [[nodiscard]] const std::vector<Visual>& visuals() const { return visuals_; }

  std::function<void()> onToggleFullscreen;
  // F2: reads the screen aloud (or stops it).
  std::function<void()> onReadAloud;
  // Escape goes here first; true: it was used (a reading stopped).
  std::function<bool()> onEscape;

  // The focused input field of the scene, or null.
  [[nodiscard]] static InputField* FocusedField(const Scene& scene);

  GameObject* hovered() const { return hovered_.get(); }
  GameObject* pressed() const { return pressed_.get(); }
  bool isDown() const { return down_; }
  Vec2 pointerAt() const { return lastAt_; }

 private:
  Hit HitAt(Scene& scene, Vec2 p);
  void SetHovered(GameObject* target);
  void DragSlider(Vec2 p);
  void Activate(GameObject& control);
  void StepSlider(Slider& slider, int direction);
  void RunKeyBinding(Key key);
  void CloseOverlay(Overlay& overlay);
  void UpdateButtonLooks();

  std::vector<Visual> visuals_;
  // The buttons shown hovered or pressed by the last UpdateButtonLooks.
  std::vector<Ref<Button>> lit_;
  Ref<GameObject> hovered_;
  Ref<GameObject> pressed_;
  Ref<Slider> slider_;
  Ref<ScrollView> scroll_;
  Ref<GameObject> keyPressed_;  // pressed with Enter or Space, clicked on release
  Key keyPressedWith_ = Key::Enter;
  KeyboardFocus focus_;
  Rect sliderRect_;
  Vec2 downAt_, lastAt_;
  bool down_ = false;
  bool dragging_ = false;  // a scroll view is being dragged
  bool clickEligible_ = false;
};

}  // namespace cp::player
