/*
 * Runs the image quiz from the choice of a layout of picture slots to the tap that ends the case.
 * SetContainers has to come before SetAnswers, which fills in the slots and counts that the choice
 * of a default layout relies on; the activated layout becomes AnswersContainer. A tap on a slot
 * finds the panel above it, marks the slot there, shows the reaction and records the answer.
 * Further taps are accepted until the validate button takes the panel's answerLock.
 */
#include "quiz/quiz_images.h"

#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"

namespace cp {

// --- QuizImagesAnswersContainer

void QuizImagesAnswersContainer::SetAnswers() {
  // Later calls return here, so slots added to the hierarchy after the first call are not picked
  // up.
  if (answersSet) return;
  quizImagesAnswers.clear();
  for (QuizImagesAnswer* a :
       gameObject()->GetComponentsInChildren<QuizImagesAnswer>(IncludeInactive::Yes))
    quizImagesAnswers.emplace_back(a);
  // ActivateDefaultAnswersContainer compares against this count, which stays 0 until the slots
  // have been collected.
  noOfQuestions = static_cast<int>(quizImagesAnswers.size());
  answersSet = true;
}

void QuizImagesAnswersContainer::Describe(TypeBuilder& t) {
  t.Field("setAsDefault", &QuizImagesAnswersContainer::setAsDefault);
  t.Method("SetAnswers", &QuizImagesAnswersContainer::SetAnswers);
}

// --- QuizImagesPanel

void QuizImagesPanel::OnCreate() {
  DisablePanels();
}

void QuizImagesPanel::SetContainers() {
  if (containersSet) return;
  answersContainers.clear();
  for (auto* c :
       gameObject()->GetComponentsInChildren<QuizImagesAnswersContainer>(IncludeInactive::Yes)) {
    answersContainers.emplace_back(c);
    // Each layout is hidden as it is found, so none shows before a case activates one. The search
    // above includes hidden objects and so still finds those that start out hidden.
    c->gameObject()->SetActive(false);
  }
  containersSet = true;
}

// Walks the list SetContainers filled; before that call the list is empty and nothing is
// collected.
void QuizImagesPanel::SetAnswers() {
  for (auto& c : answersContainers)
    if (c) c->SetAnswers();
}

void QuizImagesPanel::DisableAnswers() {
  for (auto& c : answersContainers)
    if (c) c->gameObject()->SetActive(false);
}

// Clears the right-answer marks of a layout before it is used again. A layout that is not active
// in the hierarchy keeps its marks, so the call has no effect once the layout is hidden.
void QuizImagesPanel::ResetAnswers(QuizImagesAnswersContainer* container) {
  if (!container || !container->gameObject()->activeInHierarchy()) return;
  for (auto& slot : container->quizImagesAnswers)
    if (slot) slot->isCorrect = false;
}

// Takes the first layout with exactly this many slots that is also marked as default. With no = 4
// and layouts of 3 (default), 4 (not default) and 4 (default), the third is shown. Without a match
// AnswersContainer keeps its earlier value and only a warning is logged.
void QuizImagesPanel::ActivateDefaultAnswersContainer(int no) {
  for (auto& c : answersContainers) {
    if (c && c->noOfQuestions == no && c->setAsDefault) {
      c->gameObject()->SetActive(true);
      AnswersContainer = c;
      return;
    }
  }
  Log::Warning("ActivateDefaultAnswersContainer: " + gameObject()->Path() +
               " has no default container for " + std::to_string(no) + " answers");
}

// The container must not be null. Its slot count and default mark play no part here.
void QuizImagesPanel::ActivateCustomAnswersContainer(QuizImagesAnswersContainer* container) {
  container->gameObject()->SetActive(true);
  AnswersContainer = container;
}

bool QuizImagesPanel::CheckAnswer() const {
  return selectedAnswer && selectedAnswer->isCorrect;
}

// Only slots of the current layout turn white; those of other layouts keep their colour.
void QuizImagesPanel::ResetAnswersColorsLocaly() {
  if (!AnswersContainer) return;
  for (auto& slot : AnswersContainer->quizImagesAnswers)
    if (slot) slot->ResetMaterialColor();
}

void QuizImagesPanel::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
  t.Method("SetContainers", &QuizImagesPanel::SetContainers);
  t.Method("SetAnswers", &QuizImagesPanel::SetAnswers);
  t.Method("DisableAnswers", &QuizImagesPanel::DisableAnswers);
  t.Method("ActivateDefaultAnswersContainer", &QuizImagesPanel::ActivateDefaultAnswersContainer);
  t.Method("ResetAnswersColorsLocaly", &QuizImagesPanel::ResetAnswersColorsLocaly);
}

