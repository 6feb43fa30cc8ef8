// A right-to-left screen mirrors the layout once: every object shows at the
// mirror image of its authored place about the canvas, what components read
// and set stays as authored, and an object marked mirror: false (with all
// beneath it) keeps its place.
#include <gtest/gtest.h>

#include "platform/ui/elements.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Gives objects authored rectangles, switches the scene's direction and compares what WorldRect
// and WorldPosition then report. The rule checked is that a rectangle at x with width w shows at W
// - x - w, with W the canvas width and y, w and h unchanged. No frame runs between the switch and
// the reading, so positions must follow the direction at once; only the layout group needs its own
// Layout call. Opting out, reparenting and anchored fills are then checked as consequences of that
// rule.
class MirrorTest : public test::EngineTest {
 protected:
  void RightToLeft(bool on) {
    scene().direction = on ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight;
  }
  // The tolerance absorbs float rounding from anchors, pivots and scale; the last argument names
  // the object in a failure.
  static void ExpectRect(const Rect& r, Rect expected, const std::string& what) {
    EXPECT_NEAR(r.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(r.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(r.w, expected.w, 0.01f) << what;
    EXPECT_NEAR(r.h, expected.h, 0.01f) << what;
  }
};

// Five arguments of the same type stand in a row, so a swapped pair still compiles. The order is
// both anchors, pivot, position, size.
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

TEST_F(MirrorTest, EveryRectangleShowsAtItsMirrorImageAboutTheCanvas) {
  struct Case {
    const char* name;
    RectTransform parent, child;
  };
  // In the first case the child lies at x 60 with width 150, so it must show at 1920 - 60 - 150 =
  // 1710. The off-centre parent proves that the axis is the canvas, not the parent: the child's
  // pivot at 100 + 0.25 * 800 + 40 = 340 must move to 1580.
  const Case cases[] = {
      {"top-left corner", Make({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
       Make({0, 0}, {0, 0}, {0, 0}, {60, 30}, {150, 150})},
      {"bottom-right, pivot at the corner", Make({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
       Make({1, 1}, {1, 1}, {1, 1}, {-60, -30}, {130, 130})},
      {"stretched with uneven margins", Make({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
       Make({0, 0}, {1, 1}, {.2f, .5f}, {-30, 0}, {-100, -40})},
      {"in an off-centre parent, scaled", Make({0, 0}, {0, 0}, {0, 0}, {100, 50}, {800, 400}),
       Make({.25f, .5f}, {.25f, .5f}, {.8f, .5f}, {40, 10}, {200, 100}, {1.5f, 1})},
      {"a bar along the top", Make({0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 100}),
       Make({0, 0}, {0, 0}, {0, 0}, {1000, 62}, {420, 26})},
  };
  const float W = scene().canvasSize.x;
  for (const Case& c : cases) {
    GameObject* parent = scene().CreateObject("Parent");
    parent->rect = c.parent;
    GameObject* child = scene().CreateObject("Child", parent);
    child->rect = c.child;
    RightToLeft(false);
    // Measured left to right first, as the reference for the same object once mirrored.
    const Rect ltr = child->WorldRect();
    const Vec2 ltrPivot = child->WorldPosition();
    const Vec2 local = child->LocalPosition();
    RightToLeft(true);
    EXPECT_TRUE(child->IsMirrored()) << c.name;
    ExpectRect(child->WorldRect(), {W - ltr.x - ltr.w, ltr.y, ltr.w, ltr.h}, c.name);
    // The pivot is a point, so no width is subtracted, unlike for the rectangle.
    EXPECT_NEAR(child->WorldPosition().x, W - ltrPivot.x, 0.01f) << c.name;
    EXPECT_NEAR(child->WorldPosition().y, ltrPivot.y, 0.01f) << c.name;
    // What the game reads stays as authored.
    EXPECT_EQ(child->rect.anchoredPosition, c.child.anchoredPosition) << c.name;
    EXPECT_EQ(child->LocalPosition(), local) << c.name;
    // Placing it at a point of the screen puts it there, and back.
    child->SetWorldPosition({300, 200});
    EXPECT_NEAR(child->WorldPosition().x, 300, 0.01f) << c.name;
    EXPECT_NEAR(child->WorldPosition().y, 200, 0.01f) << c.name;
    RightToLeft(false);
    // Placing it at 300 while mirrored stored the authored position, so left to right it shows at
    // the mirror image of that point, 1620.
    EXPECT_NEAR(child->WorldPosition().x, W - 300, 0.01f) << c.name;
    scene().Destroy(parent);
    scene().FlushDestroyed();
  }
}

TEST_F(MirrorTest, AnObjectThatOptsOutKeepsItsPlaceAndSoDoesAllBeneathIt) {
  GameObject* panel = test::Box(scene(), "Panel", {0, 0, 1920, 1080});
  GameObject* word = test::Box(scene(), "Word", {100, 300, 600, 100}, panel);
  GameObject* slot = test::Box(scene(), "Slot", {20, 10, 80, 80}, word);
  GameObject* label = test::Box(scene(), "Label", {1500, 40, 300, 60}, panel);
  // Set on the word alone; the slot beneath keeps its own flag and must still count as not
  // mirrored. It stays at 100 + 20 = 120 and 300 + 10 = 310.
  word->mirror = false;
  RightToLeft(true);
  ExpectRect(word->WorldRect(), {100, 300, 600, 100}, "the opted-out object");
  ExpectRect(slot->WorldRect(), {120, 310, 80, 80}, "beneath it");
  EXPECT_FALSE(slot->IsMirrored());
  ExpectRect(label->WorldRect(), {1920 - 1500 - 300, 40, 300, 60}, "its mirrored sibling");
}

TEST_F(MirrorTest, MovingAnObjectAcrossTheOptOutKeepsItWhereItShows) {
  GameObject* panel = test::Box(scene(), "Panel", {0, 0, 1920, 1080});
  GameObject* board = test::Box(scene(), "Board", {200, 200, 800, 400}, panel);
  board->mirror = false;
  GameObject* piece = test::Box(scene(), "Piece", {1200, 700, 100, 100}, panel);
  RightToLeft(true);
  const Rect before = piece->WorldRect();
  EXPECT_NEAR(before.x, 1920 - 1200 - 100, 0.01f);
  // The piece shows at x 620 and goes from a mirrored parent to one that is not. Its stored
  // position has to be worked out anew, 420 from the board's left edge at 200, or it would jump.
  piece->SetParent(board, true);
  ExpectRect(piece->WorldRect(), before, "after the move");
  piece->SetParent(panel, true);
  ExpectRect(piece->WorldRect(), before, "and back");
}

TEST_F(MirrorTest, ALayoutGroupRunsRightToLeftAndASlidersFillGrowsFromTheRight) {
  GameObject* row = test::Box(scene(), "Row", {100, 100, 1000, 100});
  auto* group = row->AddComponent<HorizontalLayoutGroup>();
  group->spacing = 20;
  GameObject* first = test::Box(scene(), "First", {0, 0, 200, 80}, row);
  GameObject* second = test::Box(scene(), "Second", {0, 0, 300, 80}, row);
  RightToLeft(true);
  // The row shows from 820 to 1820. The first child takes 1620 to 1820, and after the gap of 20
  // the second ends at 1600.
  group->Layout();
  const float W = scene().canvasSize.x;
  // The row's start is its right edge on screen: the first child there.
  const float rowRight = W - 100;
  EXPECT_NEAR(first->WorldRect().x + first->WorldRect().w, rowRight, 0.01f);
  EXPECT_NEAR(second->WorldRect().x + second->WorldRect().w, rowRight - 200 - 20, 0.01f);
  EXPECT_LT(second->WorldRect().x, first->WorldRect().x);

  // A fill anchored from 0 to the value, as a slider places it.
  GameObject* track = test::Box(scene(), "Track", {400, 500, 400, 20});
  GameObject* fill = scene().CreateObject("Fill", track);
  // The anchors span a quarter of the 400-wide track and the size adds nothing, so the fill is 100
  // wide. The track shows from 1120 to 1520, which puts the fill at 1420 to 1520.
  fill->rect = Make({0, 0}, {0.25f, 1}, {0, .5f}, {0, 0}, {0, 0});
  const Rect f = fill->WorldRect();
  EXPECT_NEAR(f.x + f.w, W - 400, 0.01f);  // flush with the track's right end
  EXPECT_NEAR(f.w, 100, 0.01f);
}

}  // namespace
}  // namespace cp
