// State of the UI elements (no drawing here: the player draws them).
//
// Index:
//   PointerHandler     notifications a component receives from pointer input
//   Canvas             the root of what is drawn: UI elements show only beneath one
//   TextAlign, TextVAlign  where a text sits in its rectangle
//   Text, RichText     UI text and rich text (bold, italic, colour, size tags)
//   Text3D             3D text
//   Image              picture with tint colour
//   ColorBlock         a control's tints: normal, highlighted, pressed, disabled
//   Button             tappable flag, click bindings, colour transitions
//   InputField         text, placeholder, focus, caret, typing
//   Slider             min/max/value, whole numbers, handle, pointer release
//   ScrollView         horizontal position of its content
//   HorizontalLayoutGroup  lays its active children out left to right
//   PointerEvents      scene-bound pointer enter/exit/click calls
//   KeyBinding         a scene-bound call for a key (Escape)
//   MainControl        where a screen's keyboard focus starts
//   Overlay            a panel in front of a screen that keeps the keyboard
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

// Implemented by components that react to the pointer on their own object.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerEnter() {}
  virtual void OnPointerExit() {}
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}
  virtual void OnPointerClick() {}
};

// Marks the root of a drawn user interface. Objects outside every canvas (the
// content trees of the course, for example) hold data only and are never drawn
// or tapped.
class Canvas : public Component {
 public:
  static void Describe(TypeBuilder&) {}
  // The subtree question "a canvas here or beneath" (GameObject::SubtreeHas),
  // for the walks that look only at what is drawn.
  static const int kInSubtree;
};

// Horizontal and vertical placement of a text's lines in its rectangle; scene
// files write the names of the tables.
enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

constexpr auto EnumNames(TextAlign) {
  return std::to_array<EnumName<TextAlign>>(
      {{TextAlign::Left, "left"}, {TextAlign::Center, "center"}, {TextAlign::Right, "right"}});
}
constexpr auto EnumNames(TextVAlign) {
  return std::to_array<EnumName<TextVAlign>>(
      {{TextVAlign::Top, "top"}, {TextVAlign::Middle, "middle"}, {TextVAlign::Bottom, "bottom"}});
}

// Where a picture catches the pointer: its whole rectangle, or the ellipse
// that fills it (a round control).
enum class HitShape { Rect, Ellipse };
constexpr auto EnumNames(HitShape) {
  return std::to_array<EnumName<HitShape>>(
      {{HitShape::Rect, "rect"}, {HitShape::Ellipse, "ellipse"}});
}

// The alignment a text is drawn with: on a mirrored object left and right
// swap, so that a text set at its start side stays there.
[[nodiscard]] TextAlign ShownAlignment(TextAlign align, bool mirrored);

// A text that cannot fit its box is drawn smaller, down to this share of its
// size; what still does not fit is cut with an ellipsis (the player), and the
// course checker says which.
inline constexpr float kSmallestTextScale = 0.7f;
// At a text size above 100 % a text's box grows to hold it, up to this many
// times its authored width or height (the player; the course checker warns
// about a text that needs more).
inline constexpr float kMostTextBoxGrowth = 2.0f;

class Text : public Component {
 public:
  std::string text;
  Font font;
  int size = 32;
  Color color{0.1f, 0.1f, 0.1f, 1};
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool wrap = true;
  bool bold = false;
  bool italic = false;
  bool richText = false;  // interpret <b>, <i>, <color=#..>, <size=..> tags
  bool raycastTarget = false;
  // The box its lines are laid out in, canvas units, where it is narrower or
  // lower than the rectangle (a course's text box for the texts a panel
  // shows); [0, 0]: the rectangle. The block is aligned in the rectangle.
  Vec2 textBox{0, 0};

  static void Describe(TypeBuilder& t);
};

class RichText : public Text {
 public:
  RichText() { richText = true; }
  static void Describe(TypeBuilder& t);
};

class Text3D : public Component {
 public:
  std::string text;
  float size = 1;
  Color color;
  static void Describe(TypeBuilder& t);
};

class Image : public Component {
 public:
  Picture picture;
  Color color;
  bool preserveAspect = false;
  bool raycastTarget = true;
  HitShape hitShape = HitShape::Rect;
  // A directional icon (back, next, an arrow, a chevron, a bubble's tail):
  // drawn flipped where its object shows mirrored. Other pictures
  // (illustrations, characters, logos) are never flipped.
  bool directional = false;
  static void Describe(TypeBuilder& t);
};

// The tints of a control's states. The tint multiplies the picture's own
// colour, so a colour that the game sets (a marked answer) still shows.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.92f, 0.92f, 0.92f, 1};  // under the pointer, or focused
  Color pressedColor{0.74f, 0.74f, 0.74f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.7f};
  float fadeDuration = 0.1f;  // seconds from one tint to the next
  static void Describe(TypeBuilder& t);
};

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  EventList onClick;
  ColorBlock colors;
  // The picture that takes the tints; the Image on the button's own object
  // when not set.
  Ref<Image> targetGraphic;

  // A click: the scene bindings, then the listeners added in code.
  void Click();
  void OnPointerClick() override { Click(); }
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }

  // The input layer says what the pointer and keyboard do to the control;
  // a non-interactable control is always disabled.
  void SetInputState(bool highlighted, bool pressed);
  [[nodiscard]] SelectionState State() const;
  // The tint of the moment, fading towards the state's colour.
  [[nodiscard]] Color TransitionTint() const { return tint_; }
  [[nodiscard]] bool Fading() const { return fadeLeft_ > 0; }
  // The picture that takes the tint (targetGraphic, or the object's own Image).
  [[nodiscard]] Image* TintedImage() const;
  void OnEnable() override;
  void OnUpdate() override;
  static void Describe(TypeBuilder& t);

 private:
  void StartFade();
  std::vector<std::function<void()>> listeners_;
  bool highlighted_ = false;
  bool pressed_ = false;
  SelectionState shown_ = SelectionState::Normal;
  Color tint_{1, 1, 1, 1};
  Color fadeFrom_{1, 1, 1, 1};
  float fadeLeft_ = 0;
};

