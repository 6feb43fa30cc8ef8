// The multiple-choice quiz played through taps: feedback, the expert, the
// first-answer rule, the score, the progress file and the user data.
#include <gtest/gtest.h>

#include "flow/game_data.h"
#include "platform/ui/animator.h"
#include "progress/score_manager.h"
#include "progress/set_content_for_database.h"
#include "quiz/quiz_panels.h"
#include "quiz_fixture.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"

namespace cp {
namespace {

// Plays a quiz subchapter by tapping its panel, and checks what the learner sees together with
// what is stored. A first tap on an answer marks it, shows feedback and records it in the progress
// file and the user data; later taps on the same question change only the feedback. The course is
// built for this: its first and third quizzes share a question text, which is what identifies a
// question in the record, and a closing title case leads to the end of the subchapter. One fixture
// opens this course at its first quiz, while the failure tests load courses of their own.
constexpr const char* kCourse = R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Intro
        counted: false
        subchapters:
          - name: Accueil
            cases: [{title: Bonjour}]
      - name: Chapitre Quiz
        subchapters:
          - name: Questions
            cases:
              - quiz:
                  question: "Combien font deux et deux ?"
                  answers: [{text: Trois}, {text: Quatre, correct: true}, {text: Cinq}]
                  debrief: "Deux et deux font quatre."
                  expert: "On compte <b>deux</b> puis encore deux."
                  goodText: "Bravo !"
                  badText: "Essayez encore."
              - quiz:
                  question: "Quelle couleur a le ciel ?"
                  answers: [{text: Bleu, correct: true}, {text: Vert}]
              - quiz:
                  question: "Combien font deux et deux ?"
                  answers: [{text: Quatre, correct: true}, {text: Six}]
              - title: Fin
)";

constexpr const char* kPanel = "/Canvas/QuizPanel";

// Every test starts on the first quiz of chapter 1, with nothing answered yet.
class MultipleChoiceTest : public test::QuizTest {
 protected:
  // The steps depend on each other: the course must be loaded before a language can be chosen, and
  // the language chosen before a chapter is entered. Chapter 0 is the uncounted intro, so the
  // quizzes are reached with Enter(1, 0). If the panel is not showing, the fatal check here makes
  // gtest skip the test body.
  void SetUp() override {
    QuizTest::SetUp();
    Load(kCourse);
    Choose("fr");
    Enter(1, 0);
    ASSERT_TRUE(On(kPanel));
  }
  // Answers are numbered from 1 like the scene's objects, so Answer(2) taps the second answer in
  // the course text.
  void Answer(int n) { Tap(std::string(kPanel) + "/Answers/A" + std::to_string(n)); }
  Animator* Expert() { return Get<Animator>(std::string(kPanel) + "/Expert"); }
  std::string ScoreShown() { return TextOf(std::string(kPanel) + "/Score"); }
  // Reads the button tapped last, so it is valid only once a subchapter has been entered.
  int Played() { return SubChapterButton::ClickedSubChapter->SubChapterPlayedScore; }
};

// The panel has four answer buttons and the first quiz uses three, so the fourth must be switched
// off and not left blank.
TEST_F(MultipleChoiceTest, ShowsTheCaseWithOnlyItsAnswers) {
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Question/Text"), "Combien font deux et deux ?");
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Answers/A1/Label"), "Trois");
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Answers/A2/Label"), "Quatre");
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Answers/A3/Label"), "Cinq");
  EXPECT_FALSE(On("/Canvas/QuizPanel/Answers/A4"));
  // The texts do not go where their names suggest: the good panel shows the debrief, while
  // goodText appears in the intermediary bubble that comes before it.
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Good/Text"), "Deux et deux font quatre.");
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Intermediary/Text"), "Bravo !");
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Fail/Text"), "Essayez encore.");
  EXPECT_EQ(Get<RichText>("/Canvas/QuizPanel/ExpertPanel/Text")->text,
            "On compte <b>deux</b> puis encore deux.");
  for (const char* p : {"Good", "Fail", "Intermediary", "ExpertPanel"})
    EXPECT_FALSE(On(std::string(kPanel) + "/" + p)) << p;
  EXPECT_TRUE(Expert()->GetBool("idle"));
  // The subchapter counts three quizzes worth two points each.
  EXPECT_EQ(SubChapterButton::ClickedSubChapter->SubChapterTotalQuizNo, 3);
  // 3 quizzes at 2 points give 6. The repeated question is included in this total.
  EXPECT_EQ(SubChapterButton::ClickedSubChapter->SubChapterTotalScore, 6);

  // The next case has two answers: the others stay hidden.
  Step("/Canvas/QuizPanel/Next");
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Question/Text"), "Quelle couleur a le ciel ?");
  EXPECT_TRUE(On("/Canvas/QuizPanel/Answers/A2"));
  EXPECT_FALSE(On("/Canvas/QuizPanel/Answers/A3"));
  EXPECT_FALSE(On("/Canvas/QuizPanel/Answers/A4"));
}

// Feedback follows the latest tap, while the record follows the first. The test checks both after
// a wrong and then a right answer.
TEST_F(MultipleChoiceTest, WrongThenRightKeepsTheWrongAnswerAndAwardsNothing) {
  Answer(1);
  EXPECT_TRUE(On("/Canvas/QuizPanel/Fail"));
  EXPECT_FALSE(On("/Canvas/QuizPanel/Good"));
  EXPECT_TRUE(Expert()->GetBool("lose"));
  EXPECT_FALSE(Expert()->GetBool("win"));
  // The character shows its lose pose on screen.
  Frames(2);
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Expert")->picture.path,
            test::SourceDir() + "/content/pics/expert-lose.svg");
  auto* wrong = Get<Image>("/Canvas/QuizPanel/Answers/A1");
  // The tint of a wrong answer, written as bytes over 255 so that the floats compare equal.
  EXPECT_EQ(wrong->color, (Color{0xF2 / 255.0f, 0xA7 / 255.0f, 0xA0 / 255.0f, 1}));

