// The slider quiz played through drags and the validate button: snapping on
// release, the exact judging of the position, labels, scoring and recording.
#include <gtest/gtest.h>

#include "progress/score_manager.h"
#include "progress/set_content_for_database.h"
#include "quiz/quiz_setters.h"
#include "quiz/quiz_slider.h"
#include "quiz_fixture.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"

namespace cp {
namespace {

// Plays four slider quizzes on one shared panel and checks what a release, a validation and a step
// to the next case do. Drag() sets the slider and releases it, which snaps the value to a mark, to
// 0 or to 100; Validate() then judges the value the slider holds. The first validation of a case
// settles its points and its step of the top bar, while later ones only change the verdict shown.
// SetUp() stops at the first case, so tests of later cases step forward to them.
constexpr const char* kCourse = R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Chapitre
        subchapters:
          - name: Curseurs
            cases:
              - sliderQuiz:
                  question: "Où est la moitié ?"
                  marks: [{text: "80 %", at: 80}, {text: "20 %", at: 20}, {text: "50 %", at: 50, correct: true}]
              - sliderQuiz:
                  question: "Un tiers et demi ?"
                  marks: [{text: "33,5", at: 33.5, correct: true}, {text: "60", at: 60}]
              - sliderQuiz:
                  question: "Rien du tout ?"
                  marks: [{text: "0", at: 0, correct: true}, {text: "40", at: 40}]
              - sliderQuiz:
                  question: "Deux justes ?"
                  marks: [{text: "30", at: 30, correct: true}, {text: "70", at: 70, correct: true}]
)";

constexpr const char* kPanel = "/Canvas/QuizSliderPanel";

class SliderQuizTest : public test::QuizTest {
 protected:
  void SetUp() override {
    QuizTest::SetUp();
    // The checker refuses the second case, which can never be answered right;
    // the player shows it all the same when handed it.
    Load(kCourse, {"the right mark is at 33.5"});
    Choose("fr");
    Enter(0, 0);
    ASSERT_TRUE(On(kPanel));
    slider = Get<Slider>(std::string(kPanel) + "/Answer");
  }
  // Press, drag to `value`, release.
  void Drag(float value) {
    slider->SetValue(value);
    slider->Release();
  }
  void Validate() { Tap(std::string(kPanel) + "/Validate"); }
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (auto& t : Get<QuizSliderPanel>(kPanel)->AddedTexts) out.push_back(t ? t->text : "<gone>");
    return out;
  }
  std::string ScoreShown() { return TextOf(std::string(kPanel) + "/Score"); }
  Slider* slider = nullptr;
};

// The snap points are 0, 20, 50, 80 and 100. Halfway between 20 and 50 is 35, which goes down to
// 20, while 36 goes up to 50; likewise 10 goes to 0 and 90 to 80.
TEST_F(SliderQuizTest, AReleaseSnapsToTheNearestPointAndHalfwayGoesToTheLowerOne) {
  const std::pair<float, float> cases[] = {{10, 0},  {11, 20},  {35, 20}, {36, 50},
                                           {90, 80}, {91, 100}, {50, 50}, {64, 50}};
  for (auto [dragged, snapped] : cases) {
    Drag(dragged);
    EXPECT_EQ(slider->value, snapped) << "released at " << dragged;
  }
  // The marks are sorted in place at the first release.
  const auto& marks =
      Get<QuizSliderSetter>("/Course fr/Chapter 1/Subchapter 1/Case 1 sliderQuiz")->sliderDatas;
  EXPECT_EQ(marks[0].visibleAtPercentage, 20);
  EXPECT_EQ(marks[2].visibleAtPercentage, 80);
}

TEST_F(SliderQuizTest, TheLabelsStandAboveTheMarksAndGoWhenThePanelHides) {
  // No release has happened yet, so the labels still follow the order of the course text, not that
  // of the positions.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"80 %", "20 %", "50 %"}));
  EXPECT_EQ(slider->value, 0);
  EXPECT_FALSE(On(std::string(kPanel) + "/Marks/Template"));
  // Left to right as their positions, above the track.
  auto& added = Get<QuizSliderPanel>(kPanel)->AddedTexts;
  const Rect track = slider->gameObject()->WorldRect();
  const Rect at80 = added[0]->gameObject()->WorldRect();
  const Rect at20 = added[1]->gameObject()->WorldRect();
  // A mark's percentage is a share of the track's full width, counted from its left edge: 20
  // stands at 0.2 of the width, within one unit.
  EXPECT_NEAR(at20.Center().x, track.x + 0.2f * track.w, 1);
  EXPECT_NEAR(at80.Center().x, track.x + 0.8f * track.w, 1);
  // Smaller y is higher on the screen.
  EXPECT_LT(at20.Center().y, track.y);

  Step("/Canvas/QuizSliderPanel/Next");
  ASSERT_TRUE(On(kPanel));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"33,5", "60"}));
  // The three labels of the first case have left the hierarchy. The hidden template stays as a
  // child because new labels are made beside it.
  EXPECT_EQ(scene().FindPath("/Canvas/QuizSliderPanel/Marks")->childCount(), 3);  // template + 2
}

