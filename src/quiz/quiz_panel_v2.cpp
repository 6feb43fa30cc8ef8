/*
 * Takes one tap on an answer, posts it as JSON through the outbox, records it and moves the course
 * on without a right or wrong reaction. When the panel starts, it gives its buttons their
 * positions, which the posted records carry. A tap must first win the panel's answerLock; the
 * button is then selected, since the text that is posted and stored comes from that step. The
 * buttons are switched off before the course moves forward.
 */
#include "quiz/quiz_panel_v2.h"

#include "flow/game_manager.h"
#include "flow/presentation.h"
#include "flow/ui_activator.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/outbox.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/ui/elements.h"
#include "progress/set_content_for_database.h"
#include "answers/group_panel.h"

namespace cp {

// --- QuizPanel_V2

void QuizPanel_V2::QuizContent::Describe(TypeBuilder& t) {
  t.Field("secret", &QuizContent::secret);
  t.Field("groupName", &QuizContent::groupName);
  t.Field("questionText", &QuizContent::questionText);
  t.Field("questionId", &QuizContent::questionId);
  t.Field("selectedAnswer", &QuizContent::selectedAnswer);
  t.Field("selectedAnswerId", &QuizContent::selectedAnswerId);
}

QuizPanel_V2::QuizPanel_V2() : secret(CP_SETTING_RESPONSE_QUIZ_SECRET) {}

void QuizPanel_V2::OnStart() {
  // Replaces the base start and looks for the exporter on the object tagged GameManager. If it is
  // not found the pointer stays null, and the base class's StoreData and SaveContentForDatabase
  // try GOManager when they need it.
  GameObject* manager = gameObject()->scene()->FindWithTag("GameManager");
  contentForDatabase = manager ? manager->GetComponent<SetContentForDatabase>() : nullptr;
  // Empty entries still use up a position: in a list of button, empty entry, button, the last one
  // gets AnswerIndex 2.
  for (size_t i = 0; i < answers.size(); ++i)
    if (auto* answer = answers[i] ? answers[i]->GetComponent<QuizAnswer_V2>() : nullptr)
      answer->AnswerIndex = static_cast<int>(i);
}

void QuizPanel_V2::SetInteractableButtons(bool interactable) {
  for (const auto& object : answers)
    if (auto* button = object ? object->GetComponent<Button>() : nullptr)
      button->interactable = interactable;
}

void QuizPanel_V2::SetAndSendSelectedAnswer(const std::string& answer, int answerId) {
  QuizContent record;
  record.secret = secret;
  record.groupName = GroupPanel::GroupName;
  record.questionText = question ? question->text : std::string();
  record.selectedAnswer = answer;
  record.selectedAnswerId = answerId;
  record.questionId = IdForDataBase;
  // The panel keeps its own copy of the record, and that copy is what gets posted.
  selectedAnswer = record;
  SendJsonInForm(SetContentForDatabase::ContentEndpoint(), selectedAnswer);
}

// The template's body is in this source file, so a call from another file would find no definition
// to instantiate.
template <class T>
std::shared_ptr<HttpRequest> QuizPanel_V2::SendJsonInForm(const std::string& url,
                                                          const T& dataToSend) {
  form = {{"jsonContent", ToJson(dataToSend)}};
  // Through the outbox: kept in the data folder until a server takes it.
  std::shared_ptr<HttpRequest> request = Outbox::Get().Post(url, form);
  StartCoroutine(SendData(request));
  return request;
}

// The request is taken by value: the coroutine's own shared pointer keeps it alive across the
// wait, after the caller has returned.
Task QuizPanel_V2::SendData(std::shared_ptr<HttpRequest> w) {
  co_await WaitUntilDone(w);
  Log::Info("sent data: " + w->LoggableBody());
}

void QuizPanel_V2::SetFirstBackground() {
  // The cp:: prefix is needed because inside this class the bare name ChangeBackground means the
  // method below, not the component.
  if (auto* background = GetComponent<cp::ChangeBackground>()) background->SetFirstBackground();
}

void QuizPanel_V2::ChangeBackground(const Picture& backgroundImage) {
  if (auto* background = GetComponent<cp::ChangeBackground>())
    background->SetBackgroundImage(backgroundImage);
}

void QuizPanel_V2::SetDefaultBackground() {
  if (auto* background = GetComponent<cp::ChangeBackground>()) background->SetDefaultBackground();
}

void QuizPanel_V2::Describe(TypeBuilder& t) {
  t.Base<QuizPanel>();
  t.Method("SetInteractableButtons", &QuizPanel_V2::SetInteractableButtons);
  t.Method("SetFirstBackground", &QuizPanel_V2::SetFirstBackground);
  t.Method("SetDefaultBackground", &QuizPanel_V2::SetDefaultBackground);
}

// --- QuizAnswer_V2

void QuizAnswer_V2::OnStart() {
  // The base start stays necessary: it takes the start picture and sets quizPanel, which
  // GetCommonQuestion uses. The typed reference set next serves CheckAnswer.
  QuizAnswer::OnStart();
  quizPanel_V2 = gameObject()->GetComponentInParent<QuizPanel_V2>();
}

void QuizAnswer_V2::CheckAnswer() {
  QuizPanel_V2* panel = quizPanel_V2.get();
  if (!panel) {
    Log::Error("CheckAnswer: " + gameObject()->Path() + " has no response quiz panel above it");
    return;
  }
  // Taken before anything is sent or stored, so a tap that fails to get the lock leaves no trace.
  if (!panel->answerLock.Take(*panel)) return;
  panel->DeselectAnswers();
  Select();
  const std::string questionText = panel->question ? panel->question->text : std::string();
  panel->StoreData(questionText, this);
  panel->SetAndSendSelectedAnswer(AnswerText, AnswerIndex);
  panel->SaveContentForDatabase();
  // Has to run before StoreGameProgress, because it looks for the question among those already
  // recorded.
  GetCommonQuestion();
  // Only the first half of the first-answer rule: an answer that creates the
  // subchapter's progress entry does not advance the top bar.
  QuizPanel_V2* registered = UIActivator::Instance()->quizPanel_V2.get();
  // The panel registered with UIActivator is preferred, and the one above the button stands in
  // when none is registered. StoreGameProgress takes the verdict from the panel passed here.
  panel->StoreGameProgress(registered ? registered : panel, questionText, AnswerText, true);
  panel->SetInteractableButtons(false);
  if (auto* forward = panel->GetComponent<EnableNextContentPanel>())
    forward->OnClickForward();
  else
    Log::Error("CheckAnswer: " + panel->gameObject()->Path() +
               " has no EnableNextContentPanel to move on");
}

void QuizAnswer_V2::Describe(TypeBuilder& t) {
  t.Base<QuizAnswer>();
}

}  // namespace cp