  Answer(2);
  // The marking moves; the intermediary bubble comes first, the good panel after waitTime.
  EXPECT_EQ(wrong->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A2")->color,
            (Color{0x8F / 255.0f, 0xD6 / 255.0f, 0xA0 / 255.0f, 1}));
  EXPECT_FALSE(On("/Canvas/QuizPanel/Fail"));
  EXPECT_TRUE(On("/Canvas/QuizPanel/Intermediary"));
  EXPECT_FALSE(On("/Canvas/QuizPanel/Good"));
  EXPECT_TRUE(Expert()->GetBool("win"));
  EXPECT_FALSE(Expert()->GetBool("lose"));
  // Lasts a little longer than the wait, so the bubble has given way to the good panel.
  Run(1.05f);
  EXPECT_TRUE(On("/Canvas/QuizPanel/Good"));
  EXPECT_FALSE(On("/Canvas/QuizPanel/Intermediary"));

  // The record keeps the first (wrong) answer, without points.
  EXPECT_EQ(FileText("/ChapterDatafr.json"),
            R"([{"chapterName":"Chapitre Quiz","index":1,"subChapters":[{"subChapterName":)"
            R"("Questions","playedScore":0,"totalScore":6,"index":0,"lastPlayedIndex":0,)"
            R"("totalQuizNo":3,"completedQuizesNo":1,"questions":[{"questionText":)"
            R"("Combien font deux et deux ?","selectedAnswer":"Trois"}],"completed":false}],)"
            R"("chapterComplete":false}])");
  EXPECT_EQ(ScoreShown(), "0");
  EXPECT_EQ(Played(), 0);
  const auto& userData = SetContentForDatabase::Instance()->userData;
  ASSERT_TRUE(userData.UserProgress && userData.UserProgress->size() == 1);
  const auto& quizes = *userData.UserProgress->front().Quizes;
  // The user data is a second store, filled separately from the progress file, and it has to
  // follow the same first-answer rule.
  ASSERT_EQ(quizes.size(), 1u);
  EXPECT_EQ(quizes[0].question, "Combien font deux et deux ?");
  EXPECT_EQ(quizes[0].answers.at(0).answerText, "Trois");
}

