/*
 * Sends survey answers to the training server and moves the survey on. On the questionnaire, input
 * and rating panels these are separate steps: SendDataToDataBase gathers the answer, takes the
 * run's login and the answer lock and posts through the outbox, while OnClick tells the survey
 * manager to advance and switches the panel off. A coroutine on the manager awaits the reply and
 * reports an answer that will not be sent, which the end panel shows instead of its thanks. After
 * a later login, the outbox is handed the password again.
 */
#include "survey/survey_panels.h"

#include <memory>

#include "account/login_panel.h"
#include "answers/five_stars.h"
#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "language/screen_labels.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/outbox.h"
#include "platform/scene.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"
#include "survey/survey_manager.h"
#include "survey/survey_setter.h"

namespace cp {

namespace {

// The survey manager and the registry of the object tagged "GameManager".
void TakeManagers(Component& panel, Ref<SurveyManager>& manager, Ref<UIActivator>& registry) {
  GameObject* tagged = panel.gameObject()->scene()->FindWithTag("GameManager");
  if (!tagged) return;
  // References that are already set stay as they are, so a panel can call this again from OnClick
  // when the lookup in OnCreate found nothing.
  if (!manager) manager = Ref<SurveyManager>(tagged->GetComponent<SurveyManager>());
  if (!registry) registry = Ref<UIActivator>(tagged->GetComponent<UIActivator>());
}

LoginPanel* LoginOf(const Ref<UIActivator>& registry) {
  UIActivator* r = registry ? registry.get() : UIActivator::Instance();
  GameObject* login = r->GetLoginPanel();
  return login ? login->GetComponent<LoginPanel>() : nullptr;
}

Text* FirstText(GameObject* object) {
  return object ? object->GetComponentInChildren<Text>(IncludeInactive::Yes) : nullptr;
}

// A shown label's text as the course writes it. For an Arabic learner the
// screens' labels are shaped for display when the language is chosen (joined
// letter forms, display order, wrapped lines); an answer is sent as written,
// so a shaped label is found again in the current language's table.
std::string WrittenText(const Text& shown) {
  // Text without Arabic, or with letters still unshaped, is already in its written form and goes
  // out unchanged.
  if (!ContainsArabic(shown.text) || HasUnshapedArabic(shown.text)) return shown.text;
  GOManager* locator = GOManager::Instance();
  MainSetter* tree = locator ? locator->GetMainSetter() : nullptr;
  auto* labels = tree ? tree->gameObject()->GetComponent<ScreenLabels>() : nullptr;
  if (!labels) return shown.text;
  // Shaping is not undone. Instead a label from the table is shaped with the same digit setting
  // and the same Text, then compared with what is shown. The first match wins; without one the
  // shown text itself is sent.
  for (const ScreenLabel& label : labels->labels)
    if (ContainsArabic(label.text) &&
        CorrectArabicWrapped(label.text, kArabicDigits, shown) == shown.text)
      return label.text;
  return shown.text;
}

void ReportNotSent() {
  if (SurveyManager* manager = SurveyManager::Instance()) manager->AnswerNotSent();
}

// The post every entry makes: the login (encoded again), the app and question
// ids, the score 1 and the encoded answer. It goes through the outbox, with
// the password kept as a reference to the credential store; the reply is
// awaited by the survey manager, so the panel may switch off meanwhile.
Task AwaitTrainingReply(std::shared_ptr<HttpRequest> request) {
  co_await WaitUntilDone(request);
  if (!request->Succeeded()) {
    Log::Info("Error : " + request->error);
    // A failed request is not yet a lost answer: the manager is told just when Outbox::NeverSent
    // confirms it. Other failures are logged and leave the survey's outcome alone.
    if (Outbox::NeverSent(*request)) ReportNotSent();
    co_return;
  }
  Log::Info("no error. returned " + request->body);
  if (request->body == "ok") Log::Info(request->body);
}

// The login the answer goes with, into the panel's values of the last post.
// Without one (no login succeeded in this run) nothing can be sent, and the
// survey manager hears of it.
bool TakeLogin(const Ref<UIActivator>& registry, std::string& email, SecretText& password,
               int& appId) {
  LoginPanel* login = LoginOf(registry);
  if (!login) {
    Log::Error("SendDataToDataBase: the registry has no login panel; the answer is not sent");
    ReportNotSent();
    return false;
  }
  // The login goes into locals first and the panel's values are written after both checks, so a
  // refusal leaves those of the previous post untouched.
  std::string runEmail;
  SecretText runPassword;
  if (!login->RunLogin(runEmail, runPassword)) {
    Log::Error("SendDataToDataBase: no login in this run; the answer is not sent");
    ReportNotSent();
    return false;
  }
  email = LoginPanel::EncryptData(runEmail);
  password = SecretText(LoginPanel::EncryptData(runPassword.Reveal()));
  appId = login->appId;
  return true;
}

void PostTrainingResponse(const std::string& url, const std::string& email,
                          const SecretText& password, int appId, int questionId,
                          const std::string& response) {
  OutboxPost post;
  post.url = url;
  post.fields = {{"login", email},
                 {"password", password.Reveal()},
                 {"appId", std::to_string(appId)},
                 {"quizId", std::to_string(questionId)},
                 {"score", "1"},
                 {"response", response}};
  // This name has to match the field above and the one ResendSurveyAnswersAfterLogin passes to
  // SupplySecret, or the password could not be put back into a waiting post.
  post.secretFields = {"password"};
  post.secretOwner = email;  // the login as posted: the next login hands the password again
  std::shared_ptr<HttpRequest> request = Outbox::Get().Post(std::move(post));
  SurveyManager::Instance()->StartCoroutine(AwaitTrainingReply(std::move(request)));
}

}  // namespace

void ResendSurveyAnswersAfterLogin(const LoginPanel& login) {
  // The same encodings as the answers' own posts (SendDataToDataBase).
  std::string password = LoginPanel::EncryptData(login.Password.Reveal());
  (void)Outbox::Get().SupplySecret(LoginPanel::EncryptData(login.Email), "password", password);
  // The encoded password sits in a plain string here, so its characters are overwritten once the
  // outbox has been given it.
  WipeString(password);
}

std::string TrainingResponseEndpoint() {
  return Servers::Training() + "/app_dev.php/api/training_quiz_response";
}

// --- QuestionnairePanel

void QuestionnairePanel::OnCreate() {
  if (!mainSetter) mainSetter = Ref<MainSetter>(GOManager::Instance()->GetMainSetter());
  TakeManagers(*this, surveyManager, uiActivator);
  // An answer's index is its slot in the list. Empty slots are skipped but keep their number: with
  // slot 1 empty, the others still get 0 and 2, so GetClickedAnswer can index the same list.
  for (size_t i = 0; i < answers.size(); ++i) {
    if (!answers[i]) continue;
    if (auto* answer = answers[i]->GetComponent<SurveyAnswer>())
      answer->answerIndex = static_cast<int>(i);
  }
}

void QuestionnairePanel::GetClickedAnswer(GameObject* answer) {
  auto* clicked = answer ? answer->GetComponent<SurveyAnswer>() : nullptr;
  if (!clicked) return;
  const int i = clicked->answerIndex;
  if (i < 0 || i >= static_cast<int>(answers.size())) {
    Log::Error("GetClickedAnswer: answer " + std::to_string(i) + " is not one of the panel's");
    return;
  }
  // The stored number counts from 1 while the list counts from 0: a click on slot 2 stores 3 and
  // keeps answers[2].
  selectedQuestionNo = clicked->answerIndex + 1;
  selectedAnswer = answers[static_cast<size_t>(i)];
}

void QuestionnairePanel::OnClick() {
  if (!surveyManager) TakeManagers(*this, surveyManager, uiActivator);
  SurveyManager* manager = surveyManager ? surveyManager.get() : SurveyManager::Instance();
  // The next entry waits for kEntryDelay, so this panel goes off first and can come on again if
  // that entry is a questionnaire too.
  manager->AdvanceSurvey(isLast);
  gameObject()->SetActive(false);
}

void QuestionnairePanel::SendDataToDataBase() {
  url = TrainingResponseEndpoint();
  Text* answer = FirstText(selectedAnswer.get());
  if (!answer) {
    Log::Error("SendDataToDataBase: no answer chosen; nothing is sent");
    return;
  }
  if (!TakeLogin(uiActivator, email, password, appId)) return;
  // Taken after the choice and the login are known to be there, so an attempt that fails on either
  // does not use up the lock. A refused lock ends the call without a post.
  if (!answerLock.Take(*this)) return;
  // The written form is looked up before encoding, since an encoded text can no longer be compared
  // with the label table.
  selectedQuestionString = LoginPanel::EncryptData(WrittenText(*answer));
  PostTrainingResponse(url, email, password, appId, questionId, selectedQuestionString);
}

void QuestionnairePanel::Describe(TypeBuilder& t) {
  t.Field("question", &QuestionnairePanel::question);
  t.Field("answers", &QuestionnairePanel::answers);
  t.Field("questionId", &QuestionnairePanel::questionId);
  t.Field("isLast", &QuestionnairePanel::isLast);
  t.Method("GetClickedAnswer", &QuestionnairePanel::GetClickedAnswer);
  t.Method("OnClick", &QuestionnairePanel::OnClick);
  t.Method("SendDataToDataBase", &QuestionnairePanel::SendDataToDataBase);
}

void SurveyAnswer::OnClick() {
  auto* panel = gameObject()->GetComponentInParent<QuestionnairePanel>();
  if (!panel) {
    Log::Error("SurveyAnswer at " + gameObject()->Path() + ": no questionnaire panel above it");
    return;
  }
  // Choosing comes before OnClick, which advances the survey and switches the panel off. Nothing
  // is posted here; SendDataToDataBase is a separate call and needs the choice to have been made.
  panel->GetClickedAnswer(gameObject());
  panel->OnClick();
}

void SurveyAnswer::Describe(TypeBuilder& t) {
  t.Method("OnClick", &SurveyAnswer::OnClick);
}

// --- InputPanel

void InputPanel::OnCreate() {
  TakeManagers(*this, surveyManager, uiActivator);
}

void InputPanel::OnEnable() {
  // The same panel serves successive input entries, so an activation frees the answer lock and
  // empties the field; otherwise a later entry would begin with the previous text and a lock still
  // held.
  answerLock.Release();
  if (inputField) inputField->SetText("");
}

void InputPanel::SetContent() {
  if (!surveyManager) TakeManagers(*this, surveyManager, uiActivator);
  SurveyManager* manager = surveyManager ? surveyManager.get() : SurveyManager::Instance();
  Component* current = manager->GetCurrentSetter();
  GameObject* entry = current ? current->gameObject() : nullptr;
  if (!entry || !entry->GetComponent<InputSetter>()) {
    Log::Error("current input setter is null");
    return;
  }
  Text* target = FirstText(question.get());
  Text* source = FirstText(entry);
  if (target && source) target->text = source->text;
}

void InputPanel::OnClick() {
  if (!surveyManager) TakeManagers(*this, surveyManager, uiActivator);
  SurveyManager* manager = surveyManager ? surveyManager.get() : SurveyManager::Instance();
  manager->AdvanceSurvey(isLast);
  gameObject()->SetActive(false);
}

void InputPanel::SendDataToDataBase() {
  url = TrainingResponseEndpoint();
  if (!TakeLogin(uiActivator, email, password, appId)) return;
  if (!answerLock.Take(*this)) return;
  // The plain text stays in typedString and the encoded one in _typedString. A missing or
  // untouched input field gives an empty answer, which is posted as well.
  typedString = inputField ? inputField->text : std::string();
  _typedString = LoginPanel::EncryptData(typedString);
  PostTrainingResponse(url, email, password, appId, questionId, _typedString);
}

void InputPanel::Describe(TypeBuilder& t) {
  t.Field("question", &InputPanel::question);
  t.Field("inputField", &InputPanel::inputField);
  t.Field("questionId", &InputPanel::questionId);
  t.Field("isLast", &InputPanel::isLast);
  t.Method("OnClick", &InputPanel::OnClick);
  t.Method("SendDataToDataBase", &InputPanel::SendDataToDataBase);
}

// --- SurveyRatingPanel

void SurveyRatingPanel::OnCreate() {
  TakeManagers(*this, surveyManager, uiActivator);
}

void SurveyRatingPanel::SendDataToDataBase() {
  url = TrainingResponseEndpoint();
  auto* stars = GetComponent<FiveStarsPanel>();
  // A missing FiveStarsPanel counts as no choice, like 0 stars. The return comes before the login
  // and the lock are touched, so the manager is not told and the survey's outcome stays as it was.
  const int chosen = stars ? stars->SelectedStarNo() : 0;
  if (chosen <= 0) {
    Log::Info("SendDataToDataBase: no star chosen; nothing is sent");
    return;
  }
  if (!TakeLogin(uiActivator, email, password, appId)) return;
  if (!answerLock.Take(*this)) return;
  // Four chosen stars go out as the encoded text "4" in the response field; the score field stays
  // 1, as for the other kinds.
  PostTrainingResponse(url, email, password, appId, questionId,
                       LoginPanel::EncryptData(std::to_string(chosen)));
}

void SurveyRatingPanel::OnClick() {
  if (!surveyManager) TakeManagers(*this, surveyManager, uiActivator);
  SurveyManager* manager = surveyManager ? surveyManager.get() : SurveyManager::Instance();
  // Advancing does not look at whether a post was made, so an entry left without a star is passed
  // over in the same way.
  manager->AdvanceSurvey(isLast);
  gameObject()->SetActive(false);
}

void SurveyRatingPanel::Describe(TypeBuilder& t) {
  t.Field("questionId", &SurveyRatingPanel::questionId);
  t.Field("isLast", &SurveyRatingPanel::isLast);
  t.Method("SendDataToDataBase", &SurveyRatingPanel::SendDataToDataBase);
  t.Method("OnClick", &SurveyRatingPanel::OnClick);
}

// --- SurveyEndPanel

void SurveyEndPanel::ShowOutcome() {
  SurveyManager* manager = SurveyManager::Instance();
  // Without a manager the thanks are shown. The two objects get opposite states, so a call after a
  // late failure swaps them while the panel is on show.
  const bool notSentShown = manager && manager->AnswersNotSent();
  if (thanks) thanks->SetActive(!notSentShown);
  if (notSent) notSent->SetActive(notSentShown);
}

void SurveyEndPanel::Describe(TypeBuilder& t) {
  t.Field("thanks", &SurveyEndPanel::thanks);
  t.Field("notSent", &SurveyEndPanel::notSent);
}

}  // namespace cp
