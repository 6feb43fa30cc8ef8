// The home screen's chapter list and the subchapter lists, played by taps on
// the default scene.
#include <gtest/gtest.h>

#include "flow/game_manager.h"
#include "platform/preferences.h"
#include "platform/ui/view.h"
#include "screens/chapter_button.h"
#include "screens/course_screens.h"
#include "screens/home_panel.h"
#include "screens/subchapter_button.h"
#include "screens/subchapter_panel.h"
#include "screens/top_bar.h"

namespace cp {
namespace {

// The templates sit under TemplateHolder, apart from the Content object that receives the buttons,
// so counting Content's children counts buttons alone.
constexpr const char* kChapterTemplate =
    "/Canvas/Home/Scroll/Chapters/List/TemplateHolder/Template";
constexpr const char* kSubChapterTemplate =
    "/Canvas/Home/Scroll/SubChapters/List/TemplateHolder/Template";

// The helpers look a path up afresh on each call, so they need a loaded scene. Position gives the
// anchored position, which can be compared between a template and its buttons.
class HomeScreenTest : public test::CourseScreensTest {
 protected:
  HomePanel* Home() { return Get<HomePanel>("/Canvas/Home"); }
  SubChapterPanel* SubChapters() { return Get<SubChapterPanel>("/Canvas/Home/Scroll/SubChapters"); }
  Vec2 Position(const std::string& path) { return Find(path)->rect.anchoredPosition; }
};

// The content is one step taller than its buttons need: a step is 100 + 10 = 110, and (3 + 1) *
// 110 = 440.
TEST_F(HomeScreenTest, ThreeChaptersOfHeight100AreListed110ApartIn440) {
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1"}}}, {"Gamma", {{"G1"}}}});
  // The template's size and the spacing must be set between Load, which brings the objects, and
  // StartCourse, after which the finished layout is checked with no further frame.
  Find(kChapterTemplate)->rect.sizeDelta = {1200, 100};
  SetField(Home(), "distanceBetweenButtons", 10.0f);
  StartCourse();

  ASSERT_EQ(Home()->chapters.size(), 3u);
  EXPECT_EQ(Find("/Canvas/Home/Scroll/Chapters/List/Content")->Size().y, 440);
  // The first button takes the template's own place; the others are offset from it by 110 and 220,
  // with x unchanged.
  const Vec2 y0 = Position(kChapterTemplate);
  EXPECT_EQ(Position(Chapter("Alpha")), y0);
  EXPECT_EQ(Position(Chapter("Beta")), (Vec2{y0.x, y0.y + 110}));
  EXPECT_EQ(Position(Chapter("Gamma")), (Vec2{y0.x, y0.y + 220}));
  EXPECT_EQ(TextOf(Chapter("Beta") + "/Label"), "Beta");
  EXPECT_FALSE(Find(kChapterTemplate)->activeSelf());
  // The buttons are the list's only children: the template stays where it is.
  EXPECT_EQ(Find("/Canvas/Home/Scroll/Chapters/List/Content")->childCount(), 3);
}

// The same rule with other numbers: a step is 80 + 10 = 90, and (4 + 1) * 90 = 450. This list is
// built by the tap on its chapter, so the sizes only have to be set before that tap.
TEST_F(HomeScreenTest, FourSubchaptersOfHeight80AreListed90ApartIn450) {
  Load({{"Alpha", {{"One"}, {"Two"}, {"Three"}, {"Four"}}}});
  Find(kSubChapterTemplate)->rect.sizeDelta = {1200, 80};
  SetField(SubChapters(), "distanceBetweenButtons", 10.0f);
  StartCourse();
  Tap(Chapter("Alpha"));
  Frames(1);

  ASSERT_EQ(SubChapters()->subChapters.size(), 4u);
  EXPECT_EQ(Find("/Canvas/Home/Scroll/SubChapters/List/Content")->Size().y, 450);
  const Vec2 y0 = Position(kSubChapterTemplate);
  const char* names[] = {"One", "Two", "Three", "Four"};
  for (int i = 0; i < 4; ++i) {
    // The offsets run 0, 90, 180, 270. Each button's index must equal its place in the course,
    // because progress is recorded and the next subchapter found by that number.
    EXPECT_EQ(Position(SubChapter(names[i])), (Vec2{y0.x, y0.y + 90.0f * i})) << names[i];
    EXPECT_EQ(SubChapters()->subChapters[i]->GetComponent<SubChapterButton>()->SubChapterIndex, i);
  }
}

// With access switched off, the position in the course alone decides: index 0 is open, and even a
// chapter recorded as complete stays locked.
TEST_F(HomeScreenTest, WithoutAccessOnlyTheFirstChapterTakesTaps) {
  // Progress in the second chapter unlocks nothing.
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[{"subChapterName":"B1","index":0,)"
      R"("completed":true}],"chapterComplete":true}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1"}}}, {"Gamma", {{"G1"}}}});
  SetField(Home(), "allowAcces", false);
  StartCourse();

  EXPECT_TRUE(Get<Button>(Chapter("Alpha"))->interactable);
  EXPECT_FALSE(Get<Button>(Chapter("Beta"))->interactable);
  EXPECT_FALSE(Get<Button>(Chapter("Gamma"))->interactable);
  // The locked chapter is tapped first, while no chapter has been clicked yet. After Alpha's tap
  // the static ClickedChapterButton is set, and a null check could no longer show that Gamma
  // ignored its tap.
  Tap(Chapter("Gamma"));
  EXPECT_FALSE(ChapterButton::ClickedChapterButton);
  EXPECT_FALSE(On("/Canvas/Home/Scroll/Back"));
  Tap(Chapter("Alpha"));
  ASSERT_TRUE(ChapterButton::ClickedChapterButton);
  EXPECT_EQ(ChapterButton::ClickedChapterButton->gameObject()->name, "Alpha");
  EXPECT_EQ(Data().ChapterIndex, 0);
}

