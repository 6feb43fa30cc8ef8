#include "quiz/register.h"

#include "quiz/quiz_panel_v2.h"
#include "quiz/quiz_panels.h"
#include "quiz/quiz_setters.h"

namespace cp {

void RegisterQuizComponents() {
  ComponentRegistry& r = Registry();
  r.Add<QuizPanel>("QuizPanel");
  r.Add<QuizPanel_V2>("QuizPanel_V2");
  r.Add<QuizSliderPanel>("QuizSliderPanel");
  r.Add<QuizImagesPanel>("QuizImagesPanel");
  r.Add<QuizPanelSuperScore>("QuizPanelSuperScore");
  r.Add<QuizPanelMiseQuestion>("QuizPanelMiseQuestion");
  r.Add<QuizPanelSetter>("QuizPanelSetter");
  r.Add<QuizPanelSetter_V2>("QuizPanelSetter_V2");
  r.Add<QuizImagesSetter>("QuizImagesSetter");
  r.Add<QuizSliderSetter>("QuizSliderSetter");
  r.Add<QuizSuperScoreSetter>("QuizSuperScoreSetter");
  r.Add<QuizMiseQuestionSetter>("QuizMiseQuestionSetter");
  r.Add<QuizAnswer>("QuizAnswer");
  r.Add<QuizAnswer_V2>("QuizAnswer_V2");
  r.Add<IntermiedaryQuizPanel>("IntermiedaryQuizPanel");
  r.Add<QuizQuestionSetter>("QuizQuestionSetter");
  r.Add<QuizAnswerSetter>("QuizAnswerSetter");
  r.Add<QuizDebrief>("QuizDebrief");
  r.Add<MainQuizSetter>("MainQuizSetter");
  r.Add<ExpertSetter>("ExpertSetter");
}

}  // namespace cp
