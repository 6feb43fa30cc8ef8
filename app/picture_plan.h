// Where the pictures of a scene will be drawn, worked out when the scene is
// loaded, so that each is rasterized at its size before its screen first
// shows it.
//
// A picture is drawn by an Image. An Image's own picture is drawn at the
// Image's size. A picture held by another component (a case's picture, a
// dialog's character poses, a quiz's background) is put into an Image by
// that component's code: into one of the Images the component refers to, or,
// for a case, one its shared panel refers to, or one the manager object
// refers to. When one of those is referred to by a field of the same name as
// the picture's ("infoImage" for "infoImage"), that is the one; else those
// whose names share a word ("background", "mainBackground"); else every one
// of them but the large ones.
// Object templates are planned as if placed on the canvas (fixed sizes come
// out right). What the plan misses is rasterized on a pool thread when a
// frame first needs it, and the renderer keeps the last frame on screen
// until it is ready.
#pragma once

#include <compare>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace cp::player {

struct PlannedPicture {
  std::string path;
  Vec2 size;  // canvas units
  // 0: drawn now (active in the hierarchy), 1: an Image's own elsewhere in
  // the scene, 2: a component's picture in the Image of a matching name,
  // 3: in any Image the component reaches.
  int priority = 1;
  bool stretch = false;  // the Image fills its rectangle (does not keep the aspect)
  friend bool operator==(const PlannedPicture&, const PlannedPicture&) = default;
};

// A font a text of the scene is drawn in (its file, empty for the default,
// its size in canvas units and its style), so that it can be readied ahead.
struct PlannedFont {
  std::string path;
  int size = 0;
  bool bold = false, italic = false;
  friend auto operator<=>(const PlannedFont&, const PlannedFont&) = default;
};

// Every (picture, size) of the scene once, those drawn now first.
std::vector<PlannedPicture> PlanPictures(const Scene& scene);

// The same walk a slice at a time, for a scene too large to walk within one
// frame (a course of thousands of cases): the renderer walks on each frame
// for a moment and hands what it finds to the pool as it goes. An object
// destroyed between two slices is left out; one added beneath an object
// already walked is missed (its pictures are then rasterized when first drawn).
class PicturePlanner {
 public:
  explicit PicturePlanner(const Scene& scene);
  ~PicturePlanner();
  PicturePlanner(const PicturePlanner&) = delete;
  PicturePlanner& operator=(const PicturePlanner&) = delete;
  // Walks on for about `seconds` and appends what it found to `found`, each
  // (picture, size) once, and, when `fonts` is set, the fonts of the texts
  // it found (templates' among them), each once. Returns false once the
  // whole scene is walked.
  bool Step(double seconds, std::vector<PlannedPicture>& found,
            std::vector<PlannedFont>* fonts = nullptr);

 private:
  std::unique_ptr<class Planner> planner_;
};

}  // namespace cp::player
