// The plan of a scene's pictures: each at the size of the Image that will
// draw it, those on screen first.
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/presentation.h"
#include "picture_plan.h"
#include "platform/ui/elements.h"
#include "registration.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

class PicturePlanTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  GameObject* Box(const char* name, Rect r, GameObject* parent = nullptr) {
    return test::Box(scene(), name, r, parent);
  }
  Image* Picture(GameObject* o, const char* path) {
    auto* image = o->AddComponent<Image>();
    image->picture.path = path;
    return image;
  }
  static const PlannedPicture* Find(const std::vector<PlannedPicture>& plan, const char* path,
                                    Vec2 size) {
    auto it = std::find_if(plan.begin(), plan.end(), [&](const PlannedPicture& p) {
      return p.path == path && p.size.x == size.x && p.size.y == size.y;
    });
    return it == plan.end() ? nullptr : &*it;
  }
};

TEST_F(PicturePlanTest, ImagesArePlannedAtTheirSizeThoseOnScreenFirst) {
  GameObject* screen = Box("Screen", {0, 0, 1920, 1080});
  Picture(screen, "back.svg");
  GameObject* panel = Box("Panel", {0, 0, 1920, 1080});
  Picture(Box("Card", {100, 100, 800, 400}, panel), "card.svg");
  Picture(Box("Small card", {100, 600, 400, 200}, panel), "card.svg");
  Picture(Box("Same size", {1000, 600, 400, 200}, panel), "card.svg");
  panel->SetActive(false);
  // Not under a canvas: never drawn.
  Picture(scene().CreateObject("Loose"), "loose.svg");
  scene().Start();

  const std::vector<PlannedPicture> plan = PlanPictures(scene());
  ASSERT_EQ(plan.size(), 3u) << "one entry per picture and size";
  EXPECT_EQ(plan[0].path, "back.svg");
  EXPECT_EQ(plan[0].priority, 0);
  EXPECT_NE(Find(plan, "card.svg", {800, 400}), nullptr);
  EXPECT_NE(Find(plan, "card.svg", {400, 200}), nullptr);
  EXPECT_EQ(Find(plan, "loose.svg", {100, 100}), nullptr);
}

TEST_F(PicturePlanTest, AComponentsPictureIsPlannedInTheImageItsNameMatches) {
  GameObject* panel = Box("Panel", {0, 0, 1920, 1080});
  Image* back = Picture(Box("Back", {0, 0, 1920, 1080}, panel), "");
  Picture(Box("Icon", {10, 10, 64, 64}, panel), "icon.svg");
  auto* changer = panel->AddComponent<ChangeBackground>();
  changer->backgroundComponent = back;
  changer->defaultBackgroundImage.path = "office.svg";
  panel->SetActive(false);
  scene().Start();

  const std::vector<PlannedPicture> plan = PlanPictures(scene());
  EXPECT_NE(Find(plan, "office.svg", {1920, 1080}), nullptr);
  EXPECT_EQ(Find(plan, "office.svg", {64, 64}), nullptr) << "only where it goes";
}

}  // namespace
}  // namespace cp::player
