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
};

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

void Collect(GameObject& o, Inherited in, bool underCanvas, std::vector<Visual>& out) {
  if (!o.activeSelf()) return;
  in.mirrored = in.mirrored && o.mirror;
  // Outside every canvas nothing is drawn, but a canvas may sit deeper down
  // (not in a course's content tree: it is not walked).
  if (!underCanvas && !o.SubtreeHas(Canvas::kInSubtree)) return;
  underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
  if (!underCanvas) {
    for (auto& c : o.children()) Collect(*c, in, false, out);
    return;
  }
  if (auto* slider = o.GetComponent<Slider>()) PlaceSliderParts(*slider);
  if (auto* view = o.GetComponent<UIView>()) {
    Vec2 slide = view->Offset();
    // A view sliding in from its start side does so from the right when mirrored.
    if (in.mirrored) slide.x = -slide.x;
    in.offset = in.offset + slide;
    in.alpha *= std::clamp(view->Alpha(), 0.0f, 1.0f);
  }
  Rect r = o.WorldRect();
  r.x += in.offset.x;
  r.y += in.offset.y;
  out.push_back({&o, r, in.alpha, in.clip, in.depth, in.mirrored});
  Inherited child = in;
  child.depth = in.depth + 1;
  // A scroll view shows its content only inside its own rectangle.
  if (o.GetComponent<ScrollView>()) child.clip = Intersect(in.clip, r);
  for (auto& c : o.children()) Collect(*c, child, true, out);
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
  for (auto& r : scene.roots()) Collect(*r, root, false, out);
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