// Two clocks run here. The name, the menu control and the views' visibility change with the back
// tap itself, while the subchapter buttons and the back control outlive it by half a second.
TEST_F(HomeScreenTest, AChapterTapShowsItsSubchaptersAndTheBackControlReturns) {
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1"}, {"B2"}}}});
  StartCourse();
  EXPECT_FALSE(On("/Canvas/Home/ChapterName"));
  EXPECT_TRUE(On("/Canvas/Home/Menu"));

  Tap(Chapter("Beta"));
  EXPECT_EQ(Data().ChapterIndex, 1);
  EXPECT_EQ(ChapterButton::TutorialCaseButtonComponent->gameObject()->name, "Beta");
  EXPECT_EQ(TextOf("/Canvas/Home/ChapterName"), "Beta");
  EXPECT_FALSE(On("/Canvas/Home/Menu"));
  EXPECT_TRUE(On("/Canvas/Home/Scroll/Back"));
  EXPECT_TRUE(On(SubChapter("B2")));
  Run(0.4f);
  EXPECT_FALSE(Get<UIView>("/Canvas/Home/Scroll/Chapters")->IsVisible());
  EXPECT_TRUE(Get<UIView>("/Canvas/Home/Scroll/SubChapters")->IsVisible());

  Tap("/Canvas/Home/Scroll/Back");
  EXPECT_FALSE(On("/Canvas/Home/ChapterName"));
  EXPECT_TRUE(On("/Canvas/Home/Menu"));
  EXPECT_TRUE(Get<UIView>("/Canvas/Home/Scroll/Chapters")->IsVisible());
  EXPECT_FALSE(Get<UIView>("/Canvas/Home/Scroll/SubChapters")->IsVisible());
  // The buttons stay until 0.5 s after the back control.
  Run(0.4f);
  // At 0.4 s the buttons are still there; the next 0.2 s brings the total to 0.6 s, past the 0.5 s
  // limit.
  EXPECT_NE(scene().FindPath(SubChapter("B1")), nullptr);
  EXPECT_TRUE(On("/Canvas/Home/Scroll/Back"));
  Run(0.2f);
  EXPECT_EQ(scene().FindPath(SubChapter("B1")), nullptr);
  EXPECT_FALSE(On("/Canvas/Home/Scroll/Back"));

  // Another chapter builds its own list only.
  Tap(Chapter("Alpha"));
  Frames(1);
  // Alpha has one subchapter and Beta had two, so a count of 1 shows that nothing of the earlier
  // list is left over.
  EXPECT_EQ(Find("/Canvas/Home/Scroll/SubChapters/List/Content")->childCount(), 1);
}

