/*
 * Adds the quiz panels, setters, controls and authored markers to the component registry, then
 * registers the case kinds and the process-wide question number that V2 quizzes use.
 */
#include "quiz/register.h"

#include "platform/process_values.h"
#include "quiz/case_kinds.h"
#include "quiz/expert_pictures.h"
#include "quiz/quiz_panel_v2.h"
#include "quiz/quiz_panels.h"
#include "quiz/quiz_setters.h"

namespace cp {

void RegisterQuizComponents() {
  // A new quiz component needs its own line here. Plain structs such as SliderDataContent, and the
  // AuthoredQuestion base, are not components and so have none, although they also describe
  // fields.
  ComponentRegistry& r = Registry();
  r.Add<QuizPanel>();
  r.Add<QuizPanel_V2>();
  r.Add<QuizSliderPanel>();
  r.Add<QuizImagesPanel>();
  r.Add<QuizPanelSuperScore>();
  r.Add<QuizPanelMiseQuestion>();
  r.Add<QuizPanelSetter>();
  r.Add<QuizPanelSetter_V2>();
  r.Add<QuizImagesSetter>();
  r.Add<QuizSliderSetter>();
  r.Add<QuizSuperScoreSetter>();
  r.Add<QuizMiseQuestionSetter>();
  r.Add<QuizAnswer>();
  r.Add<QuizAnswer_V2>();
  r.Add<SliderDrag>();
  r.Add<QuizSliderValiderButton>();
  r.Add<SuperScoreInfoPanel>();
  r.Add<BetValuesContainer>();
  r.Add<BetButton>();
  r.Add<MisePanel>();
  r.Add<MiseView>();
  r.Add<QuizImagesAnswersContainer>();
  r.Add<QuizImagesAnswer>();
  r.Add<QuizImagesValidateButton>();
  r.Add<ExpertPictures>();
  r.Add<IntermiedaryQuizPanel>();
  r.Add<QuizQuestionSetter>();
  r.Add<QuizAnswerSetter>();
  r.Add<QuizDebrief>();
  r.Add<MainQuizSetter>();
  r.Add<ExpertSetter>();

  RegisterQuizCaseKinds();

  // 0 outside the numbering step of a subchapter.
  ProcessWideValues().Add("QuizPanelSetter_V2.idForDatabase", ValueLifetime::Scene,
                          QuizPanelSetter_V2::idForDatabase, 0);
}

}  // namespace cp
