// Badge levels, the badge row's spacing, and the badges the home screen shows
// from the progress record.
#include <gtest/gtest.h>

#include "flow/game_data.h"
#include "platform/ui/elements.h"
#include "rewards/chapter_badge_setter.h"
#include "screens/chapter_button.h"
#include "screens/course_screens.h"
#include "screens/home_panel.h"

namespace cp {
namespace {

// Checks how scores turn into badge pictures, first on bare components and then on the home
// screen. BadgeLevelTest puts an Image and both badge components on one object, calls their
// setters with hand-made levels, and reads back the picture and the level index left in the
// GameData singleton. HomeBadgesTest works from a saved record instead: WriteProgress has to run
// before StartCourse, since the record is read when the language is chosen, and the tests then
// look at the chapter buttons. The last test also plays a subchapter to its end to see the badges
// change.
class BadgeLevelTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // Both badge components share this object's one Image, so either setter's choice shows in
    // image->picture.
    GameObject* o = scene().CreateObject("Badge");
    image = o->AddComponent<Image>();
    sub = o->AddComponent<SubChapterBadge>();
    chapter = o->AddComponent<MainChapterBadge>();
    scene().Start();
  }
  // Names the pictures level0, level1 and so on in list order, so a picture's path tells which
  // level was taken.
  static std::vector<BadgeSettings> Levels(std::initializer_list<std::pair<float, float>> bounds) {
    std::vector<BadgeSettings> out;
    int i = 0;
    for (auto [lo, hi] : bounds) out.push_back({Picture{"level" + std::to_string(i++)}, lo, hi});
    return out;
  }
  Image* image = nullptr;
  SubChapterBadge* sub = nullptr;
  MainChapterBadge* chapter = nullptr;
};

TEST_F(BadgeLevelTest, ASubchapterLevelIsTheFirstWithTheIntegerPercentageWithinBothBounds) {
  struct Case {
    const char* name;
    int played, total;
    std::vector<BadgeSettings> levels;
    int expected;  // -1: none matches
  };
  // The percentage is cut to a whole number: 7 x 100 / 9 gives 77, which lies in 51 to 80 but
  // falls in the gap between 76 and 78. Both bounds count, so 50 fits two levels and the first one
  // wins.
  const Case cases[] = {
      {"7 of 9 is 77, not 77.8", 7, 9, Levels({{0, 50}, {51, 80}, {81, 100}}), 1},
      {"77.8 would not fit a level ending at 77", 7, 9, Levels({{0, 76}, {78, 100}}), -1},
      {"50 on a shared bound takes the first", 1, 2, Levels({{0, 50}, {50, 100}}), 0},
      {"a total of 0 counts as 0 percent", 3, 0, Levels({{0, 50}, {51, 100}}), 0},
      {"all right", 9, 9, Levels({{0, 50}, {51, 80}, {81, 100}}), 2},
  };
  for (const Case& c : cases) {
    // Starting values no level in the table can produce, so an untouched index or picture is told
    // apart from a chosen level 0.
    GameData::Instance()->SubChapterBadgeIndex = 7;
    image->picture = Picture{"before"};
    sub->completedBadges = c.levels;
    sub->SetCompletedBadges(c.played, c.total);
    EXPECT_EQ(GameData::Instance()->SubChapterBadgeIndex, c.expected < 0 ? 7 : c.expected)
        << c.name;
    EXPECT_EQ(image->picture.path, c.expected < 0 ? "before" : "level" + std::to_string(c.expected))
        << c.name;
  }
}