// Back, then another chapter within the 0.5 s before the buttons go: the
// earlier buttons go at once, and the new chapter's list stays.
TEST_F(HomeScreenTest, AChapterTappedJustAfterTheBackControlKeepsItsList) {
  Load({{"Alpha", {{"A1"}, {"A2"}}}, {"Beta", {{"B1"}, {"B2"}}}});
  StartCourse();
  Tap(Chapter("Beta"));
  Run(0.4f);
  Tap("/Canvas/Home/Scroll/Back");
  // The removal started by the back control is still 0.4 s away when Alpha is tapped. The later
  // wait of a full second goes well past that moment, so a removal that still fired would take
  // Alpha's new buttons and the back control with it.
  Run(0.1f);
  Tap(Chapter("Alpha"));
  Frames(1);
  EXPECT_EQ(scene().FindPath(SubChapter("B1")), nullptr);
  Run(1);
  EXPECT_TRUE(On(SubChapter("A1")));
  EXPECT_TRUE(On(SubChapter("A2")));
  EXPECT_EQ(Find("/Canvas/Home/Scroll/SubChapters/List/Content")->childCount(), 2);
  EXPECT_TRUE(On("/Canvas/Home/Scroll/Back"));
  // And the list plays: its subchapter shows its first case.
  Tap(SubChapter("A2"));
  Run(0.25f);
  EXPECT_TRUE(On("/Canvas/TitlePanel"));
}

// After a restart the record holds two answers of three; the subchapter is
// tapped while its slider is still rising towards 2 (its list hides 0.2 s
// later and the slider stops where it is). The top bar counts the record's 2.
TEST_F(HomeScreenTest, ATopBarCountsTheRecordsAnswersNotARisingSlider) {
  // The record has two of three questions answered and 2 as its last played index. Counted from 0,
  // that index is the third question, so play resumes at "B1 Q3".
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[)"
      R"({"subChapterName":"B1","playedScore":4,"totalScore":6,"index":0,"lastPlayedIndex":2,)"
      R"("totalQuizNo":3,"completedQuizesNo":2,)"
      R"("questions":[{"questionText":"B1 Q1"},{"questionText":"B1 Q2"}]}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 3}}}});
  StartCourse();
  Tap(Chapter("Beta"));
  Frames(1);
  Tap(SubChapter("B1"));
  Run(0.25f);
  // Rising to 2 in about a second, the slider has covered roughly 0.4 when its list hides. This
  // check makes sure the case is really met: with a slider already at 2, the count below would
  // prove nothing.
  EXPECT_LT(Get<SubChapterButton>(SubChapter("B1"))->GetSlider()->value, 1);
  Tap("/Canvas/TitlePanel/Next");
  Run(0.25f);
  ASSERT_TRUE(On("/Canvas/QuizPanel"));
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Question/Text"), "B1 Q3");
  // CommonSliderValue is static and holds the count that the top bar rises to. It starts from the
  // record's 2 and goes to 3 with the answer, while the bar itself needs the half second to
  // follow.
  EXPECT_EQ(SliderComponent::CommonSliderValue, 2);
  Tap("/Canvas/QuizPanel/Answers/A1");
  Run(0.5f);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 3);
  EXPECT_GE(Get<Slider>("/Canvas/QuizPanel/TopBar/Progress")->value, 3);
}

// The rule depends on the chapter's place in the course, not on its subchapters: both of Alpha's
// badges are hidden, and Beta's is shown though nothing in it has been played.
TEST_F(HomeScreenTest, TheFirstChapterHidesItsSubchapterBadgesOthersShowThem) {
  Load({{"Alpha", {{"A1"}, {"A2"}}}, {"Beta", {{"B1"}}}});
  StartCourse();
  Tap(Chapter("Alpha"));
  EXPECT_FALSE(On(SubChapter("A1") + "/Badge"));
  EXPECT_FALSE(On(SubChapter("A2") + "/Badge"));
  Tap("/Canvas/Home/Scroll/Back");
  // The wait of 0.6 s lets the 0.5 s removal of Alpha's buttons finish before Beta's list is
  // built.
  Run(0.6f);
  Tap(Chapter("Beta"));
  EXPECT_TRUE(On(SubChapter("B1") + "/Badge"));
}

