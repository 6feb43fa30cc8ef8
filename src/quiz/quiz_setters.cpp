#include "quiz/quiz_setters.h"

#include <string>

#include "platform/log.h"
#include "platform/ui/elements.h"

namespace cp {

// --- QuizPanelSetter

void QuizPanelSetter::OnCreate() {
  ContentSetter::OnCreate();  // scored: marks itself as a quiz
  SetReferences();
}

// FIXME: taking the question and answer texts from the case's children comes
// with the quiz issue.
void QuizPanelSetter::SetReferences() {}

void QuizPanelSetter::SetContent() {
  LogNotPlayableYet();
}

void QuizPanelSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  t.Field("questionSetter", &QuizPanelSetter::questionSetter);
  t.Field("answersSetter", &QuizPanelSetter::answersSetter);
}

// --- QuizPanelSetter_V2

void QuizPanelSetter_V2::OnCreate() {
  ContentSetter::OnCreate();  // not scored: stays no quiz
  SetReferences();
}

void QuizPanelSetter_V2::SetContent() {
  LogNotPlayableYet();
}

void QuizPanelSetter_V2::Describe(TypeBuilder& t) {
  t.Base<QuizPanelSetter>();
  DescribeServerId<QuizPanelSetter_V2>(t);
}

// --- the other scored kinds

void QuizImagesSetter::OnCreate() {
  ContentSetter::OnCreate();
}
void QuizImagesSetter::SetContent() {
  LogNotPlayableYet();
}
void QuizImagesSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
}

void QuizSliderSetter::OnCreate() {
  ContentSetter::OnCreate();
}
void QuizSliderSetter::SetContent() {
  LogNotPlayableYet();
}
void QuizSliderSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
}

void QuizSuperScoreSetter::OnCreate() {
  ContentSetter::OnCreate();
}
void QuizSuperScoreSetter::SetContent() {
  LogNotPlayableYet();
}
void QuizSuperScoreSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
}

void QuizMiseQuestionSetter::OnCreate() {
  ContentSetter::OnCreate();
}
void QuizMiseQuestionSetter::SetContent() {
  LogNotPlayableYet();
}
void QuizMiseQuestionSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
}

void QuizAnswerSetter::Describe(TypeBuilder& t) {
  t.Field("isCorrect", &QuizAnswerSetter::isCorrect);
}

void ExpertSetter::Describe(TypeBuilder&) {}

}  // namespace cp
