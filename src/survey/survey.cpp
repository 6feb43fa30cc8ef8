/*
 * Registers SurveySetter with a description that exposes no fields or methods.
 */
#include "survey/register.h"
#include "survey/survey_setter.h"

namespace cp {

void SurveySetter::Describe(TypeBuilder&) {}

void RegisterSurveyComponents() {
  Registry().Add<SurveySetter>();
}

}  // namespace cp
