// The image quiz: the answers are pictures in one of the panel's prepared
// layouts (answer containers), chosen by the case's answer count or given by
// the case; a validate button logs the verdict and moves on.
//
// Index:
//   QuizImagesPanel             the shared panel: containers, the slot tapped last
//   QuizImagesAnswersContainer  one prepared layout and its slots
//   QuizImagesAnswer            one picture slot
//   QuizImagesValidateButton    on the validate button
#pragma once

#include <string>
#include <vector>

#include "quiz/quiz_panels.h"

namespace cp {

class QuizImagesAnswer;

class QuizImagesAnswersContainer : public Component {
 public:
  bool setAsDefault = false;  // may be chosen for cases with noOfQuestions answers
  std::vector<Ref<QuizImagesAnswer>> quizImagesAnswers;  // the slots, in hierarchy order
  int noOfQuestions = 0;

  // Collects the slots the first time (hidden ones included).
  void SetAnswers();
  static void Describe(TypeBuilder& t);

 private:
  bool answersSet = false;
};

class QuizImagesPanel : public QuizPanel {
 public:
  Ref<QuizImagesAnswersContainer> AnswersContainer;  // the container of the current case
  std::vector<Ref<QuizImagesAnswersContainer>> answersContainers;

  void OnCreate() override;

  void SetContainers();
  void SetAnswers();
  void DisableAnswers();
  void ResetAnswers(QuizImagesAnswersContainer* container);
  void ActivateDefaultAnswersContainer(int no);
  void ActivateCustomAnswersContainer(QuizImagesAnswersContainer* container);
  void SetSelectedAnswer(QuizImagesAnswer* answer) { selectedAnswer = answer; }
  // The `isCorrect` of the slot tapped last (false before any tap).
  [[nodiscard]] bool CheckAnswer() const;
  bool IsCorrect() override { return CheckAnswer(); }
  void ResetAnswersColorsLocaly();

  static void Describe(TypeBuilder& t);

 private:
  bool containersSet = false;
  Ref<QuizImagesAnswer> selectedAnswer;  // kept from case to case until the next tap
};

class QuizImagesAnswer : public Component {
 public:
  Ref<Image> answerImage;  // shows the answer's picture
  bool isCorrect = false;
  Color goodAnswerColor{0.56f, 0.84f, 0.63f, 1};
  Color badAnswerColor{0.95f, 0.65f, 0.63f, 1};
  std::vector<std::string> questions;  // scratch for the first-answer rule

  void OnStart() override;
  void OnClick();
  // The slot's own image back to white.
  void ResetMaterialColor();
  void SetMaterialColor(Color color);
  static void Describe(TypeBuilder& t);

 private:
  Ref<QuizImagesPanel> imagesPanel;
  Ref<SaveGameProgress> saveGameProgress;
};

class QuizImagesValidateButton : public Component {
 public:
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<QuizImagesPanel> imagesPanel;
};

}  // namespace cp
