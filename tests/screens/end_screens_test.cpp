// The end-of-subchapter, end-of-chapter and end-of-game screens, reached by
// playing a course on the default scene.
#include <gtest/gtest.h>

#include "flow/game_manager.h"
#include "platform/app.h"
#include "platform/preferences.h"
#include "screens/chapter_button.h"
#include "screens/course_screens.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// Plays small courses by taps until an end screen shows, then checks its score, badge, text and
// controls. A right answer is worth 2 points, and the level shown comes from the points as a share
// of the total: 2 of 2 is high, 4 of 6 is mid. The end of the chapter follows once its subchapters
// are completed, by play or by a stored record, and adds up their scores. The survey test needs no
// play-through and reaches the end of the game from the main menu.
class EndScreensTest : public test::CourseScreensTest {};

TEST_F(EndScreensTest, TheFirstChaptersEndScreenHidesTheBadgePictureOthersShowIt) {
  Load({{"Alpha", {{"A1", 1}}}, {"Beta", {{"B1", 1}, {"B2", 1}}}});
  StartCourse();
  Enter("Alpha", "A1");
  PlayThrough(1);
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  EXPECT_FALSE(On("/Canvas/EndOfSubChapter/Badge"));
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Score"), "2");

  Tap("/Canvas/EndOfSubChapter/Home");
  Run(0.5f);
  // The chapter's only subchapter is done: its end screen comes first.
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.6f);
  Enter("Beta", "B1");
  PlayThrough(1);
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  EXPECT_TRUE(On("/Canvas/EndOfSubChapter/Badge"));
  // 2 of 2: the highest level.
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Info"), "B1 high");
  // The test course numbers its badge pictures from 1, so low, mid and high are badge-1, badge-2
  // and badge-3.
  EXPECT_EQ(PictureOf("/Canvas/EndOfSubChapter/Badge"), Pic("badge-3"));
}

TEST_F(EndScreensTest, ASubchapterWithoutQuestionsEndsWithTheScoreZero) {
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 0}, {"B2", 1}}}});
  StartCourse();
  Enter("Beta", "B1");
  // With no questions, the title card's Next leads directly to the end screen.
  PlayThrough(0);
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Score"), "0");
  // No progress entry: the chapter is not complete, home.
  Tap("/Canvas/EndOfSubChapter/Home");
  Run(0.3f);
  EXPECT_TRUE(GameManager::EnableChapterPanel);
  EXPECT_TRUE(On("/Canvas/Home"));
  EXPECT_FALSE(On("/Canvas/EndOfChapter"));
}

TEST_F(EndScreensTest, ContinueGoesStraightOnWithTheNextSubchaptersOwnTotals) {
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 1}, {"B2", 3}}}});
  StartCourse();
  Enter("Beta", "B1");
  PlayThrough(1);
  Tap("/Canvas/EndOfSubChapter/Continue");
  // The flag tells the two ways out apart: false when Continue goes on to another subchapter, true
  // when Home leads back to the lists.
  EXPECT_FALSE(GameManager::EnableChapterPanel);
  Run(0.25f);
  ASSERT_TRUE(On("/Canvas/TitlePanel"));
  EXPECT_EQ(TextOf("/Canvas/TitlePanel/Title"), "B2 title");
  // B2 was never tapped. Continue itself has to make its button the clicked one, otherwise the
  // score and totals of B1 would be carried into B2.
  SubChapterButton* next = SubChapterButton::ClickedSubChapter.get();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->SubChapterIndex, 1);
  // 3 questions of 2 points each.
  EXPECT_EQ(next->SubChapterTotalScore, 6);
  EXPECT_EQ(next->SubChapterTotalQuizNo, 3);

  // Two of three right: 4 of 6 is 66 %, the middle level.
  Tap("/Canvas/TitlePanel/Next");
  Run(0.25f);
  // PlayThrough answers every question the same way, so the mixed answers are tapped here one by
  // one.
  for (const char* answer : {"A1", "A1", "A2"}) {
    Tap(std::string("/Canvas/QuizPanel/Answers/") + answer);
    Frames(1);
    Tap("/Canvas/QuizPanel/Next");
    Run(0.25f);
  }
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Info"), "B2 mid");
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Score"), "4");
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/TopBar/SubChapterName"), "B2");
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/TopBar/ChapterName"), "Beta");

  // Both subchapters are done: the end of the chapter, 2 + 4 of 8 (75 %).
  Tap("/Canvas/EndOfSubChapter/Continue");
  EXPECT_TRUE(log.Contains("End of subChapters. checking end of chapter panels"));
  Run(0.3f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Score"), "6");
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Info"), "Beta mid");
  EXPECT_FALSE(On("/Canvas/EndOfChapter/TopBar/SubChapterName"));
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/TopBar/ChapterName"), "Beta");
}

