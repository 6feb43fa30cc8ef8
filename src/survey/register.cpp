/*
 * Makes the survey's components known to the component registry, installs the check that tells
 * whether a scene can show a kind of survey entry, and lists the two static survey positions as
 * process-wide values. The check is handed over as a function that takes a scene and a kind; its
 * result is the reason for a refusal, or an empty string when there is none.
 */
#include "survey/register.h"

#include "flow/ui_activator.h"
#include "loader/course_loader.h"
#include "platform/process_values.h"
#include "platform/ui/elements.h"
#include "survey/survey_manager.h"
#include "survey/survey_panels.h"
#include "survey/survey_setter.h"

namespace cp {
namespace {

// Why the scene cannot show a survey entry of `kind` and take its answer
// (course files are checked against it): the registry's panel for the kind,
// with what the learner answers on.
std::string SurveyEntryProblem(Scene& scene, std::string_view kind) {
  UIActivator* registry = UIActivator::InScene(scene);
  // For the kind "input" and no registry, the result reads "an input entry needs the scene's panel
  // registry (UIActivator)".
  const std::string entry = (kind == "input" ? "an " : "a ") + std::string(kind) + " entry";
  if (!registry) return entry + " needs the scene's panel registry (UIActivator)";
  if (kind == "questionnaire") {
    GameObject* panel = registry->GetSurveyPanel();
    auto* questionnaire = panel ? panel->GetComponent<QuestionnairePanel>() : nullptr;
    if (!questionnaire)
      return entry +
             " needs the scene's survey panel (the registry's surveyPanel, with a "
             "QuestionnairePanel): nothing would show it";
    // One answer with a Button is enough; empty slots in the list are passed over.
    for (const Ref<GameObject>& answer : questionnaire->answers)
      if (answer && answer->GetComponent<Button>()) return {};
    return entry + " cannot be answered: the survey panel " + panel->Path() +
           " has no answer buttons";
  }
  if (kind == "input") {
    GameObject* panel = registry->GetInputPanel();
    auto* input = panel ? panel->GetComponent<InputPanel>() : nullptr;
    if (!input)
      return entry +
             " needs the scene's input panel (the registry's inputPanel, with an "
             "InputPanel): nothing would show it";
    if (!input->inputField)
      return entry + " cannot be answered: the input panel " + panel->Path() +
             " has no input field";
    return {};
  }
  // A kind other than the two above is treated as a rating entry, so an unknown name is not
  // reported as such.
  GameObject* panel = registry->GetRatingPanel();
  if (!panel)
    return entry +
           " needs the scene's rating panel (the registry's ratingPanel): nothing would "
           "show it";
  // Buttons that are switched off count too, as the panel may be inactive while the check runs.
  if (panel->GetComponentsInChildren<Button>(IncludeInactive::Yes).empty())
    return entry + " cannot be confirmed: the rating panel " + panel->Path() + " has no button";
  return {};
}

}  // namespace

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
  SetSurveyEntryCheck(SurveyEntryProblem);

  ProcessValues& values = ProcessWideValues();
  // Both positions are listed with 0, the value SurveyManager::OnCreate also gives them.
  values.Add("SurveyManager.surveyIndex", ValueLifetime::Run, SurveyManager::surveyIndex, 0);
  values.Add("SurveyManager.surveyContentIndex", ValueLifetime::Run,
             SurveyManager::surveyContentIndex, 0);
}

}  // namespace cp
