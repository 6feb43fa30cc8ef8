// Parent changes, tag and name lookups.
#include <gtest/gtest.h>

#include "platform/scene.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

using HierarchyTest = test::EngineTest;

TEST_F(HierarchyTest, SetParentKeepsOrResetsTheOnScreenPosition) {
  scene().canvasSize = {1000, 500};
  GameObject* a = scene().CreateObject("A");
  a->rect.sizeDelta = {400, 200};
  a->rect.anchoredPosition = {-200, 0};
  a->rect.localScale = {2, 2};
  GameObject* b = scene().CreateObject("B");
  b->rect.sizeDelta = {50, 50};
  b->rect.anchoredPosition = {100, 50};
  GameObject* c = scene().CreateObject("C");
  // C starts with B's rect, so the two differ only in the flag passed to SetParent.
  c->rect = b->rect;
  scene().Start();

  Vec2 before = b->WorldPosition();
  // B's pivot is at (600, 300) and A's at (300, 250) with scale 2, so keeping the place needs an
  // offset of (150, 25) in A's frame: 300 + 150*2 = 600, 250 + 25*2 = 300.
  b->SetParent(a, true);
  EXPECT_NEAR(b->WorldPosition().x, before.x, 1e-3);
  EXPECT_NEAR(b->WorldPosition().y, before.y, 1e-3);
  // The parent's scale now applies to the child's size.
  EXPECT_NEAR(b->WorldRect().w, 100, 1e-3);

  c->SetParent(a, false);
  // Same anchored position, now measured in A's frame: A's pivot is at (300, 250),
  // so C's pivot lands at 300 + 100*2, 250 + 50*2.
  EXPECT_NEAR(c->WorldPosition().x, 500, 1e-3);
  EXPECT_NEAR(c->WorldPosition().y, 350, 1e-3);
  EXPECT_EQ(a->childCount(), 2);
  EXPECT_EQ(a->FirstChild(), b);
}

// A size is read from the sizes above it: a stretched object's grows with its
// parents' (text growth included, scales left out), a fixed-size one's does not.
TEST_F(HierarchyTest, AnObjectsSizeFollowsTheSizesAboveItAndNotTheirScales) {
  scene().canvasSize = {1000, 500};
  GameObject* panel = scene().CreateObject("Panel");  // a fixed size, scaled
  panel->rect.sizeDelta = {400, 200};
  panel->rect.localScale = {2, 0.5f};
  panel->rect.textGrowth = {0, 40};
  GameObject* row = scene().CreateObject("Row");  // stretched across the panel, half its height
  row->SetParent(panel, false);
  row->rect.anchorMin = {0, 0};
  row->rect.anchorMax = {1, 0.5f};
  row->rect.sizeDelta = {-20, 10};
  row->rect.localScale = {3, 3};
  GameObject* badge = scene().CreateObject("Badge");  // fixed inside the row
  badge->SetParent(row, false);
  badge->rect.sizeDelta = {30, 30};
  GameObject* fill = scene().CreateObject("Fill");  // stretched inside the row
  fill->SetParent(row, false);
  fill->rect.anchorMin = {0, 0};
  fill->rect.anchorMax = {1, 1};
  fill->rect.sizeDelta = {0, 0};
  fill->rect.textGrowth = {5, 0};
  scene().Start();

  struct Case {
    GameObject* object;
    Vec2 size;
    Vec2 scale;  // the scales above it and its own, for its rectangle on the canvas
  };
  for (const Case& c : {Case{panel, {400, 240}, {2, 0.5f}}, Case{row, {380, 130}, {6, 1.5f}},
                        Case{badge, {30, 30}, {6, 1.5f}}, Case{fill, {385, 130}, {6, 1.5f}}}) {
    SCOPED_TRACE(c.object->name.str());
    EXPECT_FLOAT_EQ(c.object->Size().x, c.size.x);
    EXPECT_FLOAT_EQ(c.object->Size().y, c.size.y);
    EXPECT_FLOAT_EQ(c.object->WorldRect().w, c.size.x * c.scale.x);
    EXPECT_FLOAT_EQ(c.object->WorldRect().h, c.size.y * c.scale.y);
  }
  // The panel grows: the stretched row and its fill with it, the badge not.
  panel->rect.sizeDelta = {600, 200};
  EXPECT_FLOAT_EQ(row->Size().x, 580);
  EXPECT_FLOAT_EQ(fill->Size().x, 585);
  EXPECT_FLOAT_EQ(badge->Size().x, 30);
}

TEST_F(HierarchyTest, ReparentingUnderAnInactiveParentDisablesTheObject) {
  GameObject* hidden = scene().CreateObject("Hidden");
  hidden->SetActive(false);
  GameObject* item = scene().CreateObject("Item");
  scene().Start();
  // Item's own active flag stays set; activeInHierarchy also depends on the parents, so a null
  // parent, which moves it back to the top, makes it active again.
  item->SetParent(hidden);
  EXPECT_FALSE(item->activeInHierarchy());
  item->SetParent(nullptr);
  EXPECT_TRUE(item->activeInHierarchy());
}

TEST_F(HierarchyTest, TagAndNameLookupsSeeActiveObjectsOnly) {
  GameObject* manager = scene().CreateObject("Manager");
  manager->tag = "GameManager";
  GameObject* panel = scene().CreateObject("Panel");
  GameObject* child = scene().CreateObject("Child", panel);
  child->tag = "GameManager";
  scene().Start();
  // Both tagged objects are active here; the one created first is returned.
  EXPECT_EQ(scene().FindWithTag("GameManager"), manager);
  EXPECT_EQ(scene().FindObjectsWithTag("GameManager").size(), 2u);
  panel->SetActive(false);
  EXPECT_EQ(scene().FindObjectsWithTag("GameManager").size(), 1u);
  EXPECT_EQ(scene().Find("Child"), nullptr);
  // Unlike the lookups by name and tag, a path still finds an object under an inactive parent.
  EXPECT_EQ(scene().FindPath("/Panel/Child"), child);
  EXPECT_EQ(child->Path(), "/Panel/Child");
  EXPECT_EQ(scene().FindPath("/Panel/Nope"), nullptr);
}

TEST_F(HierarchyTest, LookupsSkipWhatIsDestroyedBeforeTheEndOfTheFrame) {
  GameObject* panel = scene().CreateObject("Panel");
  GameObject* child = scene().CreateObject("Child", panel);
  child->tag = "Marker";
  scene().Start();
  // No frame runs after Destroy, so the lookups must leave out the panel's child at once, although
  // only the panel was named.
  scene().Destroy(panel);
  EXPECT_EQ(scene().Find("Child"), nullptr);
  EXPECT_EQ(scene().FindWithTag("Marker"), nullptr);
  EXPECT_TRUE(scene().FindObjectsWithTag("Marker").empty());
}

TEST_F(HierarchyTest, AnObjectCannotBecomeItsOwnDescendant) {
  GameObject* a = scene().CreateObject("A");
  GameObject* b = scene().CreateObject("B", a);
  scene().Start();
  b->SetParent(a);  // already there: nothing happens
  // This would close a loop, as A is B's parent; the call leaves A at the top and logs a line
  // instead.
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(log.ContainsPrefix("SetParent: 'A' cannot become a child"));
}

}  // namespace
}  // namespace cp
