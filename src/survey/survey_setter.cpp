/*
 * Describes the survey entry types, which share MainSurvey's fields, and builds a survey's ordered
 * entry list when its SurveySetter is created.
 */
#include "survey/survey_setter.h"

#include <string>

#include "platform/log.h"

namespace cp {

void MainSurvey::Describe(TypeBuilder& t) {
  t.Field("questionId", &MainSurvey::questionId);
  t.Field("isLast", &MainSurvey::isLast);
}

void QuestionnaireSetter::Describe(TypeBuilder& t) {
  t.Base<MainSurvey>();
}

void InputSetter::Describe(TypeBuilder& t) {
  t.Base<MainSurvey>();
}

void SurveySetter::OnCreate() {
  // As many entries as there are MainSurvey components at any depth; entry i
  // is the one on the i-th direct child.
  const size_t n = gameObject()->GetComponentsInChildren<MainSurvey>(IncludeInactive::No).size();
  surveyContentSetters.assign(n, Ref<MainSurvey>());
  for (size_t i = 0; i < n; ++i) {
    GameObject* child = gameObject()->GetChild(static_cast<int>(i));
    MainSurvey* entry = child ? child->GetComponent<MainSurvey>() : nullptr;
    if (!entry) {
      Log::Error("SurveySetter at " + gameObject()->Path() + ": child " + std::to_string(i) +
                 " carries no survey entry");
      // The slot stays null, so later entries keep their positions.
      continue;
    }
    surveyContentSetters[i] = Ref<MainSurvey>(entry);
  }
  // The n > 0 test keeps n - 1 from wrapping round, as n is unsigned.
  if (n > 0 && surveyContentSetters[n - 1]) surveyContentSetters[n - 1]->isLast = true;
  // A null slot still uses up a number: from 1, with the second of three missing, the others get 1
  // and 3, and questionIdStart ends at 4.
  for (auto& entry : surveyContentSetters) {
    if (entry) entry->questionId = questionIdStart;
    ++questionIdStart;
  }
}

void SurveySetter::Describe(TypeBuilder& t) {
  t.Field("surveyContentSetters", &SurveySetter::surveyContentSetters);
  t.Field("questionIdStart", &SurveySetter::questionIdStart);
}

}  // namespace cp
