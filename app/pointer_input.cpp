#include "pointer_input.h"

#include <algorithm>
#include <cmath>

namespace cp::player {

namespace {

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

Hit HitTest(const std::vector<Visual>& visuals, Vec2 p) {
  Hit hit;
  for (auto it = visuals.rbegin(); it != visuals.rend(); ++it) {
    if (!it->rect.Contains(p) || !it->clip.Contains(p)) continue;
    if (!CatchesPointer(*it->object)) continue;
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
  s->SetValue(s->minValue + t * (s->maxValue - s->minValue));
}

void PointerInput::Move(Scene& scene, Vec2 p) {
  Hit hit = HitAt(scene, p);
  SetHovered(hit.target);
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
    // Dragging the content left shows what is to its right.
    if (dragging_) view->ScrollBy(-delta.x, -delta.y);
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
  slider_ = nullptr;
  clickEligible_ = hit.target != nullptr;
  // A press anywhere else ends the edit of the focused field.
  for (auto& root : scene.roots())
    for (InputField* f : root->GetComponentsInChildren<InputField>())
      if (f->IsFocused() && f->gameObject() != hit.target) f->Unfocus();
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
}

void PointerInput::Wheel(Scene& scene, Vec2 p, float dx, float dy) {
  Hit hit = HitAt(scene, p);
  ScrollView* view = hit.scroll;
  if (!view) return;
  float step = kWheelStep;
  // A view that only scrolls sideways takes the ordinary wheel as sideways.
  if (view->horizontal && !view->vertical && dx == 0) {
    view->ScrollBy(-dy * step, 0);
    return;
  }
  view->ScrollBy(dx * step, -dy * step);
}

InputField* PointerInput::FocusedField(const Scene& scene) {
  for (auto& root : scene.roots())
    for (InputField* f : root->GetComponentsInChildren<InputField>())
      if (f->IsFocused()) return f;
  return nullptr;
}

void PointerInput::TextInput(Scene& scene, const std::string& utf8) {
  if (InputField* f = FocusedField(scene)) f->InsertText(utf8);
}

void PointerInput::KeyPress(Scene& scene, Key key) {
  InputField* f = FocusedField(scene);
  if (!f) return;
  switch (key) {
    case Key::Enter:
      f->Submit();
      break;
    case Key::Backspace:
      f->Backspace();
      break;
    case Key::Escape:
      f->Unfocus();
      break;
  }
}

}  // namespace cp::player
