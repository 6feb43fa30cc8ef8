// The response-collecting quiz: one tap, the answer posted at once to the
// content server, recorded like a multiple-choice answer, and the course
// moves straight on.
//
// Index:
//   QuizPanel_V2::QuizContent   the posted record
//   QuizPanel_V2                the shared panel: locks its buttons, posts, logs the reply
//   QuizAnswer_V2               one answer button and its position on the panel
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/http.h"
#include "quiz/quiz_panels.h"

namespace cp {

class QuizPanel_V2 : public QuizPanel {
 public:
  struct QuizContent {
    std::string secret;
    std::optional<std::string> groupName;  // null while no group was entered
    std::string questionText;
    int questionId = 0;
    std::string selectedAnswer;
    int selectedAnswerId = 0;  // 0-based position among the panel's answer buttons
    static void Describe(TypeBuilder& t);
  };

  QuizPanel_V2();

  int IdForDataBase = 0;       // the database id of the case on show
  QuizContent selectedAnswer;  // the record sent last

  void OnStart() override;

  void SetInteractableButtons(bool interactable);
  // Builds the record and posts it in the form field "jsonContent".
  void SetAndSendSelectedAnswer(const std::string& answer, int answerId);
  void SetFirstBackground();
  void ChangeBackground(const Picture& backgroundImage);
  void SetDefaultBackground();

  static void Describe(TypeBuilder& t);

 private:
  template <class T>
  std::shared_ptr<HttpRequest> SendJsonInForm(const std::string& url, const T& dataToSend);
  // Logs the reply of the first attempt while the panel is still shown.
  Task SendData(std::shared_ptr<HttpRequest> w);

  // Sent with every post. A build setting: never in the scene or the code.
  std::string secret;
  FormFields form;  // the form of the last post
};

class QuizAnswer_V2 : public QuizAnswer {
 public:
  int AnswerIndex = 0;  // position in the panel's answers, written when the panel starts

  void OnStart() override;
  void CheckAnswer() override;
  static void Describe(TypeBuilder& t);

 private:
  Ref<QuizPanel_V2> quizPanel_V2;
};

}  // namespace cp
