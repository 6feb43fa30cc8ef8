// Boxes that grow with the learner's text size, SDL-free: the player measures
// the texts with its fonts, this works out how the screens make room.
//
// Index:
//   TextRoom, MeasureText   what a text's lines take, as the caller measures it
//   TextGrowth::Apply       one pass over the screens on show
//
// At a text size above 100 % a text whose lines no longer fit its rectangle
// grows it: a one-line label gets wider, a wrapped text higher, its top
// staying where it was. What holds a grown box (a button, a bubble, a list
// row, a card) grows with it, keeping its margins; the boxes below a grown
// one (after it, for a grown label) move clear of it, keeping some of the
// gap between them; a screen's boxes make room for the grown controls over
// it; a list's content grows, so it scrolls further; and what would leave
// the screen's lower edge comes back up. The rules, in full, are in
// docs/scene-format.md ("Larger text"). A right-to-left screen is mirrored
// afterwards by the layout, as authored. The growth lives in RectTransform's
// textGrowth and textShift, so at 100 % every rectangle is exactly as
// authored. A text box grows to at most kMostTextBoxGrowth times its
// authored size, never past the screen; past that the player draws the text
// smaller, as before.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"

namespace cp::player {

// The room a text's lines take, canvas units: the widest line, the height of
// all lines, and how many there are.
struct TextRoom {
  float width = 0;
  float height = 0;
  int lines = 0;
};
// `text` drawn at `size` (canvas units), broken into lines at `width`
// (0: only at its own line breaks).
using MeasureText = std::function<TextRoom(const Text& text, float width, int size)>;

class TextGrowth {
 public:
  explicit TextGrowth(MeasureText measure) : measure_(std::move(measure)) {}

  // Works the growth out again for the active objects beneath the scene's
  // canvases at the current text size (Accessibility()); at 100 % it only
  // takes back what an earlier pass added. `measureKey` changes when the
  // measuring does (another output scale), so that cached sizes are redone.
  void Apply(Scene& scene, float measureKey = 1);

 private:
  struct Kid {
    GameObject* object;
    Rect authored;  // in the parent's frame, before this pass's growth
    Vec2 passedUp;  // what a child stretched with its parent needs it to grow
    int order = 0;  // among its siblings on show: later ones are drawn over earlier ones
  };
  // What a text needs of its box: more room, and for a label near the
  // screen's edge a move away from it.
  struct Need {
    Vec2 grow{0, 0};
    float shiftX = 0;
  };
  struct Measured {
    std::string text, font;
    Vec2 box;
    Rect world;
    int size = 0;
    float scale = 0, key = 0;
    bool wrap = false, bold = false, rich = false;
    Need need;
  };

  Vec2 Walk(GameObject& o, bool underCanvas);
  // What `text` needs its box `box` to grow by at the learner's size.
  Need TextNeed(const Text& text, const GameObject& o, Vec2 box, const Rect& world);
  Need CachedTextNeed(const Text& text, const GameObject& o, Vec2 box);
  void Touch(GameObject& o) { touched_.emplace_back(&o); }

  MeasureText measure_;
  float scale_ = 1, key_ = 1;
  Vec2 canvas_{1920, 1080};
  std::vector<Ref<GameObject>> touched_;
  std::vector<Kid> kids_;  // a stack shared by the walk's levels
  // The boxes beside the layers being walked that grew or moved, on the
  // canvas (not mirrored), and where the ones of the layer to walk next start.
  struct Beside {
    Rect authored, now;
  };
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<Beside> beside_;
  size_t layerBeside_ = kNone;
  std::unordered_map<const Text*, Measured> measured_;
};

}  // namespace cp::player
