/*
 * Holds the behaviour of the UI controls and the descriptions that bind their fields and methods
 * to names. Setters bring a value into range, store it, then invoke the scene bindings, followed
 * in Button and Slider by the listeners added in code. Button works out its tint frame by frame
 * from the input flags last given to it. ScrollView and HorizontalLayoutGroup write straight into
 * the rects of other objects, so positions set there by hand are overwritten at the next update.
 * NotifyPointer carries pointer calls to the handlers on an object.
 */
#include "platform/ui/elements.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/ui/accessibility.h"
#include "platform/text/utf8.h"

namespace cp {

void Text::Describe(TypeBuilder& t) {
  t.Field("text", &Text::text);
  t.Field("font", &Text::font);
  t.Field("size", &Text::size);
  t.Field("color", &Text::color);
  t.Field("align", &Text::align);
  t.Field("valign", &Text::valign);
  t.Field("wrap", &Text::wrap);
  t.Field("bold", &Text::bold);
  t.Field("italic", &Text::italic);
  t.Field("richText", &Text::richText);
  t.Field("raycastTarget", &Text::raycastTarget);
  t.Field("textBox", &Text::textBox);
}

// Adds no fields of its own: the type differs from Text only in that its constructor turns
// richText on.
void RichText::Describe(TypeBuilder& t) {
  t.Base<Text>();
}

void Text3D::Describe(TypeBuilder& t) {
  t.Field("text", &Text3D::text);
  t.Field("size", &Text3D::size);
  t.Field("color", &Text3D::color);
}

void Image::Describe(TypeBuilder& t) {
  t.Field("picture", &Image::picture);
  t.Field("color", &Image::color);
  t.Field("preserveAspect", &Image::preserveAspect);
  t.Field("raycastTarget", &Image::raycastTarget);
  t.Field("hitShape", &Image::hitShape);
  t.Field("directional", &Image::directional);
}

TextAlign ShownAlignment(TextAlign align, bool mirrored) {
  if (!mirrored || align == TextAlign::Center) return align;
  return align == TextAlign::Left ? TextAlign::Right : TextAlign::Left;
}

void ColorBlock::Describe(TypeBuilder& t) {
  t.Field("normalColor", &ColorBlock::normalColor);
  t.Field("highlightedColor", &ColorBlock::highlightedColor);
  t.Field("pressedColor", &ColorBlock::pressedColor);
  t.Field("disabledColor", &ColorBlock::disabledColor);
  t.Field("fadeDuration", &ColorBlock::fadeDuration);
}

void Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return;
  onClick.Invoke();
  // Iterates over a copy, because a listener may add or clear listeners while it runs. Such a
  // change counts from the next click; the rest of this round still runs.
  auto listeners = listeners_;
  for (auto& l : listeners) l();
}

namespace {
const Color& StateColor(const ColorBlock& c, SelectionState s) {
  switch (s) {
    case SelectionState::Highlighted:
      return c.highlightedColor;
    case SelectionState::Pressed:
      return c.pressedColor;
    case SelectionState::Disabled:
      return c.disabledColor;
    case SelectionState::Normal:
      break;
  }
  return c.normalColor;
}

Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
}  // namespace