// The totals come from the course: three questions at two points each give 6. The played score of
// 4 comes from the record, which is matched to B2 at index 1.
TEST_F(HomeScreenTest, ASubchapterTapShowsItsFirstCaseAfterTwoTenthsAndRestoresItsScore) {
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[{"subChapterName":"B2","playedScore":4,)"
      R"("totalScore":6,"index":1,"lastPlayedIndex":0,"questions":[{"questionText":"q"}]}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 1}, {"B2", 3}}}});
  StartCourse();
  Tap(Chapter("Beta"));
  Run(0.4f);
  Tap(SubChapter("B2"));
  EXPECT_EQ(Data().SubChapterIndex, 1);
  EXPECT_EQ(Data().ContentPanelIndex, 0);
  SubChapterButton* clicked = SubChapterButton::ClickedSubChapter.get();
  ASSERT_NE(clicked, nullptr);
  EXPECT_EQ(clicked->SubChapterTotalScore, 6);
  EXPECT_EQ(clicked->SubChapterTotalQuizNo, 3);
  EXPECT_EQ(clicked->SubChapterPlayedScore, 4);
  // The two waits enclose the delay of 0.2 s: at 0.15 s the case is not shown yet, and at 0.25 s
  // it has replaced the home screen.
  Run(0.15f);
  EXPECT_FALSE(On("/Canvas/TitlePanel"));
  Run(0.1f);
  EXPECT_TRUE(On("/Canvas/TitlePanel"));
  EXPECT_FALSE(On("/Canvas/Home"));
}

// The maximum is the number of questions in the course, the target the number in the record. B1
// rises to 3 of 4; B2 has no record and stays at 0.
TEST_F(HomeScreenTest, ProgressSlidersRiseTowardsTheAnsweredQuestions) {
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[{"subChapterName":"B1","index":0,)"
      R"("questions":[{"questionText":"a"},{"questionText":"b"},{"questionText":"c"}]}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 4}, {"B2", 2}}}});
  StartCourse();
  Tap(Chapter("Beta"));
  Slider* answered = Get<Slider>(SubChapter("B1") + "/Progress");
  Slider* untouched = Get<Slider>(SubChapter("B2") + "/Progress");
  EXPECT_EQ(answered->maxValue, 4);
  EXPECT_EQ(untouched->maxValue, 2);
  // About one second from 0 to the target, whatever the target.
  Run(0.5f);
  // Three units in a second put the slider near 1.5 after half of it, so the bounds 1 and 3 leave
  // room for uneven frames.
  EXPECT_GT(answered->value, 1);
  EXPECT_LT(answered->value, 3);
  Run(0.6f);
  EXPECT_GE(answered->value, 3);
  // The last step may carry the slider slightly past its target, so a small overshoot is allowed
  // instead of an exact 3.
  EXPECT_LT(answered->value, 3.2f);
  EXPECT_EQ(untouched->value, 0);
}

TEST_F(HomeScreenTest, ACompletedSubchapterIsTintedWithItsSliderBackgroundAndBadge) {
  // 7 of 9: 700 div 9 is 77, the second level.
  WriteProgress(
      R"([{"chapterName":"Beta","index":1,"subChapters":[{"subChapterName":"B1","playedScore":7,)"
      R"("totalScore":9,"index":0,"completed":true}]}])");
  Load({{"Alpha", {{"A1"}}}, {"Beta", {{"B1", 1}, {"B2", 1}}}});
  StartCourse();
  Tap(Chapter("Beta"));
  // Completion is taken from the record's flag, and the score of 7 of 9 from the record too. B2,
  // without an entry, serves as the contrast: it keeps the white tint and the empty badge.
  SubChapterButton* done = Get<SubChapterButton>(SubChapter("B1"));
  EXPECT_TRUE(done->IsComplete);
  EXPECT_EQ(done->SubChapterPlayedScore, 7);
  EXPECT_EQ(Get<Image>(SubChapter("B1"))->color, done->completedColor);
  EXPECT_EQ(Get<Image>(SubChapter("B1") + "/Progress/Track")->color, done->completedColor);
  EXPECT_EQ(PictureOf(SubChapter("B1") + "/Badge"), Pic("badge-2"));
  // The level index counts from 0 while the pictures count from 1, so index 1 goes with "badge-2".
  EXPECT_EQ(Data().SubChapterBadgeIndex, 1);
  EXPECT_EQ(Get<Image>(SubChapter("B2"))->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(PictureOf(SubChapter("B2") + "/Badge"), Pic("badge-empty"));
}

TEST_F(HomeScreenTest, ResettingTheTutorialKeysWithoutATutorialChangesNothing) {
  Load({{"Alpha", {{"A1"}}}});
  // This key belongs to no tutorial. The first reset must leave it alone; the second clears it as
  // well, so that call reaches beyond the tutorial's own keys and has to come last here.
  Prefs().SetInt("keep", 1);
  StartCourse();
  Home()->ResetAllCasesFromKeybook();
  EXPECT_TRUE(Prefs().HasKey("keep"));
  Home()->ResetAllKeybook();
  EXPECT_FALSE(Prefs().HasKey("keep"));
}

}  // namespace
}  // namespace cp
