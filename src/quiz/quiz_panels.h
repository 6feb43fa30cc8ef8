// The shared multiple-choice quiz panel, its answers and feedback bubbles.
//
// Index:
//   QuizPanel              one shared panel per quiz kind: question, answers,
//                          feedback, expert, top bar, score; judging and recording
//   QuizAnswer             one answer button: marking, the first-answer rule, the tap
//   IntermiedaryQuizPanel  the bubble of the intermediary and fail panels
//
// The road of one answer: QuizAnswer::CheckAnswer marks the answer, shows the
// feedback, plays the expert's animation, advances the top bar the first time
// a question text is met in the subchapter, and hands the answer to the
// exporter (StoreData) and to the progress record (StoreGameProgress), which
// judges it through IsCorrect() and awards the score add-on.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "flow/answer_lock.h"
#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class Text;
class Image;
class TopBar;
class ExpertButton;
class SetContentForDatabase;
class SaveGameProgress;
class MainSetter;
class AnimationComponent;

class QuizPanel : public Component {
 public:
  Ref<Text> question;                    // the question line
  std::vector<Ref<GameObject>> answers;  // the answer buttons in display order
  Ref<GameObject> goodPanel;             // feedback after a right answer (shows the debrief)
  Ref<GameObject> failPanel;             // feedback after a wrong answer (a bubble)
  Ref<GameObject> intermediaryPanel;     // shown for waitTime before goodPanel; may be absent
  Ref<GameObject> expertPanel;           // carries the ExpertPanel
  Ref<ExpertButton> expertButton;        // the expert character (with its AnimationComponent)
  Ref<TopBar> topBar;
  Ref<Text> scoreText;  // the subchapter score, written by ScoreManager; may be absent
  float waitTime = 1;   // seconds the intermediary panel stays

  bool SpriteChanged = false;  // an answer's picture was replaced once; never cleared
  bool FirstQuestion = false;  // shown while the subchapter had no progress entry

  // Taken by the validation of a case (a response-quiz answer, the image
  // quiz's validate control); released when the panel shows its next case.
  AnswerLock answerLock;

  void OnStart() override;
  void OnEnable() override { answerLock.Release(); }

  // Hides the intermediary, good, fail and expert panels.
  virtual void DisablePanels();
  void DeselectAnswers();
  void GoodAnswer();
  void FailAnswer();
  // True when some answer is both right and selected.
  virtual bool IsCorrect();
  void SetScoreAddon(int score);
  // Hands the answer to the exporter: the question and the first UI text on
  // or beneath `answer`.
  void StoreData(const std::string& questionText, const Component* answer);
  // Hands the answer to the progress record (no extra score).
  void StoreGameProgress(QuizPanel* quizPanel, const std::string& quizText,
                         const std::string& answerText, bool storeScore);
  void SaveContentForDatabase();
  void SendDataToDatabase();
  // Adds the score add-on to the total score once per answer both right and selected.
  void SetTotalScore();
  void DecreaseScore();
  // Costs one point of total score and shows the expert panel.
  void EnableExpertPanel();
  void SetIntermediaryGoodAnswerText(std::string text);
  void SetIntermediaryBadAnswerText(std::string text);
  void ResetAnswersColors();
  void ResetAnswersSprites();
  void SetFirstQuestionBool();
  [[nodiscard]] bool ChapterExists();
  [[nodiscard]] bool SubchapterExists();

  // The first-answer rule, shared by every kind that records answers.
  // Part one: in a subchapter that has a progress entry, advances the top
  // bar when the question text is not recorded there yet. `questions`
  // receives the recorded texts.
  void AdvanceIfQuestionIsNew(const std::string& questionText, std::vector<std::string>& questions);
  // Part two, after recording: when the entry holds exactly one question and
  // FirstQuestion is set, clears it and advances the top bar.
  void AdvanceIfFirstQuestion();

  // The expert character's animations (null without an expert button).
  AnimationComponent* ExpertAnimation() const;
  SaveGameProgress* Progress();

  static void Describe(TypeBuilder& t);

 protected:
  // The timed sequence of the intermediary panel.
  Task IntermediaryPanelLogic(float delay);
  // SaveProgressInObject with the clicked chapter and subchapter; stops (and
  // logs) when the current position addresses nothing.
  void RecordAnswer(QuizPanel* quizPanel, const std::string& quizText,
                    const std::string& answerText, bool storeScore, bool storeScoreAditional,
                    int additionalValue);
  MainSetter* Tree();

  Ref<SetContentForDatabase> contentForDatabase;
  Ref<SaveGameProgress> saveGameProgress;
  Ref<MainSetter> mainSetter;
};

class QuizAnswer : public Component {
 public:
  struct ButtonAppereance {
    Picture sprite;  // may be empty: the answer is tinted instead
    Color color{1, 1, 1, 1};
    static void Describe(TypeBuilder& t);
  };

  bool IsSelected = false;  // the answer tapped most recently
  std::string AnswerText;   // copied when tapped
  ButtonAppereance correctButtonAppereance;
  ButtonAppereance failButtonAppereance;
  bool isCorrect = false;              // right for the current case; written by the setter
  std::vector<std::string> questions;  // scratch: question texts recorded in the subchapter

  void OnStart() override;
  void OnEnable() override;

  // Bound to the answer's button.
  virtual void CheckAnswer();
  void ResetMaterialColor();
  void ResetImageSprite();
  QuizPanel* Panel() const { return quizPanel.get(); }

  static void Describe(TypeBuilder& t);

 protected:
  void SetMaterialColor(const Picture& sprite, Color color);
  void GetCommonQuestion();
  void CheckCurrentQuestionAvailability();
  void ResetExpertDummyAnimation();
  // Copies the answer's text and selects it.
  void Select();

  Picture startSprite;
  // Set when the answer starts and takes startSprite. An answer that has not
  // started yet (hidden in every case so far) still shows its own picture,
  // which no tap can have replaced: a reset leaves it alone.
  bool startSpriteTaken = false;

 private:
  void GetFirstCommonQuestion();

  Ref<QuizPanel> quizPanel;
  Ref<SaveGameProgress> saveGameProgress;
};

class IntermiedaryQuizPanel : public Component {
 public:
  void SetBubbleText(std::string text);
  static void Describe(TypeBuilder& t);

 private:
  Ref<Text> bubbleText;
};

// --- the other quiz panels (declared here until each comes with its own file)

}  // namespace cp

// The variant panels, for the places that reach every quiz panel through this header.
#include "quiz/quiz_bets.h"
#include "quiz/quiz_images.h"
#include "quiz/quiz_panel_v2.h"
#include "quiz/quiz_slider.h"
