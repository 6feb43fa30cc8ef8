// The plan of a scene's pictures: each at the size of the Image that will
// draw it, those on screen first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "command_line.h"
#include "flow/presentation.h"
#include "picture_plan.h"
#include "platform/ui/elements.h"
#include "player.h"
#include "registration.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

// Checks which pictures a scene will need and at what sizes. Most tests build a small scene, start
// it and inspect the list from PlanPictures; one walks the same scene in slices with
// PicturePlanner and expects the same entries, and the last uses the demo content. An entry is a
// path with a size and a priority, so one file shown at two sizes gives two entries.
class PicturePlanTest : public test::EngineTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first; the component types are then registered before a test
    // builds or loads anything.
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
  // Compares path and size exactly, without a tolerance. The result points into plan, so it is
  // valid only while that vector lives unchanged; null means there is no such entry.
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
  // Hidden pictures are planned too, but must come after back.svg, the one on screen.
  panel->SetActive(false);
  // Not under a canvas: never drawn.
  Picture(scene().CreateObject("Loose"), "loose.svg");
  scene().Start();

  const std::vector<PlannedPicture> plan = PlanPictures(scene());
  // back.svg at 1920x1080, card.svg at 800x400 and card.svg at 400x200. The two cards of 400x200
  // share an entry, and the count leaves no room for loose.svg.
  ASSERT_EQ(plan.size(), 3u) << "one entry per picture and size";
  EXPECT_EQ(plan[0].path, "back.svg");
  EXPECT_EQ(plan[0].priority, 0);
  EXPECT_NE(Find(plan, "card.svg", {800, 400}), nullptr);
  EXPECT_NE(Find(plan, "card.svg", {400, 200}), nullptr);
  EXPECT_EQ(Find(plan, "loose.svg", {100, 100}), nullptr);
}

TEST_F(PicturePlanTest, AComponentsPictureIsPlannedInTheImageItsNameMatches) {
  GameObject* panel = Box("Panel", {0, 0, 1920, 1080});
  // Has no picture of its own, so office.svg can enter the plan only through the component added
  // below.
  Image* back = Picture(Box("Back", {0, 0, 1920, 1080}, panel), "");
  Picture(Box("Icon", {10, 10, 64, 64}, panel), "icon.svg");
  auto* changer = panel->AddComponent<ChangeBackground>();
  // Ties the component to Back, whose size the plan must use; the 64x64 Icon in the same panel is
  // there to be passed over.
  changer->backgroundComponent = back;
  changer->defaultBackgroundImage.path = "office.svg";
  panel->SetActive(false);
  scene().Start();

  const std::vector<PlannedPicture> plan = PlanPictures(scene());
  EXPECT_NE(Find(plan, "office.svg", {1920, 1080}), nullptr);
  EXPECT_EQ(Find(plan, "office.svg", {64, 64}), nullptr) << "only where it goes";
}

// Walked a slice at a time, the plan finds what one walk finds; an object
// destroyed between slices is left out.
TEST_F(PicturePlanTest, ASlicedWalkFindsWhatOneWalkFinds) {
  GameObject* list = Box("List", {0, 0, 1920, 1080});
  // The widths run from 100 to 106 and the two files alternate. Since 2 and 7 share no factor, all
  // 14 pairs occur, and the 300 rows repeat them many times, also across slices.
  for (int i = 0; i < 300; ++i)
    Picture(Box("Row", {0, static_cast<float>(i), 100.0f + static_cast<float>(i % 7), 10}, list),
            i % 2 ? "a.svg" : "b.svg");
  GameObject* doomed = Box("Doomed", {0, 0, 333, 333});
  Picture(doomed, "doomed.svg");
  scene().Start();
  const std::vector<PlannedPicture> whole = PlanPictures(scene());

  PicturePlanner planner(scene());
  std::vector<PlannedPicture> sliced;
  int slices = 1;
  while (planner.Step(0, sliced)) ++slices;
  EXPECT_GT(slices, 1) << "a walk with no time left goes on in the next slice";
  // Puts both lists in one order and blanks the priorities, so only paths and sizes are compared.
  // It works on a copy; the lists themselves stay as they were.
  auto sorted = [](std::vector<PlannedPicture> v) {
    std::sort(v.begin(), v.end(), [](const PlannedPicture& a, const PlannedPicture& b) {
      return std::tie(a.path, a.size.x, a.size.y) < std::tie(b.path, b.size.x, b.size.y);
    });
    for (PlannedPicture& p : v) p.priority = 0;
    return v;
  };
  EXPECT_EQ(sorted(sliced), sorted(whole));
  EXPECT_EQ(whole.size(), 15u);  // 2 pictures x 7 widths, and the doomed one

  PicturePlanner again(scene());
  std::vector<PlannedPicture> found;
  // The walk must still be unfinished here, otherwise the destruction below would not fall between
  // two slices.
  ASSERT_TRUE(again.Step(0, found));
  scene().Destroy(doomed);
  // Flushed at once, so the object is really gone when the planner goes on.
  scene().FlushDestroyed();
  while (again.Step(0, found)) {
  }
  EXPECT_EQ(std::count_if(found.begin(), found.end(),
                          [](const PlannedPicture& p) { return p.path == "doomed.svg"; }),
            0);
}

// On the demo content: a case's picture where its panel shows it, an image
// quiz's answer in the answer slot its panel finds beneath itself, and a
// dialog's background in the registry's main background.
TEST_F(PicturePlanTest, TheDemosCasePicturesArePlannedWhereTheyAreShown) {
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadIntoEngine(DefaultScenePath(), DefaultCoursePath(), errors)) << errors[0];
  // The scene that LoadIntoEngine has just put into the engine, which is the one to plan and
  // search.
  Scene& demo = *Engine::Get().scene();
  const std::vector<PlannedPicture> plan = PlanPictures(demo);
  // Two levels up from the course file: content/demo/course.yaml leads to content/pics.
  const std::string pics =
      std::filesystem::path(DefaultCoursePath()).parent_path().parent_path() / "pics";
  struct Case {
    const char* picture;
    const char* where;
  };
  for (const Case& c : {Case{"welcome.svg", "/Canvas/DessinPanel/Picture"},
                        Case{"team.svg", "/Canvas/QuizImagesPanel/Three/S1/Picture"},
                        Case{"office.svg", "/Canvas/Background"}}) {
    SCOPED_TRACE(c.picture);
    GameObject* slot = demo.FindPath(c.where);
    ASSERT_NE(slot, nullptr);
    // The slot's rectangle as laid out in the scene gives the expected size, so a change to the
    // demo's layout needs no change here.
    const Rect r = slot->WorldRect();
    const std::string path = (std::filesystem::path(pics) / c.picture).lexically_normal().string();
    // Not Find(), because the paths must be normalised first: content/demo/../pics/team.svg and
    // content/pics/team.svg name the same file but differ as strings.
    const bool planned = std::any_of(plan.begin(), plan.end(), [&](const PlannedPicture& p) {
      return std::filesystem::path(p.path).lexically_normal() == path && p.size.x == r.w &&
             p.size.y == r.h;
    });
    EXPECT_TRUE(planned) << path << " at " << r.w << "x" << r.h;
  }
}

}  // namespace
}  // namespace cp::player
