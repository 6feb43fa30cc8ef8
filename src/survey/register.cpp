#include "survey/register.h"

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
}

}  // namespace cp
