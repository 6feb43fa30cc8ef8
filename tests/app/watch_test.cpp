// --watch: an edit of the course on disk while the player runs shows on the
// same case; a broken edit keeps what is on screen and shows its problems.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialog/picture_panels.h"
#include "flow/game_data.h"
#include "flow/ui_activator.h"
#include "platform/engine.h"
#include "platform/ui/elements.h"
#include "player.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

namespace fs = std::filesystem;


class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // A copy of the demo content that the test may edit.
    fs::copy(test::SourceDir() + "/content", dir.path() / "content", fs::copy_options::recursive);
    course = dir.path() / "content" / "demo" / "course.yaml";
  }
  // The text the picture case on screen shows.
  std::string ShownText() {
    UIActivator* registry = UIActivator::Instance();
    if (!registry || !registry->dessinPanel) return "";
    GameObject* panel = registry->dessinPanel->gameObject();
    if (!panel->activeInHierarchy()) return "";
    std::string text;
    for (Text* t : panel->GetComponentsInChildren<Text>())
      if (t->text.size() > text.size()) text = t->text;
    return text;
  }
  test::TempDir dir;
  fs::path course;
};

TEST_F(WatchTest, AnEditedCaseTextShowsOnTheSameCase) {
  Options o;
  o.scene = (dir.path() / "content" / "scene.yaml").string();
  o.course = course.string();
  o.dataDir = (dir.path() / "data").string();
  o.offscreen = true;
  o.watch = true;
  o.start = StartAt{2, 1, 3};
  o.language = "fr";
  Player player(o);
  ASSERT_TRUE(player.Start());
  const std::string before = ShownText();
  ASSERT_FALSE(before.empty()) << "no picture case on screen at 2/1/3";
  const GameData at = *GameData::Instance();

  std::string text = test::ReadFile(course);
  const size_t where = text.find(before);
  ASSERT_NE(where, std::string::npos) << "the shown text is not written as is in the course";
  EXPECT_FALSE(player.CheckForChanges());  // nothing changed yet
  text.replace(where, before.size(), "Un texte changé pendant le jeu.");
  std::ofstream(course, std::ios::binary) << text;
  // A later modification time, however coarse the file system's clock.
  fs::last_write_time(course, fs::last_write_time(course) + std::chrono::seconds(2));

  ASSERT_TRUE(player.CheckForChanges());
  EXPECT_TRUE(player.LoadProblems().empty());
  EXPECT_EQ(ShownText(), "Un texte changé pendant le jeu.");
  EXPECT_EQ(GameData::Instance()->ChapterIndex, at.ChapterIndex);
  EXPECT_EQ(GameData::Instance()->SubChapterIndex, at.SubChapterIndex);
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, at.ContentPanelIndex);

  // A broken edit: the case stays, and the problem is named with its line.
  std::ofstream(course, std::ios::app) << "  - alias: [broken\n";
  fs::last_write_time(course, fs::last_write_time(course) + std::chrono::seconds(4));
  ASSERT_TRUE(player.CheckForChanges());
  ASSERT_FALSE(player.LoadProblems().empty());
  EXPECT_NE(player.LoadProblems().front().find(course.string() + ":"), std::string::npos)
      << player.LoadProblems().front();
  EXPECT_EQ(ShownText(), "Un texte changé pendant le jeu.");
}

}  // namespace
}  // namespace cp::player
