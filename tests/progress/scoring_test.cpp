// The score values on the quiz panels and the preferences wrapper over the
// real SQLite store.
#include <gtest/gtest.h>

#include "course_fixture.h"
#include "platform/preferences.h"
#include "progress/score_manager.h"

namespace cp::test {
namespace {

// Drives the score and preference calls through a scene assembled by Build, then reads the results
// back from panel texts or from the store behind Prefs(). Build comes before any use of the
// managers or the keybook, and a test that needs a stored score writes its JSON file before Build.
class ScoringTest : public CourseTest {};

TEST_F(ScoringTest, TheSubchapterScoreGoesToEveryPresentQuizPanelTextInOrder) {
  Build({{1}});
  GameObject* canvas = scene().Find("Canvas");
  // The parameter is generic so that one helper serves four panel types and hands back the same
  // pointer type, which the registry fields need. The text goes on a child object of the panel.
  auto addPanel = [&](auto* panel, bool withText) {
    GameObject* owner = panel->gameObject();
    if (withText) panel->scoreText = scene().CreateObject("Score", owner)->AddComponent<Text>();
    return panel;
  };
  // No V2 panel at all; a slider panel without a score text.
  auto* images =
      addPanel(scene().CreateObject("Images", canvas)->AddComponent<QuizImagesPanel>(), true);
  auto* super =
      addPanel(scene().CreateObject("Super", canvas)->AddComponent<QuizPanelSuperScore>(), true);
  auto* slider =
      addPanel(scene().CreateObject("Slider", canvas)->AddComponent<QuizSliderPanel>(), false);
  auto* bet =
      addPanel(scene().CreateObject("Bet", canvas)->AddComponent<QuizPanelMiseQuestion>(), true);
  registry->quizImagesPanel = images;
  registry->quizPanelSuperScore = super;
  registry->quizSliderPanel = slider;
  registry->quizPanelMiseQuestion = bet;

  ScoreManager::Instance()->SetSubChapterScore(12);
  EXPECT_EQ(ScoreManager::Instance()->SubChapterScore(), 12);
  EXPECT_EQ(quizScore->text, "12");
  EXPECT_EQ(images->scoreText->text, "12");
  EXPECT_EQ(super->scoreText->text, "12");
  EXPECT_EQ(bet->scoreText->text, "12");

  // A bet panel that loses its text is skipped, the others still update.
  bet->scoreText.reset();
  // The score is written as given, so a negative value shows its sign and isn't clamped to 0.
  ScoreManager::Instance()->SetSubChapterScore(-3);
  EXPECT_EQ(quizScore->text, "-3");
  EXPECT_EQ(super->scoreText->text, "-3");
}

TEST_F(ScoringTest, TheStoredScoreOfTheClickedSubchapterIsShown) {
  // The file name ends in the alias passed to StartLanguage. Only chapter 1, subchapter 1 has a
  // stored score, 4.
  WriteFile(
      "/ChapterDataen.json",
      R"([{"chapterName":"C0","index":0,"subChapters":[]},)"
      R"({"chapterName":"C1","index":1,"subChapters":[{"subChapterName":"S","playedScore":4,"index":1}]}])");
  Build({{1, 1}, {1, 1}});
  StartLanguage("en");
  Enter(1, 1);
  EXPECT_EQ(quizScore->text, "4");
  // Coming straight from a subchapter that showed 4, this proves that an entry without a record
  // sets the text to 0 and doesn't leave the old score standing.
  Enter(1, 0);
  EXPECT_EQ(quizScore->text, "0");
  // Subchapter index 1 does have a record, but under chapter 1. A lookup that ignored the chapter
  // would give 4 here.
  Enter(0, 1);
  EXPECT_EQ(ScoreManager::Instance()->SubChapterScore(), 0);
}

TEST_F(ScoringTest, LoadGameContentOfAMissingKeyAnswersZeroThenTheDefault) {
  Build({{1}});
  // The first read of a missing key returns 0 but stores the default, so only later reads return
  // 5.
  EXPECT_EQ(keybook->LoadGameContent("LEFT_CASES", 5), 0);
  EXPECT_EQ(Prefs().GetInt("LEFT_CASES", -1), 5);
  // The key now exists, so the new default 9 is ignored.
  EXPECT_EQ(keybook->LoadGameContent("LEFT_CASES", 9), 5);
  // It is kept in the store itself, not in memory.
  SetPrefs(OpenSqlitePreferences(dataDir.str() + "/preferences.sqlite"));
  // A key lost on reopening would answer 0, as the first call did, so 5 must come from the file.
  EXPECT_EQ(SaveLoadManager::Instance()->LoadGameContent("LEFT_CASES", 9), 5);
}

TEST_F(ScoringTest, TheKeybookOperationsChangeTheStore) {
  Build({{1}});
  keybook->SaveGameContent("TELEPORT_INDEX", 3);
  keybook->SaveGameContent("Tuto 1", 1);
  EXPECT_EQ(keybook->LoadGameContent("TELEPORT_INDEX", 0), 3);
  keybook->ResetKeybook("TELEPORT_INDEX");
  // Resetting a key that was never stored must do no harm to the others: "Tuto 1" is still there
  // below.
  keybook->ResetKeybook("never stored");
  EXPECT_FALSE(Prefs().HasKey("TELEPORT_INDEX"));
  EXPECT_TRUE(Prefs().HasKey("Tuto 1"));
  keybook->ResetAllKeybook();
  EXPECT_FALSE(Prefs().HasKey("Tuto 1"));
}

TEST_F(ScoringTest, SaveLoadManagerInstanceIsTheRegisteredOne) {
  Build({{1}});
  EXPECT_EQ(SaveLoadManager::Instance(), keybook);
  EXPECT_EQ(SaveGameProgress::Instance(), progress);
  EXPECT_EQ(SetContentForDatabase::Instance(), exporter);
}

}  // namespace
}  // namespace cp::test
