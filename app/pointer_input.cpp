#include "pointer_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/ui/accessibility.h"

namespace cp::player {

namespace {

// Added before any scene is loaded, so that a loaded scene knows the answers
// before its first frame.
const int kField = GameObject::AddSubtreeQuestion(IsComponentOf<InputField>);

// Calls fn(field) for each active input field, in hierarchy order; subtrees
// without any (a course's content tree) are not walked. fn returns false to stop.
template <class Fn>
bool ForEachField(const GameObject& o, Fn&& fn) {
  if (!o.activeSelf() || !o.SubtreeHas(kField)) return true;
  for (auto& c : o.components())
    if (auto* f = dynamic_cast<InputField*>(c.get()); f && !fn(f)) return false;
  for (auto& child : o.children())
    if (!ForEachField(*child, fn)) return false;
  return true;
}

bool HasHandler(const GameObject& o) {
  for (auto& c : o.components())
    if (dynamic_cast<PointerHandler*>(c.get()) && c->IsActiveAndEnabled()) return true;
  return false;
}

// Whether this one handler would act on a pointer now.
bool HandlerLive(const Component& c) {
  if (!c.IsActiveAndEnabled() || !dynamic_cast<const PointerHandler*>(&c)) return false;
  if (auto* b = dynamic_cast<const Button*>(&c)) return b->interactable;
  if (auto* f = dynamic_cast<const InputField*>(&c)) return f->interactable;
  if (auto* s = dynamic_cast<const Slider*>(&c)) return s->interactable;
  return true;
}

}  // namespace

bool IsTappable(const GameObject& object) {
  if (!object.activeInHierarchy()) return false;
  for (auto& c : object.components())
    if (HandlerLive(*c)) return true;
  return false;
}

bool CatchesPointer(const GameObject& object) {
  for (auto& c : object.components()) {
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->raycastTarget)
      return true;
    if (auto* text = dynamic_cast<const Text*>(c.get()); text && text->raycastTarget) return true;
    // A control that would not act lets the pointer through unless its
    // picture catches it.
    if (HandlerLive(*c)) return true;
  }
  return false;
}

namespace {
// A picture marked as round catches the pointer only inside the ellipse that
// fills its rectangle.
bool InsideShape(const Visual& v, Vec2 p) {
  auto* image = v.object->GetComponent<Image>();
  if (!image || image->hitShape != HitShape::Ellipse || v.rect.w <= 0 || v.rect.h <= 0) return true;
  float dx = (p.x - (v.rect.x + v.rect.w / 2)) / (v.rect.w / 2);
  float dy = (p.y - (v.rect.y + v.rect.h / 2)) / (v.rect.h / 2);
  return dx * dx + dy * dy <= 1;
}
}  // namespace

Hit HitTest(const std::vector<Visual>& visuals, Vec2 p) {
  Hit hit;
  for (auto it = visuals.rbegin(); it != visuals.rend(); ++it) {
    if (!it->rect.Contains(p) || !it->clip.Contains(p)) continue;
    if (!CatchesPointer(*it->object) || !InsideShape(*it, p)) continue;
    hit.caught = it->object;
    break;
  }
  if (!hit.caught) return hit;
  // The pointer goes to the nearest handler upwards, as a tap on a button's
  // label is a tap on the button.
  for (GameObject* o = hit.caught; o; o = o->parent()) {
    if (HasHandler(*o)) {
      if (IsTappable(*o)) hit.target = o;
      break;
    }
  }
  for (GameObject* o = hit.caught; o; o = o->parent()) {
    if (auto* s = o->GetComponent<ScrollView>(); s && s->IsActiveAndEnabled()) {
      hit.scroll = s;
      break;
    }
  }
  return hit;
}

namespace {
bool Mirrored(const ScrollView& view) {
  return view.gameObject() && view.gameObject()->IsMirrored();
}
}  // namespace

Hit PointerInput::HitAt(Scene& scene, Vec2 p) {
  CollectVisuals(scene, visuals_);
  return HitTest(visuals_, p);
}

