// The quiz cases of the content tree.
//
// Index:
//   QuizPanelSetter         multiple-choice quiz (scored)
//   QuizPanelSetter_V2      multiple-choice quiz with server responses (not scored here,
//                           numbered for the server)
//   QuizImagesSetter, QuizSliderSetter, QuizSuperScoreSetter, QuizMiseQuestionSetter
//                           the other scored quiz kinds
//   QuizAnswerSetter        one authored answer
//   ExpertSetter            the expert's explanation of a quiz
//
// The scored kinds mark themselves as quizzes in their creation step, which is
// what the subchapter counts for its quiz number and maximum score.
// FIXME: filling and showing the quiz panels comes with the quiz issue; until
// then SetContent() logs that the case kind cannot be played yet.
#pragma once

#include <vector>

#include "flow/content_tree.h"

namespace cp {

class Text;

class QuizPanelSetter : public ContentSetter {
 public:
  Ref<Text> questionSetter;              // the question text
  std::vector<Ref<Text>> answersSetter;  // the answer texts in order

  void OnCreate() override;
  void SetContent() override;
  static void Describe(TypeBuilder& t);

 protected:
  // The reference set-up shared with the V2 quiz.
  void SetReferences();
};

class QuizPanelSetter_V2 : public QuizPanelSetter, public ServerQuestionId<QuizPanelSetter_V2> {
 public:
  // Only the base's reference set-up: a V2 quiz is not counted as a quiz.
  void OnCreate() override;
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class QuizImagesSetter : public ContentSetter {
 public:
  void OnCreate() override;
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class QuizSliderSetter : public ContentSetter {
 public:
  void OnCreate() override;
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class QuizSuperScoreSetter : public ContentSetter {
 public:
  void OnCreate() override;
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class QuizMiseQuestionSetter : public ContentSetter {
 public:
  void OnCreate() override;
  void SetContent() override;
  static void Describe(TypeBuilder& t);
};

class QuizAnswerSetter : public Component {
 public:
  bool isCorrect = false;
  static void Describe(TypeBuilder& t);
};

class ExpertSetter : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

}  // namespace cp
