/*
 * Runs a survey as a chain of entries. Opening it goes back to the first entry and shows the start
 * panel or a login; an entry is then shown after a delay, according to the setter component on its
 * object, and confirming it calls AdvanceSurvey, which schedules the next one or shows the end
 * panel. The position is held in two static indices. A failed answer may be reported before or
 * after the end is reached, and both orders leave the survey not passed.
 */
#include "survey/survey_manager.h"

#include <string>

#include "account/login_panel.h"
#include "answers/five_stars.h"
#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/instance.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "survey/survey_panels.h"
#include "survey/survey_setter.h"

namespace cp {

SurveyManager::SurveyManager() {
  InstanceSlot<SurveyManager>::Register(this);
}

SurveyManager* SurveyManager::Instance() {
  return InstanceSlot<SurveyManager>::Get();
}

void SurveyManager::OnCreate() {
  if (GameObject* manager = gameObject()->scene()->FindWithTag("GameManager"))
    uiActivator = Ref<UIActivator>(manager->GetComponent<UIActivator>());
  gameSetter = Ref<MainSetter>(GOManager::Instance()->GetMainSetter());
  // Static values outlive the manager that used them, so without this a new one would begin where
  // the last stopped.
  surveyIndex = 0;
  surveyContentIndex = 0;
}

MainSetter* SurveyManager::Tree() {
  // The current language's tree: a language chosen after this manager was
  // created (or a new choice) replaces the one taken then.
  if (MainSetter* current = GOManager::Instance()->GetMainSetter()) gameSetter = Ref(current);
  return gameSetter.get();
}

void SurveyManager::ActivateSurveyPanels() {
  StartCoroutine(ShowAfterDelay());
}

Task SurveyManager::ShowAfterDelay() {
  co_await Wait(kEntryDelay);
  // The indices are read after the wait, so a change made during that second decides what is
  // shown.
  CheckSurveyContent(surveyIndex, surveyContentIndex);
}

void SurveyManager::CheckSurveyContent(int mainSurveyIndex, int contentIndex) {
  MainSetter* tree = Tree();
  if (!tree) {
    Log::Error("CheckSurveyContent: no content tree is current");
    return;
  }
  // With two surveys, 0 and 1 pass the range test, and an empty slot is refused like a bad index.
  // The sign is tested before indexing, as the cast to size_t would turn -1 into a huge number.
  if (mainSurveyIndex < 0 || mainSurveyIndex >= static_cast<int>(tree->surveySetters.size()) ||
      !tree->surveySetters[static_cast<size_t>(mainSurveyIndex)]) {
    Log::Error("CheckSurveyContent: no survey " + std::to_string(mainSurveyIndex) +
               " (the tree has " + std::to_string(tree->surveySetters.size()) + ")");
    return;
  }
  SurveySetter& survey = *tree->surveySetters[static_cast<size_t>(mainSurveyIndex)];
  if (contentIndex < 0 || contentIndex >= static_cast<int>(survey.surveyContentSetters.size()) ||
      !survey.surveyContentSetters[static_cast<size_t>(contentIndex)]) {
    Log::Error("CheckSurveyContent: survey " + std::to_string(mainSurveyIndex) + " has no entry " +
               std::to_string(contentIndex));
    return;
  }
  GameObject* entry = survey.surveyContentSetters[static_cast<size_t>(contentIndex)]->gameObject();
  UIActivator* registry = uiActivator ? uiActivator.get() : UIActivator::Instance();
  // The other two panels go off before the wanted one comes on, so two kinds are not shown
  // together. An entry with none of the three setters leaves the panels as they are.
  if (entry->GetComponent<QuestionnaireSetter>()) {
    registry->ActivateInputPanel(false);
    registry->ActivateRatingPanel(false);
    registry->ActivateSurveyPanel(true);
    if (GameObject* panel = registry->GetSurveyPanel())
      if (auto* questionnaire = panel->GetComponent<QuestionnairePanel>())
        questionnaire->SetContent();
  } else if (auto* rating = entry->GetComponent<FiveStarsSetter>()) {
    registry->ActivateSurveyPanel(false);
    registry->ActivateInputPanel(false);
    // Set before the panel is switched on, so code that runs on activation already gets this entry
    // from GetCurrentSetter.
    currentSetter = Ref<FiveStarsSetter>(rating);
    registry->ActivateRatingPanel(true);
  } else if (entry->GetComponent<InputSetter>()) {
    registry->ActivateSurveyPanel(false);
    registry->ActivateRatingPanel(false);
    registry->ActivateInputPanel(true);
    if (GameObject* panel = registry->GetInputPanel())
      if (auto* input = panel->GetComponent<InputPanel>()) input->SetContent();
  }
}

FiveStarsSetter* SurveyManager::GetCurrentSetter() const {
  return currentSetter.get();
}

void SurveyManager::AdvanceSurvey(bool isLast) {
  if (isLast) {
    UIActivator* registry = uiActivator ? uiActivator.get() : UIActivator::Instance();
    registry->ActivateEndSurveyPanel(true);
    // A survey whose answers did not reach the server is not passed: the
    // end-of-game screen offers it again.
    if (!answersNotSent_) Prefs().SetInt("SURVEY_PASSED", 1);
  } else {
    // Raised first, so the delayed coroutine finds the next entry. That coroutine belongs to the
    // manager, and the calling panel can switch itself off meanwhile.
    IncreaseSurveyContentIndex(1);
    ActivateSurveyPanels();
  }
}

void SurveyManager::OpenSurvey() {
  UIActivator* registry = uiActivator ? uiActivator.get() : UIActivator::Instance();
  if (!registry) return;
  answersNotSent_ = false;
  // Opened again (after answers that could not be sent), it starts over.
  surveyContentIndex = 0;
  GameObject* loginObject = registry->GetLoginPanel();
  auto* login = loginObject ? loginObject->GetComponent<LoginPanel>() : nullptr;
  // Without a login panel in the registry, the start panel opens even though no login was made.
  if (LoginPanel::UserId.empty() && login) {
    Log::Info("survey: a login first");
    login->OpenFor(registry->GetStartSurveyPanel());
    return;
  }
  registry->ActivateStartSurveyPanel(true);
}

void SurveyManager::AnswerNotSent() {
  answersNotSent_ = true;
  // A failure can be reported after the last entry has already stored the key, so it is removed
  // here; the flag covers the other order, where AdvanceSurvey has yet to decide.
  Prefs().DeleteKey("SURVEY_PASSED");
  UIActivator* registry = uiActivator ? uiActivator.get() : UIActivator::Instance();
  GameObject* end = registry ? registry->GetEndSurveyPanel() : nullptr;
  if (auto* panel = end ? end->GetComponent<SurveyEndPanel>() : nullptr) panel->ShowOutcome();
}

void SurveyManager::Describe(TypeBuilder& t) {
  t.Method("OpenSurvey", &SurveyManager::OpenSurvey);
  t.Method("SetSurveyIndex", &SurveyManager::SetSurveyIndex);
  t.Method("IncreaseSurveyIndex", &SurveyManager::IncreaseSurveyIndex);
  t.Method("DecreaseSurveyIndex", &SurveyManager::DecreaseSurveyIndex);
  t.Method("SetSurveyContentIndex", &SurveyManager::SetSurveyContentIndex);
  t.Method("IncreaseSurveyContentIndex", &SurveyManager::IncreaseSurveyContentIndex);
  t.Method("DecreaseSurveyContentIndex", &SurveyManager::DecreaseSurveyContentIndex);
  t.Method("ActivateSurveyPanels", &SurveyManager::ActivateSurveyPanels);
}

}  // namespace cp
