#include "survey/register.h"

#include "survey/survey_manager.h"
#include "survey/survey_panels.h"
#include "survey/survey_setter.h"

namespace cp {

void RegisterSurveyComponents() {
  ComponentRegistry& r = Registry();
  r.Add<MainSurvey>("MainSurvey");
  r.Add<QuestionnaireSetter>("QuestionnaireSetter");
  r.Add<InputSetter>("InputSetter");
  r.Add<SurveySetter>("SurveySetter");
  r.Add<SurveyManager>("SurveyManager");
  r.Add<QuestionnairePanel>("QuestionnairePanel");
  r.Add<SurveyAnswer>("SurveyAnswer");
  r.Add<InputPanel>("InputPanel");
}

}  // namespace cp
