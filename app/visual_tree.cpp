#include "visual_tree.h"

#include <algorithm>

#include "platform/ui/elements.h"
#include "platform/ui/view.h"

namespace cp::player {

namespace {

struct Inherited {
  Vec2 offset{0, 0};
  float alpha = 1;
  Rect clip;
  int depth = 0;
  bool mirrored = false;
  // The content of the nearest scroll view above: its children are the rows
  // of a list, which may be scrolled out of view.
  const GameObject* listContent = nullptr;
};

// Whether anything of a list's row may show inside the clip: its rectangle,
// with the room MayShow gives texts to spill, and a unit for rounding.
bool RowMayShow(const Rect& r, const Rect& clip) {
  if (r.w <= 0 || r.h <= 0) return true;  // its parts are not bounded by it
  const float x0 = r.x - r.w / 2 - 1, y0 = r.y - r.h - 1;
  const float x1 = r.x + r.w * 1.5f + 1, y1 = r.y + r.h * 2 + 1;
  return clip.w > 0 && clip.h > 0 && x0 < clip.x + clip.w && clip.x < x1 &&
         y0 < clip.y + clip.h && clip.y < y1;
}

// Fill from the start edge up to the value, handle at the value: placed by
// anchors, so that a mirrored slider fills from the right.
void PlaceSliderParts(const Slider& slider) {
  float v = std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
  if (GameObject* fill = slider.fillRect.get()) {
    fill->rect.anchorMin.x = 0;
    fill->rect.anchorMax.x = v;
  }
  if (GameObject* handle = slider.handleRect.get()) {
    handle->rect.anchorMin.x = v;
    handle->rect.anchorMax.x = v;
  }
}

void CollectTexts(const GameObject& o, bool underCanvas, std::vector<const Text*>& out) {
  if (!underCanvas && !o.SubtreeHas(Canvas::kInSubtree)) return;
  underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
  if (underCanvas)
    for (const auto& c : o.components())
      if (const auto* text = dynamic_cast<const Text*>(c.get())) out.push_back(text);
  for (const auto& c : o.children()) CollectTexts(*c, underCanvas, out);
}

void Collect(GameObject& o, Inherited in, bool underCanvas, const GameObject::LayoutFrame& parent,
             std::vector<Visual>& out) {
  if (!o.activeSelf()) return;
  in.mirrored = in.mirrored && o.mirror;
  // Outside every canvas nothing is drawn, but a canvas may sit deeper down
  // (not in a course's content tree: it is not walked).
  if (!underCanvas && !o.SubtreeHas(Canvas::kInSubtree)) return;
  // Each object's frame from its parent's: the walk places each object once.
  const GameObject::LayoutFrame frame = o.LayoutFrameWithin(parent);
  underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
  if (!underCanvas) {
    for (auto& c : o.children()) Collect(*c, in, false, frame, out);
    return;
  }
  Slider* slider = o.GetComponent<Slider>();
  UIView* view = o.GetComponent<UIView>();
  ScrollView* scroll = o.GetComponent<ScrollView>();
  if (slider) PlaceSliderParts(*slider);
  if (view) {
    Vec2 slide = view->Offset();
    // A view sliding in from its start side does so from the right when mirrored.
    if (in.mirrored) slide.x = -slide.x;
    in.offset = in.offset + slide;
    in.alpha *= std::clamp(view->Alpha(), 0.0f, 1.0f);
  }
  Rect r = o.WorldRectOf(frame, in.mirrored);
  r.x += in.offset.x;
  r.y += in.offset.y;
  // A row scrolled out of its list's view shows nothing, nor does what it
  // holds: it is left out whole, so that a list of a thousand rows costs a
  // frame no more than the rows in view.
  if (o.parent() && o.parent() == in.listContent && !RowMayShow(r, in.clip)) return;
  out.push_back({&o, r, in.alpha, in.clip, in.depth, in.mirrored});
  Inherited child = in;
  child.depth = in.depth + 1;
  // A scroll view shows its content only inside its own rectangle.
  if (scroll) {
    child.clip = Intersect(in.clip, r);
    child.listContent = scroll->content.get();
  }
  for (auto& c : o.children()) Collect(*c, child, true, frame, out);
}

}  // namespace

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void CollectVisuals(const Scene& scene, std::vector<Visual>& out) {
  out.clear();
  Inherited root;
  // Objects may reach past the canvas (a view sliding in); only the clip of
  // scroll views limits them, so the first clip is generous.
  root.clip = {-1e6f, -1e6f, 2e6f, 2e6f};
  root.mirrored = scene.direction == LayoutDirection::RightToLeft;
  for (auto& r : scene.roots()) Collect(*r, root, false, r->ParentLayoutFrame(), out);
}

void CollectCanvasTexts(const Scene& scene, std::vector<const Text*>& out) {
  out.clear();
  for (auto& r : scene.roots()) CollectTexts(*r, false, out);
}

const Visual* FindVisual(const std::vector<Visual>& visuals, const GameObject* object) {
  for (const Visual& v : visuals)
    if (v.object == object) return &v;
  return nullptr;
}

}  // namespace cp::player
