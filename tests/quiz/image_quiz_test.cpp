// The image quiz played through taps: the container chosen for the case,
// tints, feedback, the first-answer rule, scoring and the validate button.
#include <gtest/gtest.h>

#include "flow/game_data.h"
#include "platform/ui/animator.h"
#include "quiz/quiz_images.h"
#include "quiz_fixture.h"
#include "screens/subchapter_button.h"

namespace cp {
namespace {

// Load replaces "PICS/" with the real picture folder. The second case has two answers but names
// its container, which separates an explicit choice from one made by the number of answers. The
// cases on either side, with three and four answers, name none.
constexpr const char* kCourse = R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Chapitre
        subchapters:
          - name: Images
            cases:
              - imageQuiz:
                  question: "Où est l'équipe ?"
                  answers:
                    - {image: PICS/idea.svg, text: Idée}
                    - {image: PICS/team.svg, text: Équipe, correct: true}
                    - {image: PICS/city.svg, text: Ville}
              - imageQuiz:
                  question: "Deux images, à part ?"
                  container: /Canvas/QuizImagesPanel/Wide#QuizImagesAnswersContainer
                  answers:
                    - {image: PICS/trophy.svg, text: Trophée, correct: true}
                    - {image: PICS/globe.svg, text: Globe}
              - imageQuiz:
                  question: "Quatre images ?"
                  answers:
                    - {image: PICS/goal.svg, text: But}
                    - {image: PICS/path.svg, text: Chemin}
                    - {image: PICS/chart.svg, text: Graphique, correct: true}
                    - {image: PICS/home.svg, text: Maison}
              - title: Fin
)";

constexpr const char* kPanel = "/Canvas/QuizImagesPanel";

class ImageQuizTest : public test::QuizTest {
 protected:
  // The order matters: the scene must be loaded before a language can be tapped, and a language
  // chosen before a subchapter is entered. If the final assertion fails, gtest skips the test
  // body, so the tests can assume that the panel is showing.
  void SetUp() override {
    QuizTest::SetUp();
    Load(kCourse);
    Choose("fr");
    Enter(0, 0);
    ASSERT_TRUE(On(kPanel));
  }
  // Slots count from 1: Slot("Three", 2) gives "/Canvas/QuizImagesPanel/Three/S2", the second
  // answer of the first case.
  std::string Slot(const char* container, int n) {
    return std::string(kPanel) + "/" + container + "/S" + std::to_string(n);
  }
  // Reads through a static pointer without a null check, so it may be called only after a
  // subchapter has been entered.
  int Played() { return SubChapterButton::ClickedSubChapter->SubChapterPlayedScore; }
};

TEST_F(ImageQuizTest, AThreeAnswerCaseShowsTheThreeSlotContainerAndHidesTheOthers) {
  EXPECT_TRUE(On("/Canvas/QuizImagesPanel/Three"));
  for (const char* other : {"Two", "Four", "Wide"})
    EXPECT_FALSE(On(std::string(kPanel) + "/" + other)) << other;
  EXPECT_EQ(TextOf("/Canvas/QuizImagesPanel/Question/Text"), "Où est l'équipe ?");
  // The path is absolute because Load has put the content folder in place of "PICS/".
  EXPECT_EQ(Get<Image>(Slot("Three", 2) + "/Picture")->picture.path,
            test::SourceDir() + "/content/pics/team.svg");
  EXPECT_EQ(TextOf(Slot("Three", 3) + "/Label"), "Ville");
  EXPECT_EQ(Get<QuizImagesPanel>(kPanel)->AnswersContainer->noOfQuestions, 3);
}

TEST_F(ImageQuizTest, ACustomContainerIsUsedEvenWhenADefaultOneFits) {
  // Slot 1 is a wrong answer, and Validate still moves on to the next case. Further down, Validate
  // is tapped with no answer given at all, and that moves on too.
  Tap(Slot("Three", 1));
  Tap("/Canvas/QuizImagesPanel/Validate");
  Run(0.25f);
  ASSERT_TRUE(On(kPanel));
  EXPECT_TRUE(On("/Canvas/QuizImagesPanel/Wide"));
  EXPECT_FALSE(On("/Canvas/QuizImagesPanel/Two"));
  EXPECT_EQ(TextOf(Slot("Wide", 1) + "/Label"), "Trophée");
  // And the next case goes back to a default container.
  Tap("/Canvas/QuizImagesPanel/Validate");
  // The panel needs this time to change cases before the containers are checked.
  Run(0.25f);
  EXPECT_TRUE(On("/Canvas/QuizImagesPanel/Four"));
  EXPECT_FALSE(On("/Canvas/QuizImagesPanel/Wide"));
}

TEST_F(ImageQuizTest, WrongThenRightMovesTheTintAndKeepsTheWrongAnswerWithoutPoints) {
  // Slot 3 is "Ville", which is wrong; slot 2, tapped later, is the right answer.
  Tap(Slot("Three", 3));
  EXPECT_TRUE(On("/Canvas/QuizImagesPanel/Fail"));
  EXPECT_TRUE(Get<Animator>("/Canvas/QuizImagesPanel/Expert")->GetBool("lose"));
  // The channels are bytes scaled to the range 0 to 1: 0xF2 is 242, and 242 / 255 is about 0.949.
  const Color bad{0xF2 / 255.0f, 0xA7 / 255.0f, 0xA0 / 255.0f, 1};
  EXPECT_EQ(Get<Image>(Slot("Three", 3))->color, bad);
  Tap(Slot("Three", 2));
  // White is the untinted state, so the mark has left the wrong slot and is not shown on both.
  EXPECT_EQ(Get<Image>(Slot("Three", 3))->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(Get<Image>(Slot("Three", 2))->color,
            (Color{0x8F / 255.0f, 0xD6 / 255.0f, 0xA0 / 255.0f, 1}));
  // The picture itself is not tinted.
  EXPECT_EQ(Get<Image>(Slot("Three", 2) + "/Picture")->color, (Color{1, 1, 1, 1}));
  EXPECT_TRUE(On("/Canvas/QuizImagesPanel/Intermediary"));
  EXPECT_TRUE(Get<Animator>("/Canvas/QuizImagesPanel/Expert")->GetBool("win"));
  // The right answer came second, so it earns nothing, although the win feedback is shown.
  EXPECT_EQ(Played(), 0);
  const std::string record = FileText("/ChapterDatafr.json");
  // "Ville" is the first tap. The later right answer must not replace it in the saved record.
  EXPECT_NE(record.find(R"("questionText":"Où est l'équipe ?","selectedAnswer":"Ville")"),
            std::string::npos)
      << record;
}

TEST_F(ImageQuizTest, TheRightPictureFirstAwardsTwoPointsOnce) {
  Tap(Slot("Three", 2));
  EXPECT_EQ(Played(), 2);
  EXPECT_EQ(TextOf("/Canvas/QuizImagesPanel/Score"), "2");
  // Tapping the same right answer again must leave the score at 2, not raise it to 4.
  Tap(Slot("Three", 2));
  EXPECT_EQ(Played(), 2);
}

TEST_F(ImageQuizTest, ValidatingLogsTheVerdictOfTheLastTapAndMovesOn) {
  // Right first and then wrong: the two points are kept, but the verdict logged by Validate
  // follows the second tap.
  Tap(Slot("Three", 2));
  Tap(Slot("Three", 1));
  Tap("/Canvas/QuizImagesPanel/Validate");
  EXPECT_TRUE(log.Contains("fail answer"));
  Run(0.25f);
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 1);
  Tap(Slot("Wide", 1));
  // Clearing the log makes sure that the next match comes from the second validation.
  log.Clear();
  Tap("/Canvas/QuizImagesPanel/Validate");
  EXPECT_TRUE(log.Contains("correct answer"));
  // Two points for slot 2 of the first case and two for slot 1 of the second, 2 + 2 = 4. The wrong
  // tap in between took nothing away.
  EXPECT_EQ(Played(), 4);  // two right first answers; the verdicts change no score
}

}  // namespace
}  // namespace cp