TEST_F(EndScreensTest, TheEndOfChapterShowsTheSumOfItsSubchaptersScores) {
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[)"
      R"({"subChapterName":"B1","playedScore":4,"totalScore":4,"index":0,"completed":true},)"
      R"({"subChapterName":"B2","playedScore":0,"totalScore":4,"index":1,"completed":true},)"
      R"({"subChapterName":"B3","playedScore":7,"totalScore":8,"index":2,"lastPlayedIndex":0,)"
      R"("questions":[{"questionText":"earlier"}]}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 2}, {"B2", 2}, {"B3", 4}}}});
  StartCourse();
  Enter("Beta", "B3");
  EXPECT_EQ(SubChapterButton::ClickedSubChapter->SubChapterPlayedScore, 7);
  // A wrong answer scores nothing; the stored 7 stays.
  PlayThrough(4, false);
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfSubChapter/Score"), "7");
  Tap("/Canvas/EndOfSubChapter/Continue");
  Run(0.3f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Score"), "11");
  // Back to the chapter list; a chapter is still to play, so the game goes on.
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.6f);
  EXPECT_FALSE(On("/Canvas/EndGame"));
  EXPECT_TRUE(On("/Canvas/Home/Scroll/Chapters"));
  EXPECT_FALSE(On("/Canvas/Home/Scroll/Back"));
  EXPECT_EQ(scene().FindPath(SubChapter("B1")), nullptr);
}

// Each chapter's end screen shows its own level, whatever the chapter before
// earned: every answer wrong gives the lowest level, and so does a chapter of
// reading cases only, which completes once each of its subchapters is
// finished; the last one ends the course.
TEST_F(EndScreensTest, EachChapterEndsOnItsOwnLevelAndAReadingChapterCompletes) {
  Load({{"Alpha", {{"A1", 1}}}, {"Beta", {{"B1", 2}}}, {"Gamma", {{"G1", 0}, {"G2", 0}}}});
  StartCourse();
  Enter("Alpha", "A1");
  PlayThrough(1);  // right: the top level
  Tap("/Canvas/EndOfSubChapter/Home");
  Run(0.5f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Info"), "Alpha high");
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.6f);

  Enter("Beta", "B1");
  PlayThrough(2, /*right=*/false);
  Tap("/Canvas/EndOfSubChapter/Home");
  Run(0.5f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_EQ(Data().ChapterBadgeIndex, 0);
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Info"), "Beta low");
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.6f);

  Enter("Gamma", "G1");
  PlayThrough(0);
  Tap("/Canvas/EndOfSubChapter/Home");
  Run(0.5f);
  EXPECT_FALSE(On("/Canvas/EndOfChapter"));  // G2 is still to read
  ASSERT_TRUE(On("/Canvas/Home"));
  Tap("/Canvas/Home/Scroll/Back");
  Run(0.6f);
  Enter("Gamma", "G2");
  PlayThrough(0);
  Tap("/Canvas/EndOfSubChapter/Home");
  Run(0.5f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Info"), "Gamma low");
  EXPECT_TRUE(Get<ChapterButton>(Chapter("Gamma"))->IsChapterComplete());
  log.Clear();
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.6f);
  EXPECT_TRUE(log.Contains("End of chapters"));
}

