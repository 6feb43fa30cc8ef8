// Layout rectangles: each object's rectangle is computed from its parent's
// (the canvas for roots) by anchors, pivot, anchored position and size, then
// scaled about its pivot; scales compose down the hierarchy. What the
// learner's text size adds (textGrowth, textShift) comes on top of the
// authored size and position, so that what components read and set stays as
// authored.
//
// A right-to-left screen mirrors that layout once, here. Mirroring each
// rectangle about its parent's, all the way down, puts it at the mirror image
// of its place about the canvas (x' = W - x - w): horizontal anchors, pivots
// and anchored positions, and with them layout groups, sliders' fills and
// scrolled contents, which place their parts by anchors and positions. So the
// frames are worked out as authored and the world rectangle and position are
// mirrored about the canvas at the end; what a component reads and sets
// (anchors, anchored and local positions, sizes) stays as authored. An object
// that opts out (mirror: false), and all beneath it, keeps its authored place.
#include "platform/object.h"
#include "platform/scene.h"

namespace cp {

namespace {
// Maps a point of an object's own unscaled frame (0..size) to canvas units.
using Frame = GameObject::LayoutFrame;

Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}
// A zero divisor gives 0 on that axis, so a parent scaled to 0 yields no infinity or NaN.
Vec2 Div(Vec2 a, Vec2 b) {
  return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0};
}

Frame ParentFrame(const GameObject& o);

// All in the parent's unscaled units; the object's own localScale plays no part here.
struct Placement {
  Vec2 anchorLow, anchorSpan, size, pivotLocal;
};

Placement Place(const GameObject& o, const Frame& parent) {
  const RectTransform& r = o.rect;
  Placement p;
  p.anchorLow = Mul(r.anchorMin, parent.size);
  p.anchorSpan = Mul(r.anchorMax - r.anchorMin, parent.size);
  p.size = p.anchorSpan + r.sizeDelta + r.textGrowth;
  p.pivotLocal = p.anchorLow + Mul(p.anchorSpan, r.pivot) + r.anchoredPosition + r.textShift;
  return p;
}

Frame FrameWithin(const GameObject& o, const Frame& parent) {
  Placement p = Place(o, parent);
  Vec2 originLocal = p.pivotLocal - Mul(Mul(o.rect.pivot, p.size), o.rect.localScale);
  return {parent.origin + Mul(originLocal, parent.scale), Mul(parent.scale, o.rect.localScale),
          p.size};
}

Frame FrameOf(const GameObject& o) {
  return FrameWithin(o, ParentFrame(o));
}

Frame ParentFrame(const GameObject& o) {
  if (o.parent()) return FrameOf(*o.parent());
  Vec2 canvas = o.scene() ? o.scene()->canvasSize : Vec2{1920, 1080};
  return {{0, 0}, {1, 1}, canvas};
}

// The unscaled size alone, as FrameOf(o).size gives it: a fixed-size object
// (its anchors together) needs nothing of its parent, and no ancestor's origin
// or scale is worked out on the way up.
Vec2 SizeOf(const GameObject& o) {
  const RectTransform& r = o.rect;
  if (r.anchorMin.x == r.anchorMax.x && r.anchorMin.y == r.anchorMax.y)
    return Vec2{0, 0} + r.sizeDelta + r.textGrowth;
  Vec2 parentSize;
  if (o.parent())
    parentSize = SizeOf(*o.parent());
  else
    parentSize = o.scene() ? o.scene()->canvasSize : Vec2{1920, 1080};
  return Mul(r.anchorMax - r.anchorMin, parentSize) + r.sizeDelta + r.textGrowth;
}

float CanvasWidth(const GameObject& o) {
  return o.scene() ? o.scene()->canvasSize.x : 1920.0f;
}
}  // namespace

bool GameObject::IsMirrored() const {
  if (!scene_ || scene_->direction != LayoutDirection::RightToLeft) return false;
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->mirror) return false;
  return true;
}

Rect GameObject::WorldRect() const {
  return WorldRectOf(FrameOf(*this), IsMirrored());
}

GameObject::LayoutFrame GameObject::ParentLayoutFrame() const {
  return ParentFrame(*this);
}

GameObject::LayoutFrame GameObject::LayoutFrameWithin(const LayoutFrame& parent) const {
  return FrameWithin(*this, parent);
}

Rect GameObject::WorldRectOf(const LayoutFrame& f, bool mirrored) const {
  Rect r{f.origin.x, f.origin.y, f.size.x * f.scale.x, f.size.y * f.scale.y};
  if (mirrored) r.x = CanvasWidth(*this) - r.x - r.w;
  return r;
}

Vec2 GameObject::WorldPosition() const {
  Frame parent = ParentFrame(*this);
  Vec2 world = parent.origin + Mul(Place(*this, parent).pivotLocal, parent.scale);
  if (IsMirrored()) world.x = CanvasWidth(*this) - world.x;
  return world;
}

void GameObject::SetWorldPosition(Vec2 world) {
  if (IsMirrored()) world.x = CanvasWidth(*this) - world.x;
  Frame parent = ParentFrame(*this);
  Placement p = Place(*this, parent);
  Vec2 pivotLocal = Div(world - parent.origin, parent.scale);
  rect.anchoredPosition =
      pivotLocal - (p.anchorLow + Mul(p.anchorSpan, rect.pivot)) - rect.textShift;
}

// Measured from the parent's pivot in its unscaled units, or from the canvas origin for a root.
Vec2 GameObject::LocalPosition() const {
  Frame parent = ParentFrame(*this);
  Vec2 parentPivot = parent_ ? Mul(parent_->rect.pivot, parent.size) : Vec2{0, 0};
  return Place(*this, parent).pivotLocal - parentPivot;
}

void GameObject::SetLocalPosition(Vec2 local) {
  Frame parent = ParentFrame(*this);
  Placement p = Place(*this, parent);
  Vec2 parentPivot = parent_ ? Mul(parent_->rect.pivot, parent.size) : Vec2{0, 0};
  rect.anchoredPosition =
      local + parentPivot - (p.anchorLow + Mul(p.anchorSpan, rect.pivot)) - rect.textShift;
}

Vec2 GameObject::Size() const {
  return SizeOf(*this);
}

Vec2 GameObject::SizeWithin(Vec2 parentSize) const {
  return Place(*this, {{0, 0}, {1, 1}, parentSize}).size;
}

Rect GameObject::RectWithin(Vec2 parentSize) const {
  const Placement p = Place(*this, {{0, 0}, {1, 1}, parentSize});
  const Vec2 size = Mul(p.size, rect.localScale);
  const Vec2 origin = p.pivotLocal - Mul(rect.pivot, size);
  return {origin.x, origin.y, size.x, size.y};
}

void GameObject::SetSize(Vec2 size) {
  rect.sizeDelta = size - Place(*this, ParentFrame(*this)).anchorSpan - rect.textGrowth;
}

}  // namespace cp
