/*
 * Computes one scale and one offset when the view is built, then converts points and rectangles
 * between the two spaces with them.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace cp::player {

CanvasView::CanvasView(Vec2 canvasSize, Vec2 outputSize)
    : canvas_(canvasSize), output_(outputSize) {
  if (canvas_.x <= 0 || canvas_.y <= 0) canvas_ = {1920, 1080};
  // The smaller ratio keeps both sides inside: 1920x1080 on 1280x1024 gives min(0.667, 0.948), so
  // the canvas is 720 pixels high with bars of 152 above and below.
  scale_ = std::min(output_.x / canvas_.x, output_.y / canvas_.y);
  // Written as a negation to catch NaN too; a zero scale would make ToCanvas divide by zero.
  if (!(scale_ > 0)) scale_ = 1;
  offset_ = {(output_.x - canvas_.x * scale_) / 2, (output_.y - canvas_.y * scale_) / 2};
}

Vec2 CanvasView::ToCanvas(Vec2 outputPoint) const {
  return {(outputPoint.x - offset_.x) / scale_, (outputPoint.y - offset_.y) / scale_};
}

PixelRect CanvasView::ToOutput(const Rect& r) const {
  // Negative sizes (a stretched rect squeezed past zero) draw nothing.
  float left = offset_.x + r.x * scale_, top = offset_.y + r.y * scale_;
  float right = offset_.x + (r.x + std::max(0.0f, r.w)) * scale_;
  float bottom = offset_.y + (r.y + std::max(0.0f, r.h)) * scale_;
  int x0 = static_cast<int>(std::lround(left)), y0 = static_cast<int>(std::lround(top));
  int x1 = static_cast<int>(std::lround(right)), y1 = static_cast<int>(std::lround(bottom));
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace cp::player