TEST_F(SliderQuizTest, TheRightMarkAwardsTwoPointsOnceAndValidatingAgainRecordsNothing) {
  Drag(45);  // snaps to 50
  Validate();
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Intermediary"));
  // A right answer shows the intermediary panel first and the good one about a second later,
  // whereas a wrong one shows the fail panel at once.
  Run(1.05f);
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Good"));
  EXPECT_EQ(ScoreShown(), "2");
  Validate();
  Drag(20);
  // Now judged wrong at 20, yet the two points already earned stay.
  Validate();
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Fail"));
  EXPECT_EQ(ScoreShown(), "2");
  const std::string record = FileText("/ChapterDatafr.json");
  // The answer recorded is the panel's first text (the question), not the position.
  EXPECT_NE(record.find(R"("questions":[{"questionText":"Où est la moitié ?",)"
                        R"("selectedAnswer":"Où est la moitié ?"}])"),
            std::string::npos)
      << record;
  // The total of 8 is the four quizzes of the subchapter at two points each.
  EXPECT_NE(record.find(R"("playedScore":2,"totalScore":8,)"), std::string::npos) << record;
}

TEST_F(SliderQuizTest, AWrongFirstValidationKeepsNoPoints) {
  Drag(80);
  Validate();
  // The top bar advances on the first validation even when it is wrong.
  EXPECT_EQ(SliderComponent::CommonSliderValue, 1);
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Fail"));
  Drag(50);
  Validate();
  EXPECT_EQ(ScoreShown(), "0");
  EXPECT_EQ(SubChapterButton::ClickedSubChapter->SubChapterPlayedScore, 0);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 1);  // advanced once
}

TEST_F(SliderQuizTest, AFractionalRightMarkCanNeverBeHit) {
  Step("/Canvas/QuizSliderPanel/Next");
  // Of the points 0, 33.5, 60 and 100, the mark is 3.5 away from 30 and 0 is 30 away.
  Drag(30);  // snaps to 33.5, the mark itself
  EXPECT_FLOAT_EQ(slider->value, 33.5f);
  Validate();
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Fail"));
  Drag(33);  // no snap point at 33: it goes to the mark again
  Validate();
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Fail"));
  EXPECT_EQ(ScoreShown(), "0");
}

TEST_F(SliderQuizTest, ValidatingUntouchedJudgesZeroAndOnlyTheLastRightMarkIsRight) {
  Step("/Canvas/QuizSliderPanel/Next");
  Step("/Canvas/QuizSliderPanel/Next");
  // The slider was never dragged, so no release took place and the value is still 0. The two cases
  // stepped over earned nothing, so the 2 comes from this one.
  Validate();  // the right mark stands at 0
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Intermediary"));
  EXPECT_EQ(ScoreShown(), "2");
  Step("/Canvas/QuizSliderPanel/Next");
  // 30 is a snap point and is marked correct, but with two correct marks the later one, 70, is the
  // one judged against.
  Drag(30);
  Validate();
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Fail"));
  Drag(70);
  Validate();
  EXPECT_TRUE(On("/Canvas/QuizSliderPanel/Intermediary"));
  EXPECT_EQ(ScoreShown(), "2");  // the wrong first validation was the one kept
}

TEST_F(SliderQuizTest, TheSnappedValueReachesEndDragListeners) {
  auto* drag = Get<SliderDrag>(std::string(kPanel) + "/Answer");
  std::vector<float> seen;
  // The listener writes to the local vector by reference, so it must be unsubscribed before that
  // vector goes away if a release can still follow.
  const int id = drag->SubscribeEndDrag([&](float v) { seen.push_back(v); });
  Drag(36);
  // Listeners get 50, the value after snapping, not the 36 at which the slider was released.
  EXPECT_EQ(seen, std::vector<float>{50});
  EXPECT_TRUE(log.Contains("!!"));
  drag->UnsubscribeEndDrag(id);
  Drag(11);
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace cp