// The order of the tests is the precedence: disabled beats pressed, and pressed beats highlighted,
// so a held button under the pointer shows as pressed.
SelectionState Button::State() const {
  if (!interactable) return SelectionState::Disabled;
  if (pressed_) return SelectionState::Pressed;
  if (highlighted_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

// Null when no target is set and the object has no Image, or when there is no object; callers must
// check.
Image* Button::TintedImage() const {
  if (Image* target = targetGraphic.get()) return target;
  return gameObject() ? gameObject()->GetComponent<Image>() : nullptr;
}

void Button::SetInputState(bool highlighted, bool pressed) {
  highlighted_ = highlighted;
  pressed_ = pressed;
}

// Starts from the tint of the moment, not from the old state's colour, so a state change in
// mid-fade does not jump. With no duration the new colour applies at once.
void Button::StartFade() {
  fadeFrom_ = tint_;
  fadeLeft_ = colors.fadeDuration;
  if (fadeLeft_ <= 0) tint_ = StateColor(colors, shown_);
}

void Button::OnEnable() {
  // A control that appears shows its state at once, without a fade.
  shown_ = State();
  tint_ = StateColor(colors, shown_);
  fadeLeft_ = 0;
}

void Button::OnUpdate() {
  SelectionState now = State();
  if (now != shown_) {
    shown_ = now;
    StartFade();
  }
  // At rest the colour is still read anew each frame, so an edit to `colors` shows without a state
  // change.
  if (fadeLeft_ <= 0) {
    tint_ = StateColor(colors, shown_);
    return;
  }
  // With reduced motion the remaining time drops to 0, which makes t 1 and lands on the state's
  // colour in this same frame.
  fadeLeft_ = Accessibility().reducedMotion ? 0 : fadeLeft_ - Engine::Get().clock().DeltaTime();
  // The share of the fade already done: with a duration of 0.1 and 0.075 left, t is 0.25. A
  // duration set to 0 in mid-fade gives 1 instead of a division by zero, and the clamp below
  // covers one that was shortened.
  float t = colors.fadeDuration > 0 ? 1 - std::max(0.0f, fadeLeft_) / colors.fadeDuration : 1;
  tint_ = Mix(fadeFrom_, StateColor(colors, shown_), std::clamp(t, 0.0f, 1.0f));
}

void Button::Describe(TypeBuilder& t) {
  t.Field("interactable", &Button::interactable);
  t.Field("onClick", &Button::onClick);
  t.Field("colors", &Button::colors);
  t.Field("targetGraphic", &Button::targetGraphic);
  t.Method("Click", &Button::Click);
}

// An equal text returns early, so onValueChanged runs only on a real change. The caret is pulled
// back if the new text is shorter than its position.
void InputField::SetText(const std::string& value) {
  if (text == value) return;
  text = value;
  caret_ = std::min(caret_, CountCodePoints(text));
  Changed();
}

void InputField::Changed() {
  if (textComponent) textComponent->text = text;
  if (placeholder) placeholder->gameObject()->SetActive(text.empty());
  onValueChanged.Invoke();
}

void InputField::Focus() {
  if (!interactable) return;
  focused_ = true;
  MoveCaretToEnd();
}

void InputField::MoveCaretToEnd() {
  caret_ = CountCodePoints(text);
}

void InputField::MoveCaret(int codePoints) {
  long next = static_cast<long>(caret_) + codePoints;
  caret_ = static_cast<size_t>(std::clamp(next, 0L, static_cast<long>(CountCodePoints(text))));
}

// Drops the focus without invoking onEndEdit; only Submit does that.
void InputField::Unfocus() {
  focused_ = false;
}

void InputField::InsertText(const std::string& utf8) {
  if (!focused_) return;
  // `text` is a public field and may have been shortened without SetText, so the caret is brought
  // into range before it is used as an offset.
  caret_ = std::min(caret_, CountCodePoints(text));
  std::string next = text;
  next.insert(CodePointOffset(text, caret_), utf8);
  // An insertion that would pass the limit is refused whole, not cut: with a limit of 5 and 4 code
  // points present, pasting 2 changes nothing.
  if (characterLimit > 0 && static_cast<int>(CountCodePoints(next)) > characterLimit) return;
  // The caret counts code points, not bytes, and moves before SetText so that the change bindings
  // already see its new place.
  caret_ += CountCodePoints(utf8);
  SetText(next);
}

void InputField::Backspace() {
  caret_ = std::min(caret_, CountCodePoints(text));
  if (!focused_ || caret_ == 0) return;
  // Both byte offsets come from code point positions, so a multi-byte character goes as a whole.
  // In "héllo" with the caret at 2, bytes 1 and 2 are removed.
  size_t end = CodePointOffset(text, caret_);
  size_t start = CodePointOffset(text, caret_ - 1);
  --caret_;
  SetText(text.substr(0, start) + text.substr(end));
}

void InputField::Submit() {
  if (!focused_) return;
  // The focus goes first, so the bindings find the field unfocused and a second Submit does
  // nothing.
  focused_ = false;
  onEndEdit.Invoke();
}

void InputField::Describe(TypeBuilder& t) {
  t.Field("text", &InputField::text);
  t.Field("textComponent", &InputField::textComponent);
  t.Field("placeholder", &InputField::placeholder);
  t.Field("characterLimit", &InputField::characterLimit);
  t.Field("interactable", &InputField::interactable);
  t.Field("onValueChanged", &InputField::onValueChanged);
  t.Field("onEndEdit", &InputField::onEndEdit);
  t.Method("SetText", &InputField::SetText);
}

float Slider::Clamp(float v) const {
  // Sorted because std::clamp needs its lower bound first, while a slider may have minValue above
  // maxValue.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValueWithoutNotify(float v) {
  value = Clamp(v);
}

void Slider::SetValue(float v) {
  float next = Clamp(v);
  // Compares the value after clamping: on a 0 to 10 slider that stands at 10, setting 12 notifies
  // nobody.
  if (next == value) return;
  value = next;
  onValueChanged.Invoke();
  auto listeners = valueListeners_;
  // `value` is read afresh for each call, so if a listener sets the slider again, those after it
  // receive the newer value.
  for (auto& l : listeners) l(value);
}

// Also works for a reversed range: from 10 to 0, a value of 2.5 gives 0.75. An empty range gives 0
// rather than a division by zero.
float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0;
  return (value - minValue) / (maxValue - minValue);
}

void Slider::Release() {
  if (!interactable) return;
  onPointerUp.Invoke();
  auto listeners = releaseListeners_;
  for (auto& l : listeners) l();
}

void Slider::Describe(TypeBuilder& t) {
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("value", &Slider::value);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  t.Field("interactable", &Slider::interactable);
  t.Field("handleRect", &Slider::handleRect);
  t.Field("fillRect", &Slider::fillRect);
  t.Field("onValueChanged", &Slider::onValueChanged);
  t.Field("onPointerUp", &Slider::onPointerUp);
  t.Method("SetValue", &Slider::SetValue);
}

void ScrollView::SetHorizontalPosition(float p) {
  horizontalNormalizedPosition = std::clamp(p, 0.0f, 1.0f);
  ApplyToContent();
}

// Turns a distance into a share of the part that does not fit: with content 400 wider than the
// view, dx = 100 adds 0.25. An axis that is off or fits entirely is skipped, which also keeps the
// divisor above zero. Vertically 1 is the top, hence the minus for dy.
void ScrollView::ScrollBy(float dx, float dy) {
  GameObject* c = content.get();
  if (!c) return;
  float overflowX = c->Size().x - gameObject()->Size().x;
  float overflowY = c->Size().y - gameObject()->Size().y;
  if (horizontal && overflowX > 0)
    horizontalNormalizedPosition =
        std::clamp(horizontalNormalizedPosition + dx / overflowX, 0.f, 1.f);
  if (vertical && overflowY > 0)
    verticalNormalizedPosition = std::clamp(verticalNormalizedPosition - dy / overflowY, 0.f, 1.f);
  ApplyToContent();
}

void ScrollView::ApplyToContent() {
  GameObject* c = content.get();
  if (!c) return;
  // The content is anchored at the view's top-left; scrolling moves it left/up.
  c->rect.anchorMin = c->rect.anchorMax = {0, 0};
  c->rect.pivot = {0, 0};
  float overflowX = std::max(0.0f, c->Size().x - gameObject()->Size().x);
  float overflowY = std::max(0.0f, c->Size().y - gameObject()->Size().y);
  // With an overflow of 400, a horizontal position of 0.25 puts the content at x = -100. A
  // vertical position of 1 gives 0, the top, and 0 gives the full overflow upwards.
  c->rect.anchoredPosition = {horizontal ? -overflowX * horizontalNormalizedPosition : 0,
                              vertical ? -overflowY * (1 - verticalNormalizedPosition) : 0};
}

void ScrollView::Describe(TypeBuilder& t) {
  t.Field("content", &ScrollView::content);
  t.Field("horizontal", &ScrollView::horizontal);
  t.Field("vertical", &ScrollView::vertical);
  t.Field("horizontalNormalizedPosition", &ScrollView::horizontalNormalizedPosition);
  t.Field("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition);
  t.Method("SetHorizontalPosition", &ScrollView::SetHorizontalPosition);
}

void HorizontalLayoutGroup::Layout() {
  float x = paddingLeft;
  if (childAlignment == "center") {
    float row = 0;
    int shown = 0;
    for (auto& child : gameObject()->children())
      if (child->activeSelf()) {
        row += child->Size().x * child->rect.localScale.x;
        ++shown;
      }
    if (shown > 1) row += spacing * static_cast<float>(shown - 1);
    // Centres the row in the width right of the padding: width 300, padding 20 and a row of 110
    // give x = 20 + 85 = 105. A row wider than that space starts left of the padding.
    x += (gameObject()->Size().x - paddingLeft - row) / 2;
  }
  for (auto& child : gameObject()->children()) {
    if (!child->activeSelf()) continue;
    RectTransform& r = child->rect;
    Vec2 size = child->Size();
    r.anchorMin = r.anchorMax = {0, 0.5f};
    // anchoredPosition places the pivot, not the left edge, so the pivot's share of the scaled
    // width is added: a child 100 wide with pivot 0.5 at x = 0 gets 50.
    r.anchoredPosition = {x + r.pivot.x * size.x * r.localScale.x,
                          (r.pivot.y - 0.5f) * size.y * r.localScale.y};
    x += size.x * r.localScale.x + spacing;
  }
}

void HorizontalLayoutGroup::Describe(TypeBuilder& t) {
  t.Field("spacing", &HorizontalLayoutGroup::spacing);
  t.Field("paddingLeft", &HorizontalLayoutGroup::paddingLeft);
  t.Field("childAlignment", &HorizontalLayoutGroup::childAlignment);
}

void PointerEvents::Describe(TypeBuilder& t) {
  t.Field("onPointerEnter", &PointerEvents::onPointerEnter);
  t.Field("onPointerExit", &PointerEvents::onPointerExit);
  t.Field("onPointerClick", &PointerEvents::onPointerClick);
}

void NotifyPointer(GameObject& object, void (PointerHandler::*call)()) {
  // Handlers may change the object's components; collect them first.
  std::vector<Ref<Component>> targets;
  for (auto& c : object.components())
    if (dynamic_cast<PointerHandler*>(c.get()) && c->IsActiveAndEnabled())
      targets.emplace_back(c.get());
  // Checked again before each call, since an earlier handler may have removed or disabled a later
  // one.
  for (auto& ref : targets)
    if (Component* c = ref.get(); c && c->IsActiveAndEnabled())
      (dynamic_cast<PointerHandler*>(c)->*call)();
}

// Added before any scene is loaded, so that a loaded scene knows the answers
// before its first frame.
const int Canvas::kInSubtree = GameObject::AddSubtreeQuestion(IsComponentOf<Canvas>);

}  // namespace cp

namespace cp {

void Overlay::Describe(TypeBuilder& t) {
  t.Field("close", &Overlay::close);
}

void KeyBinding::Describe(TypeBuilder& t) {
  t.Field("key", &KeyBinding::key);
  t.Field("onPress", &KeyBinding::onPress);
}

}  // namespace cp