class InputField : public Component, public PointerHandler {
 public:
  std::string text;
  Ref<Text> textComponent;  // shows the typed text
  Ref<Text> placeholder;    // shown while the text is empty
  int characterLimit = 0;   // 0: no limit (counted in code points)
  bool interactable = true;
  EventList onValueChanged;
  EventList onEndEdit;

  void SetText(const std::string& value);
  bool IsFocused() const { return focused_; }
  // Where typing goes, in code points from the start (0..length); a focus
  // puts it at the end.
  [[nodiscard]] size_t CaretPosition() const { return caret_; }
  void MoveCaret(int codePoints);
  void MoveCaretToStart() { caret_ = 0; }
  void MoveCaretToEnd();
  void Focus();
  void Unfocus();
  // Typing into the focused field.
  void InsertText(const std::string& utf8);
  void Backspace();
  void Submit();  // enter: ends the edit
  void OnPointerClick() override { Focus(); }
  void OnDisable() override { focused_ = false; }
  static void Describe(TypeBuilder& t);

 private:
  void Changed();
  bool focused_ = false;
  size_t caret_ = 0;
};

class Slider : public Component, public PointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  bool interactable = true;
  Ref<GameObject> handleRect;
  Ref<GameObject> fillRect;
  EventList onValueChanged;
  EventList onPointerUp;  // the release notification

  // Clamps to [min, max] (rounded with whole numbers) and notifies on change.
  void SetValue(float v);
  // Value without notification.
  void SetValueWithoutNotify(float v);
  float NormalizedValue() const;
  // Pointer release on the slider.
  void Release();
  void OnPointerUp() override { Release(); }
  void AddReleaseListener(std::function<void()> l) { releaseListeners_.push_back(std::move(l)); }
  void AddValueListener(std::function<void(float)> l) { valueListeners_.push_back(std::move(l)); }
  static void Describe(TypeBuilder& t);

 private:
  float Clamp(float v) const;
  std::vector<std::function<void()>> releaseListeners_;
  std::vector<std::function<void(float)>> valueListeners_;
};

class ScrollView : public Component {
 public:
  Ref<GameObject> content;
  bool horizontal = true;
  bool vertical = false;
  float horizontalNormalizedPosition = 0;  // 0: left edge of the content, 1: right edge
  float verticalNormalizedPosition = 1;

  void SetHorizontalPosition(float p);
  // Scrolls by a distance in canvas units (wheel, drag).
  void ScrollBy(float dx, float dy);
  void OnUpdate() override { ApplyToContent(); }
  void ApplyToContent();
  static void Describe(TypeBuilder& t);
};

class HorizontalLayoutGroup : public Component {
 public:
  float spacing = 0;
  float paddingLeft = 0;
  std::string childAlignment = "left";  // left, center: where the row sits across the group
  // Places the active children left to right, centred vertically: from the
  // left edge, or with the row centred in the group.
  void Layout();
  void OnEnable() override { Layout(); }
  void OnUpdate() override { Layout(); }
  static void Describe(TypeBuilder& t);
};

class PointerEvents : public Component, public PointerHandler {
 public:
  EventList onPointerEnter;
  EventList onPointerExit;
  EventList onPointerClick;
  void OnPointerEnter() override { onPointerEnter.Invoke(); }
  void OnPointerExit() override { onPointerExit.Invoke(); }
  void OnPointerClick() override { onPointerClick.Invoke(); }
  static void Describe(TypeBuilder& t);
};

// A call bound to a key in the scene. The key is named as the player names it
// ("Escape"); when the key is pressed and no input field takes it, the binding
// of the front-most object on screen runs.
class KeyBinding : public Component {
 public:
  std::string key = "Escape";
  EventList onPress;
  static void Describe(TypeBuilder& t);
};

// Marks the control that takes the keyboard focus when its screen appears:
// the first answer, Next or Continue, rather than the first control in
// reading order (a back arrow, a menu). On a group, such as a list built at
// run time or a row of answers, the group's first control in the scene's
// order is meant: the authored first answer, whichever way the screen reads.
class MainControl : public Component {
 public:
  static void Describe(TypeBuilder&) {}
};

// A panel shown in front of a screen: a menu, an explanation, a notice.
// While it is on screen the keyboard stays with it: Tab walks only its
// controls, and Escape closes it, by clicking `close`, or by switching the
// panel off when `close` is not set. The focus then returns to the control
// that had it before the overlay opened.
class Overlay : public Component {
 public:
  Ref<Button> close;
  static void Describe(TypeBuilder& t);
};

// Runs `call` on each PointerHandler of the object (the click dispatch that
// real and scripted taps share).
void NotifyPointer(GameObject& object, void (PointerHandler::*call)());

}  // namespace cp
