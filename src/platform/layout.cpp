// Layout rectangles: each object's rectangle is computed from its parent's
// (the canvas for roots) by anchors, pivot, anchored position and size, then
// scaled about its pivot; scales compose down the hierarchy.
#include "platform/object.h"
#include "platform/scene.h"

namespace cp {

namespace {
// Maps a point of an object's own unscaled frame (0..size) to canvas units.
struct Frame {
  Vec2 origin{0, 0};
  Vec2 scale{1, 1};
  Vec2 size{0, 0};
};

Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}
Vec2 Div(Vec2 a, Vec2 b) {
  return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0};
}

Frame ParentFrame(const GameObject& o);

struct Placement {
  Vec2 anchorLow, anchorSpan, size, pivotLocal;
};

Placement Place(const GameObject& o, const Frame& parent) {
  const RectTransform& r = o.rect;
  Placement p;
  p.anchorLow = Mul(r.anchorMin, parent.size);
  p.anchorSpan = Mul(r.anchorMax - r.anchorMin, parent.size);
  p.size = p.anchorSpan + r.sizeDelta;
  p.pivotLocal = p.anchorLow + Mul(p.anchorSpan, r.pivot) + r.anchoredPosition;
  return p;
}

Frame FrameOf(const GameObject& o) {
  Frame parent = ParentFrame(o);
  Placement p = Place(o, parent);
  Vec2 originLocal = p.pivotLocal - Mul(Mul(o.rect.pivot, p.size), o.rect.localScale);
  return {parent.origin + Mul(originLocal, parent.scale), Mul(parent.scale, o.rect.localScale),
          p.size};
}

Frame ParentFrame(const GameObject& o) {
  if (o.parent()) return FrameOf(*o.parent());
  Vec2 canvas = o.scene() ? o.scene()->canvasSize : Vec2{1920, 1080};
  return {{0, 0}, {1, 1}, canvas};
}
}  // namespace

Rect GameObject::WorldRect() const {
  Frame f = FrameOf(*this);
  return {f.origin.x, f.origin.y, f.size.x * f.scale.x, f.size.y * f.scale.y};
}

Vec2 GameObject::WorldPosition() const {
  Frame parent = ParentFrame(*this);
  return parent.origin + Mul(Place(*this, parent).pivotLocal, parent.scale);
}

void GameObject::SetWorldPosition(Vec2 world) {
  Frame parent = ParentFrame(*this);
  Placement p = Place(*this, parent);
  Vec2 pivotLocal = Div(world - parent.origin, parent.scale);
  rect.anchoredPosition = pivotLocal - (p.anchorLow + Mul(p.anchorSpan, rect.pivot));
}

Vec2 GameObject::LocalPosition() const {
  Frame parent = ParentFrame(*this);
  Vec2 parentPivot = parent_ ? Mul(parent_->rect.pivot, parent.size) : Vec2{0, 0};
  return Place(*this, parent).pivotLocal - parentPivot;
}

void GameObject::SetLocalPosition(Vec2 local) {
  Frame parent = ParentFrame(*this);
  Placement p = Place(*this, parent);
  Vec2 parentPivot = parent_ ? Mul(parent_->rect.pivot, parent.size) : Vec2{0, 0};
  rect.anchoredPosition = local + parentPivot - (p.anchorLow + Mul(p.anchorSpan, rect.pivot));
}

Vec2 GameObject::Size() const {
  return Place(*this, ParentFrame(*this)).size;
}

Vec2 GameObject::SizeWithin(Vec2 parentSize) const {
  return Place(*this, {{0, 0}, {1, 1}, parentSize}).size;
}

void GameObject::SetSize(Vec2 size) {
  rect.sizeDelta = size - Place(*this, ParentFrame(*this)).anchorSpan;
}

}  // namespace cp