TEST_F(EndScreensTest, TheEndScreensTopBarFillsUpToItsMaximum) {
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 2}}}});
  StartCourse();
  Enter("Beta", "B1");
  PlayThrough(2);
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  Slider* bar = Get<Slider>("/Canvas/EndOfSubChapter/TopBar/Progress");
  // The bar counts questions, not points: 2 here, where the score could reach 4.
  EXPECT_EQ(bar->maxValue, 2);
  // The subchapter button's slider stood at 0 (its list was left before it
  // rose): the bar rises at the base speed, one unit a second.
  const float before = bar->value;
  Run(1.0f);
  EXPECT_NEAR(bar->value, before + 1, 0.05f);
  // After 2.5 s in all, the speed alone would have carried the bar past 2, so the exact value
  // shows that it stops at its maximum.
  Run(1.5f);
  EXPECT_EQ(bar->value, 2);
}

TEST_F(EndScreensTest, OnceTheSurveyIsPassedTheQuitControlTakesTheSurveysPlace) {
  Load({{"Alpha", {{"A1"}}}});
  StartCourse();
  // Both places are read before the screen is first shown, since showing it may move the quit
  // control.
  const Vec2 surveyAt = Find("/Canvas/EndGame/Survey")->rect.anchoredPosition;
  const Vec2 quitAt = Find("/Canvas/EndGame/Quit")->rect.anchoredPosition;
  Tap("/Canvas/Home/Menu");
  Tap("/Canvas/MainMenu/Finish");
  ASSERT_TRUE(On("/Canvas/EndGame"));
  EXPECT_TRUE(On("/Canvas/EndGame/Survey"));
  EXPECT_EQ(Find("/Canvas/EndGame/Quit")->rect.anchoredPosition, quitAt);

  // The survey key is looked at when the screen is switched on, so the key is set while the screen
  // is off and takes effect at the next showing.
  Find("/Canvas/EndGame")->SetActive(false);
  Prefs().SetInt("SURVEY_PASSED", 1);
  Find("/Canvas/EndGame")->SetActive(true);
  EXPECT_FALSE(On("/Canvas/EndGame/Survey"));
  EXPECT_TRUE(On("/Canvas/EndGame/Quit"));
  EXPECT_EQ(Find("/Canvas/EndGame/Quit")->rect.anchoredPosition, surveyAt);
}

// The learner's progress reaches the content server at each end of a
// subchapter and of a chapter; the end of the last chapter leads on to the
// end of the game.
TEST_F(EndScreensTest, EachEndPostsTheProgressAndTheLastChapterLeadsToTheEndOfTheGame) {
  test::TestHttpServer server;
  server.Reply("/admin/json.php", 200, "stored");
  Servers::SetContent(server.Url(""));
  const auto progressPosts = [&] {
    size_t n = 0;
    for (const auto& r : server.Requests())
      if (!r.form.empty() && r.form[0].second.find("\"UserProgress\":[{") != std::string::npos)
        ++n;
    return n;
  };
  Load({{"Alpha", {{"A1", 1}}}, {"Beta", {{"B1", 1}}}});
  StartCourse();
  Enter("Alpha", "A1");
  PlayThrough(1);
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  ASSERT_TRUE(test::RunUntil([&] { return progressPosts() == 1; }));
  Tap("/Canvas/EndOfSubChapter/Continue");
  Run(0.3f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  ASSERT_TRUE(test::RunUntil([&] { return progressPosts() == 2; }));
  Tap("/Canvas/EndOfChapter/Continue");
  Run(1.0f);
  EXPECT_FALSE(On("/Canvas/EndGame"));

  Enter("Beta", "B1");
  PlayThrough(1);
  Tap("/Canvas/EndOfSubChapter/Continue");
  Run(0.3f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  Tap("/Canvas/EndOfChapter/Continue");
  Run(0.2f);
  EXPECT_FALSE(On("/Canvas/EndGame"));
  Run(0.4f);
  EXPECT_TRUE(On("/Canvas/EndGame"));
  ASSERT_TRUE(test::RunUntil([&] { return progressPosts() == 4; }));
  // The last record holds both chapters and their answers.
  const std::string last = server.Requests().back().form[0].second;
  EXPECT_NE(last.find("\"ChapterName\":\"Alpha\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"ChapterName\":\"Beta\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"question\":\"B1 Q1\""), std::string::npos) << last;
}

}  // namespace
}  // namespace cp
