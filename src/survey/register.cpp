#include "survey/register.h"

#include "platform/process_values.h"
#include "survey/survey_manager.h"
#include "survey/survey_panels.h"
#include "survey/survey_setter.h"

namespace cp {

void RegisterSurveyComponents() {
  ComponentRegistry& r = Registry();
  r.Add<MainSurvey>();
  r.Add<QuestionnaireSetter>();
  r.Add<InputSetter>();
  r.Add<SurveySetter>();
  r.Add<SurveyManager>();
  r.Add<QuestionnairePanel>();
  r.Add<SurveyAnswer>();
  r.Add<InputPanel>();
  r.Add<SurveyRatingPanel>();
  r.Add<SurveyEndPanel>();

  ProcessValues& values = ProcessWideValues();
  values.Add("SurveyManager.surveyIndex", ValueLifetime::Run, SurveyManager::surveyIndex, 0);
  values.Add("SurveyManager.surveyContentIndex", ValueLifetime::Run,
             SurveyManager::surveyContentIndex, 0);
}

}  // namespace cp