void PointerInput::SetHovered(GameObject* target) {
  if (hovered_.get() == target) return;
  Ref<GameObject> previous = hovered_;
  hovered_ = target;
  if (GameObject* old = previous.get()) NotifyPointer(*old, &PointerHandler::OnPointerExit);
  if (target && hovered_.get() == target) NotifyPointer(*target, &PointerHandler::OnPointerEnter);
}

void PointerInput::DragSlider(Vec2 p) {
  Slider* s = slider_.get();
  if (!s || sliderRect_.w <= 0) return;
  float t = std::clamp((p.x - sliderRect_.x) / sliderRect_.w, 0.0f, 1.0f);
  if (s->gameObject() && s->gameObject()->IsMirrored()) t = 1 - t;  // grows from the right
  s->SetValue(s->minValue + t * (s->maxValue - s->minValue));
}

void PointerInput::Move(Scene& scene, Vec2 p) {
  Hit hit = HitAt(scene, p);
  SetHovered(hit.target);
  UpdateButtonLooks();
  if (!down_) return;
  Vec2 delta = p - lastAt_;
  lastAt_ = p;
  if (slider_) {
    DragSlider(p);
    return;
  }
  if (ScrollView* view = scroll_.get()) {
    Vec2 moved = p - downAt_;
    if (!dragging_ && std::hypot(moved.x, moved.y) >= kDragThreshold) {
      dragging_ = true;
      clickEligible_ = false;
      delta = moved;
    }
    // Dragging the content left shows what is to its right (to its left on
    // a mirrored view, whose content starts at the right).
    if (dragging_) view->ScrollBy(Mirrored(*view) ? delta.x : -delta.x, -delta.y);
  }
}

void PointerInput::Down(Scene& scene, Vec2 p) {
  Hit hit = HitAt(scene, p);
  SetHovered(hit.target);
  down_ = true;
  dragging_ = false;
  downAt_ = lastAt_ = p;
  pressed_ = hit.target;
  scroll_ = hit.scroll;
  // The pointer takes over from the keyboard: no ring, and the focus goes to
  // what was pressed.
  focus_.ShowRing(false);
  focus_.Set(hit.target);
  slider_ = nullptr;
  clickEligible_ = hit.target != nullptr;
  // A press anywhere else ends the edit of the focused field.
  for (auto& root : scene.roots())
    ForEachField(*root, [&](InputField* f) {
      if (f->IsFocused() && f->gameObject() != hit.target) f->Unfocus();
      return true;
    });
  UpdateButtonLooks();
  GameObject* target = pressed_.get();
  if (!target) return;
  NotifyPointer(*target, &PointerHandler::OnPointerDown);
  if (auto* s = target->GetComponent<Slider>(); s && s->interactable && pressed_) {
    slider_ = s;
    const Visual* v = FindVisual(visuals_, target);
    sliderRect_ = v ? v->rect : target->WorldRect();
    DragSlider(p);
  }
}

void PointerInput::Up(Scene& scene, Vec2 p) {
  if (!down_) return;
  down_ = false;
  Ref<GameObject> pressed = pressed_;
  bool eligible = clickEligible_;
  pressed_ = nullptr;
  slider_ = nullptr;
  scroll_ = nullptr;
  dragging_ = false;
  clickEligible_ = false;
  if (GameObject* target = pressed.get()) NotifyPointer(*target, &PointerHandler::OnPointerUp);
  Hit hit = HitAt(scene, p);
  // A click is a release inside the control that was pressed.
  if (GameObject* target = pressed.get(); target && eligible && hit.target == target)
    NotifyPointer(*target, &PointerHandler::OnPointerClick);
  SetHovered(HitAt(scene, p).target);
  UpdateButtonLooks();
}

