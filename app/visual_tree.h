// What is on screen, in drawing order: each active object with its rectangle
// (the view animation's slide applied), its opacity (the view animation's
// fade applied) and the clip of the scroll views it sits in. The renderer
// draws this list front to back reversed; hit-testing walks it backwards.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"

namespace cp::player {

struct Visual {
  GameObject* object = nullptr;
  Rect rect;              // canvas units
  float alpha = 1;        // product of the fades of the views above and on it
  Rect clip;              // drawing and hits are limited to this rectangle
  int depth = 0;          // 0 for roots
  bool mirrored = false;  // shows mirrored (GameObject::IsMirrored)
};

// Fills `out` (cleared first) with the active objects beneath a Canvas, in hierarchy order:
// parents before children, later siblings after (so in front of) earlier
// ones. A slider's fill and handle are placed from its value on the way, as a
// slider does before it is drawn.
void CollectVisuals(const Scene& scene, std::vector<Visual>& out);

// Fills `out` (cleared first) with the Text components beneath a Canvas,
// active or not: every text the scene may show where it stands.
void CollectCanvasTexts(const Scene& scene, std::vector<const Text*>& out);

// The visual of `object` in `visuals`, or null when it is not on screen.
const Visual* FindVisual(const std::vector<Visual>& visuals, const GameObject* object);

// Intersection of two rectangles (empty when they do not overlap).
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace cp::player