TEST_F(BadgeLevelTest, AChapterLevelExcludesItsLowerBoundAndTheLastMatchWins) {
  struct Case {
    const char* name;
    bool complete;
    float average;
    std::vector<BadgeSettings> levels;
    int expected;  // -1: none matches
  };
  // The lower bound is outside the level and the upper one inside, so 50 fits (0, 50] and not (50,
  // 100], while 50.5 fits only the second; cut to 50 it would give level 0. In the overlapping
  // pair both levels hold 50 and the later one is kept.
  const Case cases[] = {
      {"50 belongs to (0, 50]", true, 50, Levels({{0, 50}, {50, 100}}), 0},
      {"overlapping levels: the last wins", true, 50, Levels({{0, 60}, {40, 100}}), 1},
      // On no level's range: the nearest level, never the one computed before.
      {"0 is below (0, 50]: the lowest level", true, 0, Levels({{0, 50}, {50, 100}}), 0},
      {"above every level: the highest", true, 150, Levels({{0, 50}, {50, 100}}), 1},
      {"not complete", false, 75, Levels({{0, 50}, {50, 100}}), -1},
      {"not rounded", true, 50.5f, Levels({{0, 50}, {50, 100}}), 1},
  };
  for (const Case& c : cases) {
    // An incomplete chapter must leave both of these as they are, even when its average of 75 lies
    // in a level.
    GameData::Instance()->ChapterBadgeIndex = 7;
    image->picture = Picture{"before"};
    chapter->completedBadges = c.levels;
    chapter->SetCompletedBadge(c.complete, c.average);
    EXPECT_EQ(GameData::Instance()->ChapterBadgeIndex, c.expected < 0 ? 7 : c.expected) << c.name;
    EXPECT_EQ(image->picture.path, c.expected < 0 ? "before" : "level" + std::to_string(c.expected))
        << c.name;
  }
}

TEST_F(BadgeLevelTest, FourBadgesOf40InALayoutOf300AreSpacedMinus135) {
  GameObject* button = scene().CreateObject("Chapter");
  auto* setter = button->AddComponent<ChapterBadgeSetter>();
  GameObject* row = scene().CreateObject("Badges", button);
  row->rect.sizeDelta = {300, 60};
  auto* layout = row->AddComponent<HorizontalLayoutGroup>();
  auto* spacing = row->AddComponent<BadgeLayoutComponent>();
  for (int i = 0; i < 4; ++i) {
    GameObject* b = scene().CreateObject("B" + std::to_string(i), row);
    b->rect.sizeDelta = {40, 40};
    setter->ChapterBadges.emplace_back(b->AddComponent<ChapterBadge>());
  }
  spacing->SetBadgesInLayout();
  // 160 + 5 - 300 = -135, from the summed badge widths and the row's own width.
  EXPECT_EQ(layout->spacing, 4 * 40 + 5 - 300);
  // Fewer than two badges leave the spacing as it is.
  layout->spacing = 12;
  // Only the setter's list shrinks and no object is taken out of the row, so the count that
  // matters is that of ChapterBadges.
  setter->ChapterBadges.resize(1);
  spacing->SetBadgesInLayout();
  EXPECT_EQ(layout->spacing, 12);
}

TEST_F(BadgeLevelTest, AFilledBadgeShowsTheSubchaptersOwnPictureWhenItHasOne) {
  GameObject* o = scene().CreateObject("Small");
  auto* picture = o->AddComponent<Image>();
  auto* badge = o->AddComponent<ChapterBadge>();
  badge->customBadge = Picture{"own.svg"};
  badge->SetFullBadge();
  EXPECT_EQ(picture->picture.path, "own.svg");
  EXPECT_TRUE(badge->IsCompleted);
  badge->SetEmptyBadge();
  EXPECT_TRUE(badge->IsCompleted);  // emptied pictures keep the mark
}

// The home screen's badges, from a progress record left earlier.
class HomeBadgesTest : public test::CourseScreensTest {
 protected:
  ChapterBadgeSetter* Badges(const std::string& chapter) {
    return Get<ChapterBadgeSetter>(Chapter(chapter));
  }
};

