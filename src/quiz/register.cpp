#include "quiz/register.h"

#include "loader/case_kind.h"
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
  r.Add<QuizAnswerSetter>("QuizAnswerSetter");
  r.Add<ExpertSetter>("ExpertSetter");

  // The quiz panels show the background their case gives them and carry the
  // answer feedback and the expert.
  CaseKindRegistry& kinds = CaseKinds();
  kinds.Add<QuizPanelSetter, QuizPanel>({.registryField = "quizPanel",
                                         .switchedOffAt = 200,
                                         .scored = true,
                                         .resetsBackground = false,
                                         .feedbackAndExpert = true});
  kinds.Add<QuizPanelSetter_V2, QuizPanel_V2>(
      {.registryField = "quizPanel_V2",
       .switchedOffAt = 300,
       .serverNumbering = ServerQuestionNumbering<QuizPanelSetter_V2>(1),
       .resetsBackground = false,
       .feedbackAndExpert = true});
  kinds.Add<QuizSuperScoreSetter, QuizPanelSuperScore>({.registryField = "quizPanelSuperScore",
                                                        .switchedOffAt = 400,
                                                        .scored = true,
                                                        .resetsBackground = false,
                                                        .feedbackAndExpert = true});
  kinds.Add<QuizMiseQuestionSetter, QuizPanelMiseQuestion>(
      {.registryField = "quizPanelMiseQuestion",
       .switchedOffAt = 500,
       .scored = true,
       .resetsBackground = false,
       .feedbackAndExpert = true});
  kinds.Add<QuizImagesSetter, QuizImagesPanel>({.registryField = "quizImagesPanel",
                                                .switchedOffAt = 600,
                                                .scored = true,
                                                .resetsBackground = false,
                                                .feedbackAndExpert = true});
  kinds.Add<QuizSliderSetter, QuizSliderPanel>({.registryField = "quizSliderPanel",
                                                .switchedOffAt = 700,
                                                .scored = true,
                                                .resetsBackground = false,
                                                .feedbackAndExpert = true});
}

}  // namespace cp
