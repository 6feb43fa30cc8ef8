// The camera's jumps between authored positions as the learner reaches steps.
#include <gtest/gtest.h>

#include <limits>

#include "content/course_test_support.h"
#include "flow/game_data.h"
#include "platform/preferences.h"
#include "scene3d/camera_teleportation.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Drives CameraTeleportation on a small scene with a camera and two named target points. A test
// puts the learner at a chapter and case through GameData, calls CheckTeleportation, and looks at
// where the camera stands. Progress is kept twice: in the static teleportIndex, which outlives a
// scene, and in the TELEPORT_INDEX preference, from which LoadTeleportData restores it.
// CheckTeleportation moves nothing until a target has been set, as SetStartTeleportData does for
// the first one.
constexpr const char* kScene = R"(
objects:
  - name: GAME_MANAGER
    components: [{SaveLoadManager: {}}]
  - {name: First, position: [10, 2, -5]}
  - {name: Second, position: [-3.5, 1, 8.25]}
  - name: Camera
    position: [0, 1.5, -10]
    components:
      - CameraTeleportation:
          teleportCases:
            - {caseNo: 0, stepNo: 2, cameraPosition: /First}
            - {caseNo: 0, stepNo: 4, cameraPosition: /Second}
)";

class CameraTeleportTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    Load();
  }
  // Fetches both pointers again, because replacing the scene leaves the old ones dangling.
  void Load() {
    auto errors = test::LoadSceneText(scene(), kScene);
    ASSERT_TRUE(errors.empty()) << errors.front();
    camera = scene().FindPath("/Camera");
    teleport = camera->GetComponent<CameraTeleportation>();
  }
  // Case indexes count from 0 and stepNo from 1: stepNo 2 is reached with caseIndex 1, stepNo 4
  // with 3. Moves nothing by itself.
  void At(int chapter, int caseIndex) {
    GameData::Instance()->ChapterIndex = chapter;
    GameData::Instance()->ContentPanelIndex = caseIndex;
  }
  GameObject* camera = nullptr;
  CameraTeleportation* teleport = nullptr;
};

TEST_F(CameraTeleportTest, TheCameraJumpsAtEachTargetAndTheNextTargetIsStored) {
  EXPECT_TRUE(log.Contains("Player's start position is : (0.00, 1.50, -10.00)"));
  teleport->SetStartTeleportData();
  EXPECT_FALSE(Prefs().HasKey("TELEPORT_INDEX"));

  At(0, 1);  // the second case of chapter 0
  teleport->CheckTeleportation();
  EXPECT_EQ(camera->position(), (Vec3{10, 2, -5}));
  EXPECT_TRUE(log.Contains("Starting teleport process at CASE : 0, STEP : 1"));
  EXPECT_EQ(Prefs().GetInt("TELEPORT_INDEX"), 1);

  // Emptied so that the first jump's message cannot be taken for one from this step.
  log.Clear();
  At(0, 2);
  teleport->CheckTeleportation();
  EXPECT_EQ(camera->position(), (Vec3{10, 2, -5}));
  EXPECT_FALSE(log.ContainsPrefix("Starting teleport process"));

  At(0, 3);
  teleport->CheckTeleportation();
  EXPECT_EQ(camera->position(), (Vec3{-3.5f, 1, 8.25f}));
  EXPECT_EQ(Prefs().GetInt("TELEPORT_INDEX"), 2);

  // After the last target the target stays; the same step jumps again.
  teleport->CheckTeleportation();
  EXPECT_EQ(Prefs().GetInt("TELEPORT_INDEX"), 3);

  teleport->ResetPosition();
  EXPECT_EQ(camera->position(), (Vec3{0, 1.5f, -10}));
}

TEST_F(CameraTeleportTest, AfterARestartTheCameraGoesOnFromTheStoredTarget) {
  Prefs().SetInt("TELEPORT_INDEX", 2);
  // Set by hand to imitate a new process, since replacing the scene does not clear the static.
  CameraTeleportation::teleportIndex = 0;
  Engine::Get().SetScene(std::make_unique<Scene>());
  Load();
  teleport->LoadTeleportData();
  // The stored number is one above the target's index: 2 leads to index 1, which is Second.
  EXPECT_EQ(CameraTeleportation::teleportIndex, 1);
  EXPECT_EQ(camera->position(), (Vec3{-3.5f, 1, 8.25f}));
  EXPECT_TRUE(log.Contains("Player's loaded position is : (-3.50, 1.00, 8.25)"));
}

TEST_F(CameraTeleportTest, WithoutATargetOrStoredIndexNothingMoves) {
  At(0, 1);
  teleport->CheckTeleportation();  // no target set yet
  EXPECT_EQ(camera->position(), (Vec3{0, 1.5f, -10}));
  teleport->LoadTeleportData();
  EXPECT_TRUE(log.Contains("No teleport data saved!"));
  Prefs().SetInt("TELEPORT_INDEX", 9);  // the course has fewer targets now
  teleport->LoadTeleportData();
  EXPECT_EQ(camera->position(), (Vec3{0, 1.5f, -10}));
  // A damaged store's extreme values address no target, without overflowing.
  for (int stored : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, -5}) {
    // The target is the stored value less one, so 0 gives -1 and the largest int lies far past the
    // two targets; plainly taking one from the smallest int would overflow.
    Prefs().SetInt("TELEPORT_INDEX", stored);
    log.Clear();
    teleport->LoadTeleportData();
    EXPECT_EQ(camera->position(), (Vec3{0, 1.5f, -10})) << stored;
    EXPECT_TRUE(log.ContainsPrefix("SetLocalTeleport: no teleport target ")) << stored;
  }
}

TEST_F(CameraTeleportTest, TheIndexSurvivesASceneReload) {
  teleport->SetStartTeleportData();
  At(0, 1);
  teleport->CheckTeleportation();
  Engine::Get().SetScene(std::make_unique<Scene>());
  Load();
  // LoadTeleportData is not called here: the static alone carries the 1 into the new scene.
  EXPECT_EQ(CameraTeleportation::teleportIndex, 1);
}

}  // namespace
}  // namespace cp
