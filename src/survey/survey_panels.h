// The survey's questionnaire panel and input panel, and their posts to the
// training server.
//
// Index:
//   QuestionnairePanel   a question with a column of answer buttons
//   SurveyAnswer         on each answer button: its position
//   InputPanel           a question with a text field
//   SurveyRatingPanel    the rating entry: stars chosen on its FiveStarsPanel
//   SurveyEndPanel       the end of the survey: thanks, or answers not sent
//
// Every answer goes to the training server with this run's login (the
// fields in order: login, password, appId, quizId, score, response). A post
// that cannot go (no login) or that the server refuses for good is reported
// to the survey manager, so that the learner is never thanked for answers
// that were not taken.
#pragma once

#include <string>
#include <vector>

#include "account/secret_text.h"
#include "flow/answer_lock.h"
#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class FiveStarsPanel;
class InputField;
class MainSetter;
class SurveyManager;
class UIActivator;
class LoginPanel;

// The training server's quiz-response endpoint.
std::string TrainingResponseEndpoint();

// The learner has logged in: the survey's answers that wait for the password
// (no credential store kept it over a restart) get it back and are sent.
void ResendSurveyAnswersAfterLogin(const LoginPanel& login);

class QuestionnairePanel : public Component {
 public:
  Ref<GameObject> question;              // configured: the question's display
  std::vector<Ref<GameObject>> answers;  // configured: the answer buttons, in order
  int questionId = 0;                    // configured: sent as "quizId"
  bool isLast = false;                   // configured: confirming this ends the survey
  int selectedQuestionNo = 0;            // the chosen answer counted from 1; 0 for none
  Ref<GameObject> selectedAnswer;
  // The values of the last post (the password held as a secret).
  std::string email;
  SecretText password;
  int appId = 0;
  std::string selectedQuestionString;
  std::string url;
  AnswerLock answerLock;  // taken by the post, until the panel shows again

  void OnCreate() override;
  void OnEnable() override {
    selectedQuestionNo = 0;
    answerLock.Release();
  }
  // Shows nothing new: the question and answers are the panel's own.
  void SetContent() {}
  void GetClickedAnswer(GameObject* answer);
  // Moves the survey on and switches the panel off.
  void OnClick();
  // Posts the chosen answer with the login to the training server.
  void SendDataToDataBase();
  static void Describe(TypeBuilder& t);

 private:
  Ref<MainSetter> mainSetter;
  Ref<SurveyManager> surveyManager;
  Ref<UIActivator> uiActivator;
};

class SurveyAnswer : public Component {
 public:
  int answerIndex = 0;  // position in the panel's answers, from 0

  void OnClick();
  static void Describe(TypeBuilder& t);
};

class InputPanel : public Component {
 public:
  Ref<GameObject> question;    // configured: its first UI text receives the question
  Ref<InputField> inputField;  // configured: the learner's answer
  int questionId = 0;          // configured
  bool isLast = false;         // configured
  std::string typedString;     // the typed answer of the last post
  std::string _typedString;    // its encoded form
  std::string email;
  SecretText password;
  int appId = 0;
  std::string url;
  AnswerLock answerLock;  // taken by the post, until the panel shows again

  void OnCreate() override;
  // Clears the field and opens the panel to a new answer.
  void OnEnable() override;
  // The question of the current rating entry's text, when it carries an input entry.
  void SetContent();
  void OnClick();
  void SendDataToDataBase();
  static void Describe(TypeBuilder& t);

 private:
  Ref<SurveyManager> surveyManager;
  Ref<UIActivator> uiActivator;
};

// The survey's rating entry. Its stars are those of the FiveStarsPanel on the
// same object (tap, pointer and keyboard as on a rating case); confirming it
// posts the chosen number of stars like the other entries, not the rating
// case's record.
class SurveyRatingPanel : public Component {
 public:
  int questionId = 0;  // configured: sent as "quizId"
  bool isLast = false; // configured
  std::string email;
  SecretText password;
  int appId = 0;
  std::string url;
  AnswerLock answerLock;  // taken by the post, until the panel shows again

  void OnCreate() override;
  void OnEnable() override { answerLock.Release(); }
  // Posts the chosen rating; nothing when no star is chosen.
  void SendDataToDataBase();
  // Moves the survey on and switches the panel off.
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<SurveyManager> surveyManager;
  Ref<UIActivator> uiActivator;
};

// Thanks the learner, or, when an answer of the survey could not be sent,
// says so: `thanks` and `notSent` are the two messages, one shown at a time.
class SurveyEndPanel : public Component {
 public:
  Ref<GameObject> thanks;   // configured
  Ref<GameObject> notSent;  // configured

  void OnEnable() override { ShowOutcome(); }
  void ShowOutcome();
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
