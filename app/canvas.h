// The canvas on the window: the scene's reference resolution scaled to fit
// the output, aspect kept, centred with bars on the two free sides.
#pragma once

#include "platform/math.h"

namespace cp::player {

// A rectangle in output pixels with whole-pixel edges.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(PixelRect, PixelRect) = default;
};

class CanvasView {
 public:
  CanvasView() = default;
  CanvasView(Vec2 canvasSize, Vec2 outputSize);

  float scale() const { return scale_; }
  Vec2 offset() const { return offset_; }
  Vec2 canvasSize() const { return canvas_; }
  Vec2 outputSize() const { return output_; }

  // Canvas units to output pixels and back.
  Vec2 ToOutput(Vec2 canvasPoint) const { return offset_ + canvasPoint * scale_; }
  Vec2 ToCanvas(Vec2 outputPoint) const;
  // The rectangle's edges rounded separately, so that neighbours share edges.
  PixelRect ToOutput(const Rect& canvasRect) const;
  // The part of the output that shows the canvas.
  PixelRect CanvasArea() const { return ToOutput(Rect{0, 0, canvas_.x, canvas_.y}); }

 private:
  Vec2 canvas_{1920, 1080};
  Vec2 output_{1920, 1080};
  float scale_ = 1;
  Vec2 offset_{0, 0};
};

}  // namespace cp::player