TEST_F(HomeBadgesTest, OnlyTheCompletedSubchaptersBadgeFillsAndTheChapterStaysOpen) {
  // The record holds B2 alone; B1, absent from it, counts as not completed.
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[)"
      R"({"subChapterName":"B2","playedScore":2,"totalScore":2,"index":1,"completed":true}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 1}, {"B2", 1}}}});
  StartCourse();
  ChapterBadgeSetter* badges = Badges("Beta");
  ASSERT_EQ(badges->ChapterBadges.size(), 2u);
  EXPECT_FALSE(badges->ChapterBadges[0]->IsCompleted);
  EXPECT_TRUE(badges->ChapterBadges[1]->IsCompleted);
  EXPECT_EQ(badges->ChapterBadges[1]->corespondentChapterName, "B2");
  EXPECT_EQ(badges->ChapterBadges[1]->gameObject()->name, "B2");
  // The badge objects take their subchapters' names, which is what makes these paths work.
  EXPECT_EQ(PictureOf(Chapter("Beta") + "/Badges/B1"), Pic("badge-slot-empty"));
  EXPECT_EQ(PictureOf(Chapter("Beta") + "/Badges/B2"), Pic("badge-slot-filled"));
  EXPECT_FALSE(badges->chapterComplete);
  EXPECT_EQ(PictureOf(Chapter("Beta") + "/MainBadge"), Pic("badge-empty"));
  EXPECT_EQ(Get<Image>(Chapter("Beta"))->color, (Color{1, 1, 1, 1}));
  EXPECT_FALSE(Get<HomePanel>("/Canvas/Home")->AreChaptersCompleted());
}

TEST_F(HomeBadgesTest, AChapterAverageOf50TakesTheFirstLevelAndTintsTheButton) {
  // (2 + 3) x 100 / (4 + 6) = 50: in (0, 50], not in (50, 80].
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[)"
      R"({"subChapterName":"B1","playedScore":2,"totalScore":4,"index":0,"completed":true},)"
      R"({"subChapterName":"B2","playedScore":3,"totalScore":6,"index":1,"completed":true}]}])");
  // Two and three quizzes at 2 points each match the recorded totals of 4 and 6.
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 2}, {"B2", 3}}}});
  StartCourse();
  ChapterBadgeSetter* badges = Badges("Beta");
  EXPECT_TRUE(badges->chapterComplete);
  EXPECT_TRUE(Get<ChapterButton>(Chapter("Beta"))->IsCompleted);
  EXPECT_EQ(Get<ChapterButton>(Chapter("Beta"))->NoOfSubchapters, 2);
  EXPECT_EQ(PictureOf(Chapter("Beta") + "/MainBadge"), Pic("badge-1"));
  EXPECT_EQ(Data().ChapterBadgeIndex, 0);
  EXPECT_EQ(Get<Image>(Chapter("Beta"))->color, badges->completedColor);
  // Alpha has no record, so the tint must stay on Beta's button alone.
  EXPECT_EQ(Get<Image>(Chapter("Alpha"))->color, (Color{1, 1, 1, 1}));
}

TEST_F(HomeBadgesTest, FinishingTheLastSubchapterCompletesTheChapterBadge) {
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[)"
      R"({"subChapterName":"B1","playedScore":2,"totalScore":2,"index":0,"completed":true}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 1}, {"B2", 1}}}});
  StartCourse();
  EXPECT_FALSE(Badges("Beta")->chapterComplete);
  Enter("Beta", "B2");
  // One right answer makes B2 2 of 2; with B1's recorded 2 of 2 the average is (2 + 2) x 100 / (2
  // + 2) = 100, which takes the top level.
  PlayThrough(1);
  // The row fills at the end of the subchapter; the chapter badge when the
  // learner leaves the end screen and the chapter turns out complete.
  EXPECT_TRUE(Badges("Beta")->ChapterBadges[1]->IsCompleted);
  Tap("/Canvas/EndOfSubChapter/Continue");
  Run(0.3f);
  ASSERT_TRUE(On("/Canvas/EndOfChapter"));
  EXPECT_TRUE(Badges("Beta")->chapterComplete);
  EXPECT_EQ(PictureOf(Chapter("Beta") + "/MainBadge"), Pic("badge-3"));
  // The end screen shows the text of the same level as the badge, the third of Beta's contents.
  EXPECT_EQ(TextOf("/Canvas/EndOfChapter/Info"), "Beta high");
}

}  // namespace
}  // namespace cp