// After the first right answer, further taps, right or wrong, neither add points nor take them
// away.
TEST_F(MultipleChoiceTest, RightFirstAwardsTwoPointsOnce) {
  Answer(2);
  EXPECT_EQ(ScoreShown(), "2");
  EXPECT_EQ(Played(), 2);
  // The score manager reports the same number as the button and the panel's text.
  EXPECT_EQ(ScoreManager::Instance()->SubChapterScore(), 2);
  Answer(2);
  Answer(1);
  Answer(2);
  EXPECT_EQ(ScoreShown(), "2");
  EXPECT_EQ(Played(), 2);
  EXPECT_NE(FileText("/ChapterDatafr.json").find(R"("playedScore":2,)"), std::string::npos);
  EXPECT_NE(FileText("/ChapterDatafr.json").find(R"("selectedAnswer":"Quatre")"),
            std::string::npos);
  // The total score is not touched by answers.
  EXPECT_EQ(ScoreManager::TotalScore, 0);
}

TEST_F(MultipleChoiceTest, TheSameQuestionTextInTwoCasesCountsOnce) {
  Answer(2);  // 2 points
  Step("/Canvas/QuizPanel/Next");
  Answer(1);  // 4 points
  Step("/Canvas/QuizPanel/Next");
  ASSERT_EQ(TextOf("/Canvas/QuizPanel/Question/Text"), "Combien font deux et deux ?");
  // In this quiz "Quatre" is the first answer, so the tap is right and would bring the score to 6
  // if the question were new.
  Answer(1);  // right, but the question is already recorded
  EXPECT_EQ(ScoreShown(), "4");
  const std::string record = FileText("/ChapterDatafr.json");
  EXPECT_NE(record.find(R"("completedQuizesNo":2,)"), std::string::npos) << record;
  // The index stays at 1 although the third quiz is case 2, because a question already recorded
  // does not move it.
  EXPECT_NE(record.find(R"("lastPlayedIndex":1,)"), std::string::npos) << record;
  const auto& quizes = *SetContentForDatabase::Instance()->userData.UserProgress->front().Quizes;
  EXPECT_EQ(quizes.size(), 2u);
}

// Progress is counted in recorded questions, not taps or cases, so the bar moves exactly when the
// record gains a question, whether the answer is right or wrong.
TEST_F(MultipleChoiceTest, TheTopBarAdvancesOncePerQuestionText) {
  EXPECT_EQ(SliderComponent::CommonSliderValue, 0);
  Answer(1);  // the first answer of the subchapter creates its entry
  EXPECT_EQ(SliderComponent::CommonSliderValue, 1);
  Answer(2);
  Answer(1);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 1);
  Step("/Canvas/QuizPanel/Next");
  Answer(2);  // a new question in the existing entry
  Answer(1);
  EXPECT_EQ(SliderComponent::CommonSliderValue, 2);
  Step("/Canvas/QuizPanel/Next");
  Answer(1);  // the first question's text again
  EXPECT_EQ(SliderComponent::CommonSliderValue, 2);
  // The bar slides towards the count.
  Run(1.5f);
  // The count jumps at once but the slider's own value gets there over time, so it is read only
  // after the scene has run.
  EXPECT_GE(Get<Slider>("/Canvas/QuizPanel/TopBar/Progress")->value, 2.0f);
}

TEST_F(MultipleChoiceTest, TheExpertCostsOnePointOfTotalScoreEachTime) {
  // The total starts at 0 and answers do not raise it, so the test gives it something to lose.
  ScoreManager::TotalScore = 5;
  Tap("/Canvas/QuizPanel/Expert");
  EXPECT_TRUE(On("/Canvas/QuizPanel/ExpertPanel"));
  EXPECT_EQ(ScoreManager::TotalScore, 4);
  EXPECT_TRUE(SetContentForDatabase::NewDataToStore);
  Tap("/Canvas/QuizPanel/ExpertPanel/Close");
  EXPECT_FALSE(On("/Canvas/QuizPanel/ExpertPanel"));
  Tap("/Canvas/QuizPanel/Expert");
  // 5, then 4, then 3: each opening costs a point, while the close in between is free.
  EXPECT_EQ(ScoreManager::TotalScore, 3);
}

