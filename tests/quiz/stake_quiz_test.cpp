// The super-score quiz (the learner's bet) and the bet quiz (the author's
// stake) played through taps: what a right first answer earns.
#include <gtest/gtest.h>

#include "progress/score_manager.h"
#include "quiz/quiz_bets.h"
#include "quiz_fixture.h"
#include "screens/subchapter_button.h"

namespace cp {
namespace {

// Taps its way through a small French course and checks the points that reach the clicked
// subchapter. SetUp loads the text below and picks the language, Enter opens a subchapter, Bet and
// Answer tap numbered buttons, and Step moves to the next case; Played then reads the running
// score. The order of taps is what the tests vary: a bet counts when it comes before the answer,
// and the first answer settles the case. StakeAnswersTest loads a course of its own to check which
// answer buttons show.
constexpr const char* kCourse = R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Chapitre
        subchapters:
          - name: Mises
            cases:
              - stakeChoice:
                  question: "Combien de pattes a une araignée ?"
                  answers: [{text: Six}, {text: Huit, correct: true}]
                  bets: [1, 3, 5]
              - stakeChoice:
                  question: "Combien de côtés a un hexagone ?"
                  answers: [{text: Six, correct: true}, {text: Sept}, {text: Huit}]
                  bets: [2, 4, 6]
              - stake:
                  question: "Combien de jours a une semaine ?"
                  answers: [{text: Cinq}, {text: Sept, correct: true}]
                  points: 5
              - quiz:
                  question: "Combien de mois a une année ?"
                  answers: [{text: Douze, correct: true}, {text: Dix}]
          - name: Pas assez
            cases:
              - stakeChoice:
                  question: "Une seule mise ?"
                  answers: [{text: Oui, correct: true}]
                  bets: [1]
)";

constexpr const char* kSuper = "/Canvas/QuizPanelSuperScore";
constexpr const char* kStake = "/Canvas/QuizPanelMiseQuestion";

class StakeQuizTest : public test::QuizTest {
 protected:
  void SetUp() override {
    QuizTest::SetUp();
    // The checker refuses the last case, with fewer bets than bet buttons; the
    // player handed it leaves it out.
    Load(kCourse, {"a stakeChoice case needs a bet for each of the scene's 3 bet buttons, got 1"});
    Choose("fr");
  }
  // Buttons count from 1 and stand for the case's bets in order, so Bet(3) on bets [1, 3, 5]
  // stakes 5.
  void Bet(int n) { Tap(std::string(kSuper) + "/BetInfo/Bets/B" + std::to_string(n)); }
  // Takes the panel's path because the learner's bet and the author's stake have separate panels
  // with the same Answers/A1, A2 layout; n counts from 1.
  void Answer(const char* panel, int n) {
    Tap(std::string(panel) + "/Answers/A" + std::to_string(n));
  }
  // Dereferences the static ClickedSubChapter, so it needs an Enter before it.
  int Played() { return SubChapterButton::ClickedSubChapter->SubChapterPlayedScore; }
};

TEST_F(StakeQuizTest, TheBetButtonsReadTheCasesValuesAndBetFiveAwardsFiveOnce) {
  Enter(0, 0);
  ASSERT_TRUE(On(kSuper));
  ASSERT_TRUE(On("/Canvas/QuizPanelSuperScore/BetInfo"));
  EXPECT_EQ(TextOf("/Canvas/QuizPanelSuperScore/BetInfo/Bets/B1/Label"), "1");
  EXPECT_EQ(TextOf("/Canvas/QuizPanelSuperScore/BetInfo/Bets/B2/Label"), "3");
  EXPECT_EQ(TextOf("/Canvas/QuizPanelSuperScore/BetInfo/Bets/B3/Label"), "5");
  EXPECT_EQ(ScoreManager::ScoreAddon, 2);
  Bet(3);
  EXPECT_FALSE(On("/Canvas/QuizPanelSuperScore/BetInfo"));
  EXPECT_EQ(Get<QuizPanelSuperScore>(kSuper)->BetValue, 5);
  Answer(kSuper, 2);
  EXPECT_EQ(Played(), 5);
  EXPECT_EQ(TextOf("/Canvas/QuizPanelSuperScore/Score"), "5");
  // A second tap on the right answer must not add the 5 again, which would give 10.
  Answer(kSuper, 2);
  EXPECT_EQ(Played(), 5);

  // The next case brings the info panel back with its own values.
  Step("/Canvas/QuizPanelSuperScore/Next");
  ASSERT_TRUE(On("/Canvas/QuizPanelSuperScore/BetInfo"));
  EXPECT_EQ(TextOf("/Canvas/QuizPanelSuperScore/BetInfo/Bets/B3/Label"), "6");
  // The 5 bet on the case before is forgotten: until a new bet, a right answer is worth 2.
  EXPECT_EQ(ScoreManager::ScoreAddon, 2);
}

TEST_F(StakeQuizTest, WithoutABetARightAnswerIsWorthTwo) {
  Enter(0, 0);
  Answer(kSuper, 2);
  EXPECT_EQ(Played(), 2);
  // A bet tapped after the answer changes nothing for it.
  Bet(3);
  // If the late bet counted for a second answer, the score would become 2 + 5 = 7.
  Answer(kSuper, 2);
  EXPECT_EQ(Played(), 2);
}

TEST_F(StakeQuizTest, AWrongAnswerAfterBettingFiveAwardsAndRemovesNothing) {
  Enter(0, 0);
  Bet(3);
  Answer(kSuper, 1);
  // Huit is right, but Six was tapped first, so the case is already settled at 0; the lost bet is
  // not taken off either.
  Answer(kSuper, 2);
  EXPECT_EQ(Played(), 0);
  EXPECT_EQ(TextOf("/Canvas/QuizPanelSuperScore/Score"), "0");
}

TEST_F(StakeQuizTest, AStakeOfFiveShowsFiveAndAwardsItOnceWithoutCarryingOver) {
  Enter(0, 0);
  // Both bet cases are passed unanswered, so the score is still 0 when the stake shows.
  Step("/Canvas/QuizPanelSuperScore/Next");
  Step("/Canvas/QuizPanelSuperScore/Next");
  ASSERT_TRUE(On(kStake));
  ASSERT_TRUE(On("/Canvas/QuizPanelMiseQuestion/Stake"));
  EXPECT_EQ(TextOf("/Canvas/QuizPanelMiseQuestion/Stake/Value"), "5");
  EXPECT_EQ(ScoreManager::ScoreAddon, 5);
  // Only the case's answers show.
  EXPECT_TRUE(On("/Canvas/QuizPanelMiseQuestion/Answers/A2"));
  EXPECT_FALSE(On("/Canvas/QuizPanelMiseQuestion/Answers/A3"));
  Answer(kStake, 2);
  EXPECT_EQ(Played(), 5);
  Answer(kStake, 2);
  EXPECT_EQ(Played(), 5);
  // Unlike BetInfo, which closes on a bet, the stake stays in view after the answer.
  EXPECT_TRUE(On("/Canvas/QuizPanelMiseQuestion/Stake"));
  // The next quiz is worth 2 again.
  Step("/Canvas/QuizPanelMiseQuestion/Next");
  ASSERT_TRUE(On("/Canvas/QuizPanel"));
  EXPECT_EQ(ScoreManager::ScoreAddon, 2);
  Tap("/Canvas/QuizPanel/Answers/A1");
  // 5 from the stake plus 2 from the plain quiz; a stake carried over would give 10.
  EXPECT_EQ(Played(), 7);
}

TEST_F(StakeQuizTest, AWrongFirstAnswerToAStakeAwardsNothing) {
  Enter(0, 0);
  Step("/Canvas/QuizPanelSuperScore/Next");
  Step("/Canvas/QuizPanelSuperScore/Next");
  ASSERT_TRUE(On(kStake));
  Answer(kStake, 1);
  Answer(kStake, 2);
  EXPECT_EQ(Played(), 0);
}

TEST_F(StakeQuizTest, FewerBetValuesThanButtonsLeaveThePanelHidden) {
  // Subchapter 1 holds the single case with bets [1], too few for the three bet buttons, so the
  // mismatch is logged and the panel stays off.
  Enter(0, 1);
  EXPECT_FALSE(On(kSuper));
  EXPECT_TRUE(log.ContainsPrefix("SetBetValue: 1 bet values for 3 bet buttons"));
}

// A two-answer stake case after a four-answer one: only its two answers show.
class StakeAnswersTest : public test::QuizTest {};

TEST_F(StakeAnswersTest, AnswersBeyondTheCasesCountAreHidden) {
  Load(R"(
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Chapitre
        subchapters:
          - name: Mises
            cases:
              - stake:
                  question: "Quatre ?"
                  answers: [{text: a}, {text: b}, {text: c}, {text: d, correct: true}]
                  points: 3
              - stake:
                  question: "Deux ?"
                  answers: [{text: a, correct: true}, {text: b}]
                  points: 5
)");
  Choose("fr");
  Enter(0, 0);
  ASSERT_TRUE(On(kStake));
  // A4 has to be on here, or its being off in the next case would prove nothing about hiding.
  EXPECT_TRUE(On(std::string(kStake) + "/Answers/A4"));
  Step(std::string(kStake) + "/Next");
  ASSERT_EQ(TextOf(std::string(kStake) + "/Question/Text"), "Deux ?");
  EXPECT_TRUE(On(std::string(kStake) + "/Answers/A1"));
  EXPECT_TRUE(On(std::string(kStake) + "/Answers/A2"));
  EXPECT_FALSE(On(std::string(kStake) + "/Answers/A3"));
  EXPECT_FALSE(On(std::string(kStake) + "/Answers/A4"));
}

}  // namespace
}  // namespace cp
