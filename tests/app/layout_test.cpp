// Layout rectangles (anchors, pivot, stretch, nested scale) and the canvas
// scaled to a window, against rectangles computed by hand.
#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "testkit/engine_fixture.h"
#include "visual_tree.h"

namespace cp::player {
namespace {

// Checks where objects land, first on the canvas and then on the output. The LayoutTest cases
// build small object trees and compare world rectangles, or the visuals collected from the scene,
// with values worked out by hand. The CanvasViewTest cases need no scene: they map canvas
// coordinates to output pixels and back. Canvas coordinates start at the top left, with y growing
// downwards.
class LayoutTest : public test::EngineTest {};

struct RectCase {
  const char* name;
  // Created without a parent object, so its anchors refer to the whole canvas.
  RectTransform parent;  // a root on the 1920x1080 canvas
  RectTransform child;
  Rect expected;  // the child's world rectangle
};

// Positional shorthand for the tables. The anchors and the pivot are fractions, of the parent's
// size and of the rectangle's own size; position and size are in the parent's units.
RectTransform Make(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size,
                   Vec2 scale = {1, 1}) {
  RectTransform r;
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.pivot = pivot;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  r.localScale = scale;
  return r;
}

// With the anchors at opposite corners the size is added to the parent's, so {0, 0} means exactly
// 1920x1080.
const RectTransform kFullCanvas = Make({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});

TEST_F(LayoutTest, RectanglesMatchHandComputedOnes) {
  // Size is the anchor span times the parent's size, plus sizeDelta; the pivot point then sits at
  // the anchor plus the position. "stretch with margins": 1920 - 40 = 1880 wide, centred on 960,
  // so x = 960 - 940 = 20. "nested scale": the child's centre is (200, 100) inside the parent,
  // which doubles to (400, 200) and lands at (500, 300); 50 units become 100, so the corner is
  // (450, 250).
  const RectCase cases[] = {
      {"centred",
       kFullCanvas,
       Make({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}),
       {910, 490, 100, 100}},
      {"top-left corner",
       kFullCanvas,
       Make({0, 0}, {0, 0}, {0, 0}, {20, 30}, {200, 50}),
       {20, 30, 200, 50}},
      {"bottom-right corner",
       kFullCanvas,
       Make({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 40}),
       {1810, 1030, 100, 40}},
      {"stretch",
       kFullCanvas,
       Make({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
       {0, 0, 1920, 1080}},
      {"stretch with margins",
       kFullCanvas,
       Make({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -20}),
       {20, 10, 1880, 1060}},
      {"bar along the bottom",
       kFullCanvas,
       Make({0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 120}),
       {0, 960, 1920, 120}},
      {"pivot shifts the rectangle",
       kFullCanvas,
       Make({.5f, .5f}, {.5f, .5f}, {1, 0}, {0, 0}, {300, 100}),
       {660, 540, 300, 100}},
      {"scale about the pivot",
       kFullCanvas,
       Make({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {.5f, .5f}),
       {910, 515, 100, 50}},
      // Parent at (100,100), 400x200 scaled by 2: its frame maps 1 unit to 2.
      {"nested scale",
       Make({0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}, {2, 2}),
       Make({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {50, 50}),
       {450, 250, 100, 100}},
      {"nested stretch inside a scaled parent",
       Make({0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200}, {.5f, .5f}),
       Make({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}),
       {5, 5, 190, 90}},
      {"anchored position inside a parent",
       Make({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {800, 400}),
       Make({0, 0}, {0, 0}, {0, 0}, {40, 60}, {100, 50}),
       {600, 400, 100, 50}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* parent = scene().CreateObject("Parent");
    parent->rect = c.parent;
    GameObject* child = scene().CreateObject("Child", parent);
    child->rect = c.child;
    Rect r = child->WorldRect();
    EXPECT_NEAR(r.x, c.expected.x, 1e-3);
    EXPECT_NEAR(r.y, c.expected.y, 1e-3);
    EXPECT_NEAR(r.w, c.expected.w, 1e-3);
    EXPECT_NEAR(r.h, c.expected.h, 1e-3);
    // Clears this case's pair before the next one is built in the same scene.
    scene().Destroy(parent);
    scene().FlushDestroyed();
  }
}

// The view is animated but its button is measured, which shows that both offset and alpha reach
// the children.
TEST_F(LayoutTest, ViewSlideMovesTheWholeSubtree) {
  GameObject* view = scene().CreateObject("View");
  view->AddComponent<Canvas>();
  view->rect = kFullCanvas;
  auto* ui = view->AddComponent<UIView>();
  ui->slideFrom = {300, 0};
  ui->fade = true;
  ui->startHidden = true;
  GameObject* button = scene().CreateObject("Button", view);
  button->rect = Make({0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 50});
  scene().Start();
  ui->Show();  // from hidden, over 0.3 s
  std::vector<Visual> visuals;
  CollectVisuals(scene(), visuals);
  const Visual* v = FindVisual(visuals, button);
  ASSERT_NE(v, nullptr);
  // The first moment of the slide: the button's own 10 plus the full offset of 300.
  EXPECT_FLOAT_EQ(v->rect.x, 310);
  EXPECT_FLOAT_EQ(v->alpha, 0);
  Run(0.15f);
  CollectVisuals(scene(), visuals);
  // Looked up again after each collection, because v refers to an entry of the refilled vector.
  v = FindVisual(visuals, button);
  // Half of 0.3 s leaves half the offset, 150 + 10 = 160. The tolerance of 6 px is 2% of the way,
  // room for time advancing in steps.
  EXPECT_NEAR(v->rect.x, 160, 6);
  EXPECT_NEAR(v->alpha, 0.5f, 0.06f);
  // 0.45 s in total, past the end of the animation, so the final values must be exact.
  Run(0.3f);
  CollectVisuals(scene(), visuals);
  v = FindVisual(visuals, button);
  EXPECT_FLOAT_EQ(v->rect.x, 10);
  EXPECT_FLOAT_EQ(v->alpha, 1);
}

TEST_F(LayoutTest, InactiveObjectsAndTheirChildrenAreNotOnScreen) {
  GameObject* a = scene().CreateObject("A");
  GameObject* b = scene().CreateObject("B", a);
  GameObject* c = scene().CreateObject("C");
  GameObject* data = scene().CreateObject("Data");  // outside every canvas: never drawn
  a->AddComponent<Canvas>();
  c->AddComponent<Canvas>();
  scene().CreateObject("Label", data)->AddComponent<Text>();
  scene().Start();
  // Switches off only A; B remains active itself and must vanish through its parent.
  a->SetActive(false);
  std::vector<Visual> visuals;
  CollectVisuals(scene(), visuals);
  EXPECT_EQ(FindVisual(visuals, a), nullptr);
  EXPECT_EQ(FindVisual(visuals, b), nullptr);
  // C counts although it carries nothing but a Canvas, while Data and its Label do not, Text or no
  // Text.
  ASSERT_EQ(visuals.size(), 1u);
  EXPECT_EQ(visuals[0].object, c);
}

struct CanvasCase {
  const char* name;
  Vec2 output;
  float scale;
  Vec2 offset;
  PixelRect button;  // the canvas rectangle (480, 270, 960, 540) on the output
};

// The scale is the smaller of the two ratios and the rest is split into equal bars. For 1000x1000
// that is 1000 / 1920, giving a height of 562.5 and bars of (1000 - 562.5) / 2 = 218.75.
TEST(CanvasViewTest, CanvasFitsTheOutputWithBars) {
  const CanvasCase cases[] = {
      {"same aspect, smaller", {1280, 720}, 2.0f / 3, {0, 0}, {320, 180, 640, 360}},
      {"same aspect, exact", {1920, 1080}, 1, {0, 0}, {480, 270, 960, 540}},
      {"wider: bars left and right", {2560, 1080}, 1, {320, 0}, {800, 270, 960, 540}},
      {"square: bars above and below",
       {1000, 1000},
       1000.0f / 1920,
       {0, 218.75f},
       {250, 359, 500, 282}},
      {"portrait phone", {1080, 1920}, 0.5625f, {0, 656.25f}, {270, 808, 540, 304}},
  };
  for (const CanvasCase& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasView view({1920, 1080}, c.output);
    EXPECT_NEAR(view.scale(), c.scale, 1e-5);
    EXPECT_NEAR(view.offset().x, c.offset.x, 1e-3);
    EXPECT_NEAR(view.offset().y, c.offset.y, 1e-3);
    // Edges are rounded, not sizes. In the square case the top, 359.375, becomes 359 and the
    // bottom, 640.625, becomes 641, so the height is 282, although 281.25 alone would round to
    // 281.
    EXPECT_EQ(view.ToOutput(Rect{480, 270, 960, 540}), c.button);
    // Back from the output to the canvas.
    Vec2 corner = view.ToCanvas(view.ToOutput(Vec2{480, 270}));
    EXPECT_NEAR(corner.x, 480, 1e-2);
    EXPECT_NEAR(corner.y, 270, 1e-2);
  }
}

// The shared edge 333 falls at 173.4375 on the output. Both rectangles must round it to the same
// 173, or a gap or an overlap of one pixel would show between them.
TEST(CanvasViewTest, NeighbouringRectanglesShareTheirEdge) {
  CanvasView view({1920, 1080}, {1000, 1000});
  PixelRect left = view.ToOutput(Rect{0, 0, 333, 100});
  PixelRect right = view.ToOutput(Rect{333, 0, 333, 100});
  EXPECT_EQ(left.x + left.w, right.x);
}

}  // namespace
}  // namespace cp::player