// SetTotalScore looks at the answer selected now, not at the recorded one. The total goes 0 with
// no selection, 0 after the wrong tap, 2 after the right one, then 1 once DecreaseScore takes its
// point.
TEST_F(MultipleChoiceTest, TheScoreControlsAddTheAddOnForARightSelectionAndTakeOnePoint) {
  auto* panel = Get<QuizPanel>(kPanel);
  panel->SetTotalScore();  // nothing selected yet
  EXPECT_EQ(ScoreManager::TotalScore, 0);
  Answer(1);
  panel->SetTotalScore();  // a wrong selection
  EXPECT_EQ(ScoreManager::TotalScore, 0);
  Answer(2);
  panel->SetTotalScore();
  EXPECT_EQ(ScoreManager::TotalScore, 2);
  panel->DecreaseScore();
  EXPECT_EQ(ScoreManager::TotalScore, 1);
}

TEST_F(MultipleChoiceTest, AnswersReachTheUserDataFileAtTheEndOfTheSubchapter) {
  Answer(1);
  // Answers are gathered in memory first; unlike the progress file, this one is not written after
  // each answer.
  EXPECT_FALSE(FileExists("/GameProgressDatafr.json"));
  Step("/Canvas/QuizPanel/Next");
  Answer(1);
  // Passes the third quiz without answering, so only two questions appear in the file.
  Step("/Canvas/QuizPanel/Next");
  Step("/Canvas/QuizPanel/Next");
  ASSERT_TRUE(On("/Canvas/TitlePanel"));
  Step("/Canvas/TitlePanel/Next");
  ASSERT_TRUE(On("/Canvas/EndOfSubChapter"));
  // Score is 0 because it holds the total score, which answers leave alone. The question ids 0 and
  // 1 follow the order in which the questions were answered.
  EXPECT_EQ(FileText("/GameProgressDatafr.json"),
            R"({"AppName":"course_play_demo","UserId":0,"Score":0,"UserProgress":[{"ChapterName":)"
            R"("Chapitre Quiz","ChapterId":1,"Quizes":[{"question":"Combien font deux et deux ?",)"
            R"("questionId":0,"answers":[{"answerText":"Trois","isCorrect":false}]},{"question":)"
            R"("Quelle couleur a le ciel ?","questionId":1,"answers":[{"answerText":"Bleu",)"
            R"("isCorrect":false}]}]}]})");
}

// Both questions are answered right for 4 points, with case 1 as the last one played. After the
// restart these facts must come from the files.
TEST_F(MultipleChoiceTest, ALearnerWhoComesBackResumesAfterTheLastAnswer) {
  Answer(2);
  Step("/Canvas/QuizPanel/Next");
  Answer(1);
  Restart();
  Choose("fr");
  Enter(1, 0);
  // The subchapter opens on its first case with the score restored ...
  ASSERT_TRUE(On(kPanel));
  EXPECT_EQ(TextOf("/Canvas/QuizPanel/Question/Text"), "Combien font deux et deux ?");
  EXPECT_EQ(ScoreShown(), "4");
  // ... and the first step forward lands after the last answered case.
  Step("/Canvas/QuizPanel/Next");
  // A plain step from case 0 would land on case 1. The stored last played index is 1, so the step
  // goes to 2.
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 2);
  Answer(1);
  EXPECT_EQ(ScoreShown(), "4");  // that question text was answered before
}

TEST_F(MultipleChoiceTest, AnAppearanceWithAPictureReplacesItAndTheNextTapRestoresIt) {
  auto* right = Get<QuizAnswer>("/Canvas/QuizPanel/Answers/A2");
  auto* wrong = Get<QuizAnswer>("/Canvas/QuizPanel/Answers/A1");
  right->correctButtonAppereance.sprite.path = "right.svg";
  wrong->failButtonAppereance.sprite.path = "wrong.svg";
  // Kept from before any tap, to compare with the picture after the reset.
  const Picture start = Get<Image>("/Canvas/QuizPanel/Answers/A2")->picture;
  Answer(2);
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A2")->picture.path, "right.svg");
  // The panel remembers that a picture was replaced, which tells it that there is something to
  // reset.
  EXPECT_TRUE(Get<QuizPanel>(kPanel)->SpriteChanged);
  Answer(1);
  // The whole picture is compared, not only its path, so the answer must look exactly as it did at
  // the start.
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A2")->picture, start);
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A1")->picture.path, "wrong.svg");
  // Without a picture the answer is tinted and pictures stay as they are.
  Answer(3);
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A1")->picture.path, "wrong.svg");
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A3")->color,
            (Color{0xF2 / 255.0f, 0xA7 / 255.0f, 0xA0 / 255.0f, 1}));
}

