#include "text_growth.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/accessibility.h"

namespace cp::player {

namespace {

// Rectangles that touch are not in each other's way.
constexpr float kTouching = 0.5f;
// The room kept between a grown box and the next one: the authored gap up
// to this much (a wider gap takes the growth first).
constexpr float kKeptGap = 24;
// Growth below this is rounding, not growth.
constexpr float kNoGrowth = 0.01f;

bool Stretched(const GameObject& o, int axis) {
  return axis == 0 ? o.rect.anchorMin.x != o.rect.anchorMax.x
                   : o.rect.anchorMin.y != o.rect.anchorMax.y;
}

bool OverlapAcross(const Rect& a, const Rect& b, int axis) {
  return axis == 0 ? a.y < b.y + b.h - kTouching && b.y < a.y + a.h - kTouching
                   : a.x < b.x + b.w - kTouching && b.x < a.x + a.w - kTouching;
}
float Start(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float End(const Rect& r, int axis) { return axis == 0 ? r.x + r.w : r.y + r.h; }
float& Along(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// A child as large as its parent (a screen, a list's view, a full-size
// backdrop): the boxes beside it are not in its way but over it.
bool IsLayer(const GameObject& o) { return Stretched(o, 0) && Stretched(o, 1); }

// The top-left corner of `o` on the canvas, as authored (not mirrored).
Vec2 Unmirrored(const GameObject& o) {
  Rect world = o.WorldRect();
  if (o.IsMirrored() && o.scene()) world.x = o.scene()->canvasSize.x - world.x - world.w;
  return {world.x, world.y};
}

// `r` moved from a frame at `origin` on the canvas to the canvas (`way` 1),
// or back (-1).
Rect Moved(const Rect& r, Vec2 origin, float way = -1) {
  return {r.x + way * origin.x, r.y + way * origin.y, r.w, r.h};
}

// An input field's texts show what is typed: they keep their box.
bool IsFieldText(const GameObject& o) {
  for (const GameObject* at = &o; at; at = at->parent())
    if (at->GetComponent<InputField>()) return true;
  return false;
}

}  // namespace

void TextGrowth::Apply(Scene& scene, float measureKey) {
  for (Ref<GameObject>& r : touched_)
    if (GameObject* o = r.get()) o->rect.textGrowth = o->rect.textShift = {0, 0};
  touched_.clear();
  scale_ = Accessibility().TextScale();
  key_ = measureKey;
  canvas_ = scene.canvasSize;
  if (scale_ <= 1) return;
  if (measured_.size() > 4096) measured_.clear();
  for (auto& root : scene.roots()) (void)Walk(*root, false);
}

Vec2 TextGrowth::Walk(GameObject& o, bool underCanvas) {
  if (!o.activeSelf()) return {0, 0};
  if (!underCanvas && !o.SubtreeHas(Canvas::kInSubtree)) return {0, 0};
  const bool canvas = o.GetComponent<Canvas>() != nullptr;
  if (!underCanvas && !canvas) {
    for (auto& c : o.children()) (void)Walk(*c, false);
    return {0, 0};
  }
  // The boxes beside `o` that grew, when `o` is a layer as large as its
  // parent (a screen, a list's view): its own boxes make room for them.
  const size_t besideFirst = layerBeside_;
  layerBeside_ = kNone;
  const Vec2 size = o.Size();
  // The children as they stand before this level grows them; the layers
  // among them last, once the boxes beside them are grown and moved.
  const size_t first = kids_.size();
  int order = 0;
  for (bool layer : {false, true}) {
    for (auto& c : o.children()) {
      if (!c->activeSelf()) continue;
      ++order;
      if (IsLayer(*c) == layer) kids_.push_back({c.get(), c->RectWithin(size), {0, 0}, order});
    }
    if (!layer) order = 0;
  }
  const size_t last = kids_.size();
  size_t layers = first;
  while (layers < last && !IsLayer(*kids_[layers].object)) ++layers;
  const size_t besideCount = besideFirst == kNone ? 0 : beside_.size() - besideFirst;
  // Where this frame lies on the canvas, for the boxes beside the layers.
  const Vec2 origin = besideCount > 0 || layers < last ? Unmirrored(o) : Vec2{0, 0};
  // The walk beneath adds to kids_: no reference into it is held across.
  for (size_t i = first; i < layers; ++i) {
    const Vec2 passedUp = Walk(*kids_[i].object, true);
    kids_[i].passedUp = passedUp;
  }

  // Boxes after (below) a grown one move along (down) as far as it now
  // reaches into the gap between them, in order; first along, then down.
  for (int axis = 0; axis < 2; ++axis) {
    std::sort(kids_.begin() + static_cast<std::ptrdiff_t>(first),
              kids_.begin() + static_cast<std::ptrdiff_t>(layers),
              [axis](const Kid& a, const Kid& b) {
                return Start(a.authored, axis) < Start(b.authored, axis);
              });
    for (size_t i = first; i < layers; ++i) {
      Kid& k = kids_[i];
      const Rect now = k.object->RectWithin(size);
      float move = 0;
      // `inFront`: k is drawn over the box (a later sibling).
      const auto after = [&](const Rect& authored, const Rect& grown, bool inFront) {
        if (!OverlapAcross(grown, now, axis)) return;
        const float gap = Start(k.authored, axis) - End(authored, axis);
        if (gap >= -kTouching) {
          move = std::max(move, End(grown, axis) + std::min(gap, kKeptGap) - Start(now, axis));
        } else if (inFront && Start(k.authored, axis) > Start(authored, axis) &&
                   End(k.authored, axis) > End(authored, axis)) {
          // Laid across its end (a card over a question's lower edge): as
          // far over it as authored.
          move = std::max(move, Start(k.authored, axis) + End(grown, axis) - End(authored, axis) -
                                    Start(now, axis));
        }
      };
      for (size_t j = first; j < i; ++j)
        after(kids_[j].authored, kids_[j].object->RectWithin(size), kids_[j].order < k.order);
      for (size_t j = 0; j < besideCount; ++j) {
        const Beside& b = beside_[besideFirst + j];
        after(Moved(b.authored, origin), Moved(b.now, origin), false);
      }
      if (move > kNoGrowth) {
        Along(k.object->rect.textShift, axis) += move;
        Touch(*k.object);
      }
    }
  }
  // The layers, with what grew beside them (and beside this one).
  const size_t besideAt = beside_.size();
  if (layers < last) {
    for (size_t i = first; i < layers; ++i) {
      const Rect now = kids_[i].object->RectWithin(size);
      const Rect& was = kids_[i].authored;
      if (now.x != was.x || now.y != was.y || now.w != was.w || now.h != was.h)
        beside_.push_back({Moved(was, origin, 1), Moved(now, origin, 1)});
    }
  }
  for (size_t i = layers; i < last; ++i) {
    layerBeside_ = besideCount > 0 ? besideFirst : besideAt;
    const Vec2 passedUp = Walk(*kids_[i].object, true);
    kids_[i].passedUp = passedUp;
  }
  beside_.resize(besideAt);

  // What grew or moved past the screen's lower edge comes back up, as far
  // as it went.
  for (size_t i = first; i < last; ++i) {
    GameObject& c = *kids_[i].object;
    const float moved = End(c.RectWithin(size), 1) - End(kids_[i].authored, 1);
    if (moved <= kNoGrowth) continue;
    const Rect world = c.WorldRect();
    const float past = world.y + world.h - canvas_.y;
    if (past > kNoGrowth) c.rect.textShift.y -= std::min(past, moved);
  }

  // This box's own need, then what its children inside it need of it: each
  // keeps its margins, and a child stretched with it passes its need on.
  Vec2 grow{0, 0};
  float shiftX = 0;
  if (const Text* text = o.GetComponent<Text>(); text && !canvas && !IsFieldText(o)) {
    Vec2 box = size;
    if (text->textBox.x > 0) box.x = std::min(box.x, text->textBox.x);
    if (text->textBox.y > 0) box.y = std::min(box.y, text->textBox.y);
    const Need need = CachedTextNeed(*text, o, box);
    grow = need.grow;
    shiftX = need.shiftX;
  }
  // A scroll view's content scrolls further rather than grow the view.
  const ScrollView* scroll = o.GetComponent<ScrollView>();
  for (size_t i = first; i < last; ++i) {
    const Kid& k = kids_[i];
    if (scroll && scroll->content.get() == k.object) continue;
    const Rect now = k.object->RectWithin(size);
    const auto inside = [&](int axis) {
      return Start(k.authored, axis) >= -1 && End(k.authored, axis) <= (axis == 0 ? size.x : size.y) + 1;
    };
    if (inside(0))
      grow.x = std::max({grow.x,
                         std::max(0.0f, End(now, 0) - End(k.authored, 0)) +
                             std::max(0.0f, Start(k.authored, 0) - Start(now, 0)),
                         k.passedUp.x});
    if (inside(1)) grow.y = std::max({grow.y, End(now, 1) - End(k.authored, 1), k.passedUp.y});
  }
  kids_.resize(first);

  // A box stretched with its parent, a screen or a canvas grows as its
  // parent does: its need goes up.
  Vec2 passUp{0, 0};
  if (canvas || !o.parent()) return passUp;
  for (int axis = 0; axis < 2; ++axis) {
    const float g = Along(grow, axis);
    if (g <= kNoGrowth) continue;
    if (Stretched(o, axis)) {
      const float span = axis == 0 ? o.rect.anchorMax.x - o.rect.anchorMin.x
                                   : o.rect.anchorMax.y - o.rect.anchorMin.y;
      Along(passUp, axis) = g / std::max(0.05f, std::abs(span));
      continue;
    }
    Along(o.rect.textGrowth, axis) += g;
    if (axis == 0) o.rect.textShift.x += shiftX;
    if (axis == 1) {
      // Downwards: the top stays, and so do the children's, whatever their
      // anchors (the ones below the grown part were moved down above).
      o.rect.textShift.y += o.rect.pivot.y * g;
      for (auto& c : o.children()) {
        if (!c->activeSelf() || c->rect.anchorMin.y == 0) continue;
        c->rect.textShift.y -= c->rect.anchorMin.y * g;
        Touch(*c);
      }
    }
    Touch(o);
  }
  return passUp;
}

TextGrowth::Need TextGrowth::CachedTextNeed(const Text& text, const GameObject& o, Vec2 box) {
  if (text.text.empty() || text.size <= 0 || box.x <= 0 || box.y <= 0) return {};
  // Where it stands bounds how far a label may widen.
  Rect world = o.WorldRect();
  if (o.IsMirrored()) world.x = canvas_.x - world.x - world.w;
  Measured& m = measured_[&text];
  if (m.text == text.text && m.font == text.font.path && m.box == box && m.size == text.size &&
      m.scale == scale_ && m.key == key_ && m.wrap == text.wrap && m.bold == text.bold &&
      m.rich == text.richText && m.world.x == world.x && m.world.w == world.w)
    return m.need;
  m = {text.text, text.font.path, box,       world,         text.size,
       scale_,    key_,           text.wrap, text.bold,     text.richText,
       TextNeed(text, o, box, world)};
  return m.need;
}

TextGrowth::Need TextGrowth::TextNeed(const Text& text, const GameObject& o, Vec2 box,
                                      const Rect& world) {
  const int own = text.size;
  const int wanted = std::max(1, static_cast<int>(std::lround(own * scale_)));
  if (wanted <= own) return {};
  const float wrapAt = text.wrap ? box.x : 0;
  const TextRoom authored = measure_(text, wrapAt, own);
  if (authored.lines <= 0) return {};
  // As far as kMostTextBoxGrowth times the box, and never wider or higher
  // than the screen.
  const float mostX = std::clamp(box.x * (kMostTextBoxGrowth - 1), 0.0f, canvas_.x - box.x);
  const float mostY = std::clamp(box.y * (kMostTextBoxGrowth - 1), 0.0f, canvas_.y - box.y);
  Vec2 grow{0, 0};
  const float ownLine = authored.height / static_cast<float>(authored.lines);
  const bool label = authored.lines == 1 && box.y < 2 * ownLine;
  float width = wrapAt;
  float shiftX = 0;
  if (label) {
    // Wider, as far as the screen lets it: about its pivot, or for a box of
    // its own near the screen's edge, also away from it. Past that it wraps
    // in the room it has, and grows higher.
    const TextRoom line = measure_(text, 0, wanted);
    const float need = line.width + 0.2f * static_cast<float>(wanted) -
                       std::max(box.x, authored.width + 0.2f * static_cast<float>(own));
    if (need > 0) {
      // The box that grows: the text's, or the one it is stretched with.
      const GameObject* grower = &o;
      while (Stretched(*grower, 0) && grower->parent() &&
             !grower->parent()->GetComponent<Canvas>())
        grower = grower->parent();
      Rect at = world;
      if (grower != &o) {
        at = grower->WorldRect();
        if (grower->IsMirrored()) at.x = canvas_.x - at.x - at.w;
      }
      const float px = grower->rect.pivot.x;
      const float left = std::max(0.0f, at.x), right = std::max(0.0f, canvas_.x - at.x - at.w);
      float room = mostX;
      if (grower == &o) {
        room = std::min(room, left + right);
      } else {
        if (px < 1) room = std::min(room, right / (1 - px));
        if (px > 0) room = std::min(room, left / px);
      }
      grow.x = std::clamp(need, 0.0f, room);
      if (grower == &o) {
        shiftX = std::max(0.0f, px * grow.x - left) - std::max(0.0f, (1 - px) * grow.x - right);
      }
      width = grow.x >= need ? 0 : (text.wrap ? box.x + grow.x : 0);
    }
  }
  TextRoom shown = measure_(text, width, wanted);
  if (!label && text.wrap) {
    // A line that comes out wider than the box (a long word; a line broken
    // at the box's width that measures a little wider whole) widens it.
    for (int tries = 0; tries < 4 && shown.width > box.x + grow.x + 1 && grow.x < mostX; ++tries) {
      grow.x = std::min(mostX, shown.width + 1 - box.x);
      shown = measure_(text, box.x + grow.x, wanted);
    }
  }
  // A box that grows keeps a little room about its lines.
  float higher = shown.height - std::max(box.y, authored.height);
  if (higher > 0) higher += 0.15f * shown.height / static_cast<float>(std::max(1, shown.lines));
  grow.y = std::clamp(higher, 0.0f, mostY);
  return {grow, shiftX};
}

}  // namespace cp::player
