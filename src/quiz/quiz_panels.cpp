#include "quiz/quiz_panels.h"

#include "platform/ui/elements.h"

namespace cp {

// FIXME: judging the answer comes with the quiz issue.
bool QuizPanel::IsCorrect() {
  return false;
}

void QuizPanel::Describe(TypeBuilder& t) {
  t.Field("scoreText", &QuizPanel::scoreText);
  t.Field("goodPanel", &QuizPanel::goodPanel);
}

void QuizPanel_V2::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
}
void QuizSliderPanel::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
}
void QuizImagesPanel::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
}
void QuizPanelSuperScore::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
}
void QuizPanelMiseQuestion::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
}

}  // namespace cp