// --- QuizImagesAnswer

void QuizImagesAnswer::OnStart() {
  saveGameProgress = GOManager::Instance()->GetSaveGameProgress();
}

void QuizImagesAnswer::ResetMaterialColor() {
  if (Image* image = GetComponent<Image>()) image->color = Color{1, 1, 1, 1};
}

void QuizImagesAnswer::SetMaterialColor(Color color) {
  // The whole layout is whitened first, then this slot is coloured; the other order would wipe the
  // new colour.
  if (imagesPanel) imagesPanel->ResetAnswersColorsLocaly();
  if (Image* image = GetComponent<Image>()) image->color = color;
}

void QuizImagesAnswer::OnClick() {
  if (!imagesPanel) imagesPanel = gameObject()->GetComponentInParent<QuizImagesPanel>();
  if (!saveGameProgress) saveGameProgress = GOManager::Instance()->GetSaveGameProgress();
  QuizImagesPanel* panel = imagesPanel.get();
  if (!panel) {
    Log::Error("QuizImagesAnswer " + gameObject()->Path() + ": no image quiz panel above it");
    return;
  }
  // Once the case is validated its answer stands.
  if (panel->answerLock.taken()) return;
  // Must precede StoreGameProgress, which asks the panel's IsCorrect and so reads the slot
  // remembered here.
  panel->SetSelectedAnswer(this);
  AnimationComponent* expert = panel->ExpertAnimation();
  Color color;
  if (isCorrect) {
    panel->GoodAnswer();
    if (expert) expert->PlayAnimation(expert->winParameter);
    color = goodAnswerColor;
  } else {
    panel->FailAnswer();
    if (expert) expert->PlayAnimation(expert->loseParameter);
    color = badAnswerColor;
  }
  SetMaterialColor(color);
  const std::string questionText = panel->question ? panel->question->text : std::string();
  // Compares with the questions recorded so far, so it runs before StoreGameProgress; the check
  // for a first question needs the stored entry and runs after it.
  panel->AdvanceIfQuestionIsNew(questionText, questions);
  panel->StoreData(questionText, this);
  Text* text = gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes);
  panel->StoreGameProgress(panel, questionText, text ? text->text : std::string(), true);
  panel->AdvanceIfFirstQuestion();
}

void QuizImagesAnswer::Describe(TypeBuilder& t) {
  t.Field("answerImage", &QuizImagesAnswer::answerImage);
  t.Field("goodAnswerColor", &QuizImagesAnswer::goodAnswerColor);
  t.Field("badAnswerColor", &QuizImagesAnswer::badAnswerColor);
  t.Method("OnClick", &QuizImagesAnswer::OnClick);
  t.Method("ResetMaterialColor", &QuizImagesAnswer::ResetMaterialColor);
}

// --- QuizImagesValidateButton

void QuizImagesValidateButton::OnClick() {
  if (!imagesPanel) imagesPanel = gameObject()->GetComponentInParent<QuizImagesPanel>();
  if (!imagesPanel) {
    Log::Error("QuizImagesValidateButton " + gameObject()->Path() +
               ": no image quiz panel above it");
    return;
  }
  // If the lock cannot be taken, the tap ends here, without another verdict or step forward.
  if (!imagesPanel->answerLock.Take(*imagesPanel)) return;
  // Before any tap in the first image case there is no selected answer: the verdict is a fail.
  Log::Info(imagesPanel->CheckAnswer() ? "correct answer" : "fail answer");
  if (auto* forward = imagesPanel->GetComponent<EnableNextContentPanel>())
    forward->OnClickForward();
  else
    Log::Error("QuizImagesValidateButton: " + imagesPanel->gameObject()->Path() +
               " has no EnableNextContentPanel to move on");
}

void QuizImagesValidateButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &QuizImagesValidateButton::OnClick);
}

}  // namespace cp