// Has no SetUp of its own, since each test needs a different course; each one loads, chooses and
// enters for itself.
class MultipleChoiceFailureTest : public test::QuizTest {};

// The checker refuses such a course; a player handed one all the same logs the
// case and leaves it out.
TEST_F(MultipleChoiceFailureTest, ACaseWithMoreAnswersThanThePanelIsNotShown) {
  // The second argument lists the complaint expected from the checker, so the load goes on with a
  // course that would otherwise be refused.
  Load(R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Chapitre
        subchapters:
          - name: Trop
            cases:
              - quiz:
                  question: "Cinq réponses ?"
                  answers: [{text: a}, {text: b}, {text: c}, {text: d}, {text: e, correct: true}]
)",
       {"a quiz case has 5 answers, but the scene's panel /Canvas/QuizPanel has 4 answer buttons"});
  Choose("fr");
  Enter(0, 0);
  EXPECT_FALSE(On(kPanel));
  // The message locates the case by counting from 1, so Enter(0, 0) shows up as Chapter 1,
  // Subchapter 1.
  EXPECT_TRUE(
      log.ContainsPrefix("/Course fr/Chapter 1/Subchapter 1/Case 1 quiz: 5 answers, but the panel "
                         "/Canvas/QuizPanel has only 4 answer objects"));
}

// A fourth answer hidden in every case so far has not started when a
// four-answer case follows a three-answer one whose tap replaced a picture:
// the reset of the replaced pictures leaves its own picture alone.
TEST_F(MultipleChoiceFailureTest, AFourthAnswerAfterAThreeAnswerCaseShowsItsPicture) {
  Load(R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Chapitre
        subchapters:
          - name: Quatre
            cases:
              - quiz:
                  question: "Trois réponses ?"
                  answers: [{text: a}, {text: b, correct: true}, {text: c}]
              - quiz:
                  question: "Quatre réponses ?"
                  answers: [{text: a}, {text: b}, {text: c}, {text: d, correct: true}]
)");
  Choose("fr");
  Enter(0, 0);
  ASSERT_TRUE(On(kPanel));
  // Taken while the fourth answer is still hidden. The check for an empty path keeps the
  // comparisons below meaningful: with no picture to begin with, losing it would go unnoticed.
  const Picture authored = Get<Image>("/Canvas/QuizPanel/Answers/A4")->picture;
  ASSERT_FALSE(authored.path.empty());
  Get<QuizAnswer>("/Canvas/QuizPanel/Answers/A2")->correctButtonAppereance.sprite.path =
      "right.svg";
  Tap("/Canvas/QuizPanel/Answers/A2");
  // Without this flag the next case would have nothing to reset, and the test would pass without
  // reaching the step it is about.
  ASSERT_TRUE(Get<QuizPanel>(kPanel)->SpriteChanged);
  Step("/Canvas/QuizPanel/Next");
  ASSERT_EQ(TextOf("/Canvas/QuizPanel/Question/Text"), "Quatre réponses ?");
  EXPECT_TRUE(On("/Canvas/QuizPanel/Answers/A4"));
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A4")->picture, authored);
  // The reset did run: the second answer lost its replacement picture, while the fourth, checked
  // just above, was left as it was.
  EXPECT_NE(Get<Image>("/Canvas/QuizPanel/Answers/A2")->picture.path, "right.svg");
  // Once started, a reset gives it back the picture it started with.
  Get<QuizAnswer>("/Canvas/QuizPanel/Answers/A4")->ResetImageSprite();
  EXPECT_EQ(Get<Image>("/Canvas/QuizPanel/Answers/A4")->picture, authored);
}

}  // namespace
}  // namespace cp
