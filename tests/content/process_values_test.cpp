// The process-wide values: one list names them, one reset puts them back as
// at program start, and a scene reload keeps the run's values while the
// references into the old scene go with it.
#include "platform/process_values.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "account/login_panel.h"
#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "progress/score_manager.h"
#include "scene3d/camera_teleportation.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"
#include "survey/survey_manager.h"
#include "testkit/engine_fixture.h"
#include "testkit/manager_scene.h"

namespace cp {
namespace {

class ProcessValuesTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  // Matches whole names exactly, so "ScoreManager.TotalScore" is not found by a part of it.
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

// Asks the registry for its names by lifetime and looks up known ones in each list. Further names
// in either list do not fail the test, but a renamed or missing one does, and the message gives
// its name.
TEST_F(ProcessValuesTest, TheListNamesTheRunsValuesAndTheSceneReferencesApart) {
  const auto run = ProcessWideValues().Names(ValueLifetime::Run);
  const auto scene = ProcessWideValues().Names(ValueLifetime::Scene);
  for (const char* name : {"GameData", "ScoreManager.TotalScore", "ScoreManager.ScoreAddon",
                           "ScoreManager.SubChapterScore", "GameManager.EnableChapterPanel",
                           "GameManager.CheckContentPanelProgress", "LoginPanel.UserId",
                           "SurveyManager.surveyIndex", "SurveyManager.surveyContentIndex",
                           "CameraTeleportation.teleportIndex", "SliderComponent.CommonSliderValue",
                           "TopBar.firstSliderValueSet", "SlidingMainMenuPanel.IsOpened"})
    EXPECT_TRUE(Has(run, name)) << name;
  for (const char* name : {"ChapterButton.ClickedChapterButton",
                           "SubChapterButton.ClickedSubChapter", "ChapterSetter.ChapterIdStatic",
                           "QuizPanelSetter_V2.idForDatabase", "ScrabbleInstantiator.instantiated"})
    EXPECT_TRUE(Has(scene, name)) << name;
  // Goes through the full run list, not just the names above, so no value may have both lifetimes.
  // One direction is enough: a shared name would be met here too.
  for (const std::string& name : run) EXPECT_FALSE(Has(scene, name)) << name;
}

TEST_F(ProcessValuesTest, OneResetPutsEveryValueBackAsAtProgramStart) {
  // Each value is first moved off its start value, or the checks after the reset would pass
  // without a reset. The flags follow the same rule: EnableChapterPanel starts true and is set to
  // false, firstSliderValueSet the other way round.
  GameData::Instance()->ChapterIndex = 3;
  GameData::Instance()->SubChapterBadgeIndex = 2;
  ScoreManager::TotalScore = 40;
  ScoreManager::ScoreAddon = 7;
  ScoreManager::Instance()->SetSubChapterScore(9);
  GameManager::EnableChapterPanel = false;
  GameManager::CheckContentPanelProgress = true;
  LoginPanel::UserId = "42";
  SurveyManager::surveyIndex = 2;
  CameraTeleportation::teleportIndex = 5;
  TopBar::firstSliderValueSet = true;
  // This one has the Scene lifetime, unlike the values set above it, so the test also covers
  // ResetAll reaching both lifetimes.
  ChapterSetter::ChapterIdStatic = 4;

  ProcessWideValues().ResetAll();
  // Instance() is asked again after the reset, so the check holds no pointer from before it.
  EXPECT_EQ(GameData::Instance()->ChapterIndex, 0);
  EXPECT_EQ(GameData::Instance()->SubChapterBadgeIndex, 0);
  EXPECT_EQ(ScoreManager::TotalScore, 0);
  // The start value here is 2, not zero: a reset that merely cleared the numbers would fail on
  // this line.
  EXPECT_EQ(ScoreManager::ScoreAddon, 2);
  EXPECT_EQ(ScoreManager::Instance()->SubChapterScore(), 0);
  EXPECT_TRUE(GameManager::EnableChapterPanel);
  EXPECT_FALSE(GameManager::CheckContentPanelProgress);
  EXPECT_EQ(LoginPanel::UserId, "");
  EXPECT_EQ(SurveyManager::surveyIndex, 0);
  EXPECT_EQ(CameraTeleportation::teleportIndex, 0);
  EXPECT_FALSE(TopBar::firstSliderValueSet);
  EXPECT_EQ(ChapterSetter::ChapterIdStatic, 0);
}

TEST_F(ProcessValuesTest, AReloadKeepsTheRunsValuesAndDropsTheOldScenesReferences) {
  std::vector<std::string> loaded;
  Engine::Get().SetSceneLoader([&](const std::string& name) {
    loaded.push_back(name);
    return std::make_unique<Scene>(name);
  });
  test::ManagerObject m = test::AddManagerObject(scene());
  auto* chapter = scene().CreateObject("Chapter 1")->AddComponent<ChapterButton>();
  auto* sub = scene().CreateObject("Sub 1")->AddComponent<SubChapterButton>();
  scene().Start();
  // Both references must be set before the reload, otherwise finding them empty afterwards would
  // prove nothing.
  ChapterButton::ClickedChapterButton = chapter;
  SubChapterButton::ClickedSubChapter = sub;
  GameData::Instance()->ChapterIndex = 1;
  GameData::Instance()->SubChapterIndex = 2;
  ScoreManager::TotalScore = 12;
  GameManager::EnableChapterPanel = false;
  LoginPanel::UserId = "7";

  m.flow->ReloadScene();
  // The references go with the scene they point into, at once.
  EXPECT_FALSE(ChapterButton::ClickedChapterButton);
  EXPECT_FALSE(SubChapterButton::ClickedSubChapter);
  // The reference checks come before this frame, so they show the clearing does not wait for it.
  // The load itself is checked only after it.
  Frames(1);
  // Comparing the whole list also catches a second load, which would add another entry.
  EXPECT_EQ(loaded, (std::vector<std::string>{"test"}));
  EXPECT_EQ(GameData::Instance()->ChapterIndex, 1);
  EXPECT_EQ(GameData::Instance()->SubChapterIndex, 2);
  EXPECT_EQ(ScoreManager::TotalScore, 12);
  // False is the value set before the reload; a reset would have turned it back to true.
  EXPECT_FALSE(GameManager::EnableChapterPanel);
  EXPECT_EQ(LoginPanel::UserId, "7");
}

}  // namespace
}  // namespace cp