void PointerInput::Wheel(Scene& scene, Vec2 p, float dx, float dy) {
  Hit hit = HitAt(scene, p);
  ScrollView* view = hit.scroll;
  if (!view) return;
  float step = kWheelStep;
  // A view that only scrolls sideways takes the ordinary wheel as sideways.
  const float sideways = Mirrored(*view) ? -1.0f : 1.0f;
  if (view->horizontal && !view->vertical && dx == 0) {
    view->ScrollBy(-dy * step * sideways, 0);
    return;
  }
  view->ScrollBy(dx * step * sideways, -dy * step);
}

InputField* PointerInput::FocusedField(const Scene& scene) {
  InputField* focused = nullptr;
  for (auto& root : scene.roots())
    if (!ForEachField(*root, [&](InputField* f) {
          if (f->IsFocused()) focused = f;
          return focused == nullptr;
        }))
      break;
  return focused;
}

void PointerInput::TextInput(Scene& scene, const std::string& utf8) {
  if (InputField* f = FocusedField(scene)) f->InsertText(utf8);
}

// ---------------------------------------------------------------------------
// Keyboard.

namespace {

struct NamedKey {
  const char* name;
  Key key;
};
constexpr NamedKey kKeyNames[] = {
    {"Return", Key::Enter},  {"Enter", Key::Enter}, {"Backspace", Key::Backspace},
    {"Escape", Key::Escape}, {"Tab", Key::Tab},     {"Space", Key::Space},
    {"Left", Key::Left},     {"Right", Key::Right}, {"Up", Key::Up},
    {"Down", Key::Down},     {"Home", Key::Home},   {"End", Key::End},
    {"F2", Key::F2},         {"F11", Key::F11},
    {"Ctrl+=", Key::TextLarger}, {"Ctrl+-", Key::TextSmaller},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool KeyFromName(std::string_view name, Key& key) {
  for (const NamedKey& k : kKeyNames) {
    if (SameName(name, k.name)) {
      key = k.key;
      return true;
    }
  }
  return false;
}

const char* KeyName(Key key) {
  for (const NamedKey& k : kKeyNames)
    if (k.key == key) return k.name;
  return "?";
}

void PointerInput::Sync(Scene& scene) {
  CollectVisuals(scene, visuals_);
  focus_.Sync(visuals_);
  UpdateButtonLooks();
}

void PointerInput::UpdateButtonLooks() {
  GameObject* ring = focusRing();
  GameObject* hovered = hovered_.get();
  GameObject* pointerPressed = down_ && !dragging_ ? pressed_.get() : nullptr;
  GameObject* keyPressed = keyPressed_.get();
  // A lit button that is still active but no longer on screen (a list's
  // row scrolled out of view, which the visuals leave out) goes back to
  // normal, as it would on screen with the pointer elsewhere.
  for (const Ref<Button>& ref : lit_)
    if (Button* button = ref.get(); button && button->gameObject()->activeInHierarchy())
      button->SetInputState(false, false);
  lit_.clear();
  for (const Visual& v : visuals_) {
    for (auto& c : v.object->components()) {
      auto* button = dynamic_cast<Button*>(c.get());
      if (!button) continue;
      GameObject* o = v.object;
      // Pressed while the pointer that pressed it is still over it.
      bool pressed = (o == pointerPressed && o == hovered) || o == keyPressed;
      bool highlighted = o == hovered || o == ring;
      button->SetInputState(highlighted, pressed);
      if (highlighted || pressed) lit_.emplace_back(button);
    }
  }
}

void PointerInput::Activate(GameObject& control) {
  // The same dispatch as a tap: press, release, click.
  NotifyPointer(control, &PointerHandler::OnPointerDown);
  NotifyPointer(control, &PointerHandler::OnPointerUp);
  if (IsTappable(control)) NotifyPointer(control, &PointerHandler::OnPointerClick);
}

void PointerInput::StepSlider(Slider& slider, int direction) {
  float span = slider.maxValue - slider.minValue;
  float step = slider.wholeNumbers ? 1.0f : span / 10.0f;
  slider.SetValue(slider.value + step * static_cast<float>(direction));
  // Each step ends like a drag does, so a slider that acts on release acts.
  if (GameObject* o = slider.gameObject()) NotifyPointer(*o, &PointerHandler::OnPointerUp);
}

void PointerInput::CloseOverlay(Overlay& overlay) {
  // Its close control, as a tap would click it; or the panel itself goes.
  Button* close = overlay.close.get();
  if (close && close->IsActiveAndEnabled() && close->interactable)
    Activate(*close->gameObject());
  else
    overlay.gameObject()->SetActive(false);
}

void PointerInput::RunKeyBinding(Key key) {
  // The front-most object on screen that binds the key.
  for (auto it = visuals_.rbegin(); it != visuals_.rend(); ++it) {
    for (auto& c : it->object->components()) {
      auto* binding = dynamic_cast<KeyBinding*>(c.get());
      Key bound;
      if (binding && binding->IsActiveAndEnabled() && KeyFromName(binding->key, bound) &&
          bound == key) {
        binding->onPress.Invoke();
        return;
      }
    }
  }
}

void PointerInput::KeyDown(Scene& scene, Key key, bool shift) {
  Sync(scene);
  InputField* field = FocusedField(scene);
  GameObject* focused = focus_.focused();
  switch (key) {
    case Key::F11:
      if (onToggleFullscreen) onToggleFullscreen();
      return;
    case Key::F2:
      if (onReadAloud) onReadAloud();
      return;
    case Key::TextLarger:
      SetTextSize(Accessibility().LargerTextSize());
      return;
    case Key::TextSmaller:
      SetTextSize(Accessibility().SmallerTextSize());
      return;
    case Key::Tab:
      if (field) field->Unfocus();
      focus_.Move(shift);
      // Tabbing into a field starts its edit, as a tap on it does.
      if (GameObject* now = focus_.focused())
        if (auto* next = now->GetComponent<InputField>(); next && next->interactable) next->Focus();
      break;
    case Key::Backspace:
      if (field) field->Backspace();
      break;
    case Key::Escape:
      if (onEscape && onEscape()) break;
      if (field)
        field->Unfocus();
      else if (Overlay* overlay = FrontOverlay(visuals_))
        CloseOverlay(*overlay);
      else
        RunKeyBinding(key);
      break;
    case Key::Enter:
    case Key::Space:
      if (field) {
        // Space is typed (text input); Enter ends the edit.
        if (key == Key::Enter) field->Submit();
        break;
      }
      focus_.ShowRing(true);
      if (focused && !keyPressed_) {
        keyPressed_ = focused;
        keyPressedWith_ = key;
      }
      break;
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
      if (field) {
        if (key == Key::Left) field->MoveCaret(-1);
        if (key == Key::Right) field->MoveCaret(1);
        if (key == Key::Home) field->MoveCaretToStart();
        if (key == Key::End) field->MoveCaretToEnd();
        break;
      }
      if (Slider* slider = focused ? focused->GetComponent<Slider>() : nullptr;
          slider && slider->interactable) {
        focus_.ShowRing(true);
        int direction = key == Key::Left || key == Key::Down ? -1 : 1;
        // The arrows move the handle the way they point: a mirrored slider
        // grows to the left.
        if ((key == Key::Left || key == Key::Right) && focused->IsMirrored())
          direction = -direction;
        if (key == Key::Home)
          slider->SetValue(slider->minValue);
        else if (key == Key::End)
          slider->SetValue(slider->maxValue);
        else
          StepSlider(*slider, direction);
      }
      break;
  }
  UpdateButtonLooks();
}

void PointerInput::KeyUp(Scene& scene, Key key) {
  if ((key != Key::Enter && key != Key::Space) || key != keyPressedWith_) return;
  Ref<GameObject> pressed = keyPressed_;
  keyPressed_ = nullptr;
  Sync(scene);
  // Clicked on release, when it is still the focused control.
  if (GameObject* control = pressed.get(); control && control == focus_.focused())
    Activate(*control);
  Sync(scene);
}

void PointerInput::KeyPress(Scene& scene, Key key, bool shift) {
  KeyDown(scene, key, shift);
  KeyUp(scene, key);
}

}  // namespace cp::player
