/*
 * Carries a free-text answer from the shared input field to the content server. A setter fills the
 * panel with its question, restores the placeholder, passes the database id and then activates the
 * panel, which releases the answer lock. The validate button forwards its click to the panel,
 * which copies the typed text into a record, posts it and waits in a coroutine. Meanwhile OnUpdate
 * looks after the placeholder and the display of Arabic text, without changing the field's own
 * text.
 */
#include "answers/free_text.h"

#include "answers/group_panel.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "flow/ui_activator.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"
#include "xapi/learning_record.h"

namespace cp {

// --- FreeTextPanel

FreeTextPanel::FreeTextPanel() : secret(CP_SETTING_FREE_TEXT_SECRET) {}

void FreeTextPanel::OnUpdate() {
  FollowFocus(freeTextInput.get(), originalInputText);
  // The field writes its text as typed into its text object on every change;
  // an Arabic one is shaped once after each change.
  InputField* field = freeTextInput.get();
  Text* shown = field ? field->textComponent.get() : nullptr;
  // Equal texts mean the field has just written the raw answer. Once shaping has changed the shown
  // text the two differ, so later frames skip the work until the next keystroke.
  if (!shown || shown->text != field->text || !ContainsArabic(field->text)) return;
  shown->text = CorrectArabicWrapped(field->text, kLatinDigits, *shown);
}

void FreeTextPanel::GetFirstPlaceholderText() {
  // Read once only, because FollowFocus blanks the placeholder while the field has the focus and a
  // later read could store that empty text as the original.
  if (placeholderTextSet) return;
  if (freeTextInput && freeTextInput->placeholder)
    originalInputText = freeTextInput->placeholder->text;
  placeholderTextSet = true;
}

void FreeTextPanel::SetOriginalPlaceholderText() {
  if (!freeTextInput) return;
  if (freeTextInput->placeholder) freeTextInput->placeholder->text = originalInputText;
  freeTextInput->SetText("");
}

void FreeTextPanel::SetQuestionId(int& id) {
  IdForDataBase = id;
}

void FreeTextPanel::SetSelectedAnswer(int qId) {
  typedWord = freeTextInput ? freeTextInput->text : std::string();
  selectedAnswer = FreeTextContent{secret, qId, GroupPanel::GroupName, typedWord};
}

void FreeTextPanel::OnClick() {
  // Checked before the lock is taken, so a click on an empty field does not use up the one
  // validation of this showing.
  if (!freeTextInput || freeTextInput->text.empty()) {
    Log::Info("please fill the answer");
    return;
  }
  if (!answerLock.Take(*this)) return;
  // Has to precede the two calls below: it sets typedWord for the learning record and
  // selectedAnswer for the post.
  SetSelectedAnswer(IdForDataBase);
  xapi::Answered({.response = typedWord});
  StartCoroutine(SendData(PostAnswerRecord(selectedAnswer, form)));
}

Task FreeTextPanel::SendData(std::shared_ptr<HttpRequest> request) {
  co_await WaitUntilDone(request);
  LogSentData(*request);
  // Runs whatever the outcome of the request. The forward control is looked up on the panel's own
  // object, whereas the rating panel searches its children.
  if (auto* forward = GetComponent<EnableNextContentPanel>()) forward->OnClickForward();
  gameObject()->SetActive(false);
}

void FreeTextPanel::SetFirstBackground() {
  if (auto* background = GetComponent<cp::ChangeBackground>()) background->SetFirstBackground();
}

void FreeTextPanel::ChangeBackground(const Picture& backgroundImage) {
  if (auto* background = GetComponent<cp::ChangeBackground>())
    background->SetBackgroundImage(backgroundImage);
}

void FreeTextPanel::SetDefaultBackground() {
  if (auto* background = GetComponent<cp::ChangeBackground>()) background->SetDefaultBackground();
}

void FreeTextPanel::Describe(TypeBuilder& t) {
  t.Field("question", &FreeTextPanel::question);
  t.Field("freeTextInput", &FreeTextPanel::freeTextInput);
  t.Method("OnClick", &FreeTextPanel::OnClick);
}

// --- FreeTextSetter

void FreeTextSetter::OnCreate() {
  if (GOManager* locator = GOManager::Instance())
    uiActivator = Ref<UIActivator>(locator->GetUiActivator());
}

void FreeTextSetter::SetContent() {
  if (!uiActivator) uiActivator = Ref<UIActivator>(UIActivator::Instance());
  FreeTextPanel* panel = uiActivator ? uiActivator->freeTextPanel.get() : nullptr;
  if (!panel) {
    Log::Error("FreeTextSetter " + gameObject()->Path() + ": the registry has no freeTextPanel");
    return;
  }
  SetLocalContent(panel);
}

void FreeTextSetter::SetLocalContent(FreeTextPanel* panel) {
  if (panel->question) panel->question->text = question;
  // Must come before the restore below; on the first showing originalInputText is still empty and
  // would wipe the authored placeholder.
  panel->GetFirstPlaceholderText();
  panel->SetOriginalPlaceholderText();
  // SetQuestionId takes a non-const reference, so the id needs a named variable.
  int id = GetId();
  panel->SetQuestionId(id);
  ShowCaseBackground(*panel, firstBackgroundSet, backgroundImage);
  panel->gameObject()->SetActive(true);
}

void FreeTextSetter::Describe(TypeBuilder& t) {
  t.Base<ContentSetter>();
  DescribeServerId<FreeTextSetter>(t);
  t.Field("question", &FreeTextSetter::question);
  t.Field("backgroundImage", &FreeTextSetter::backgroundImage);
}

// --- FreeTextValiderButton

void FreeTextValiderButton::OnStart() {
  freeTextPanel = Ref<FreeTextPanel>(gameObject()->GetComponentInParent<FreeTextPanel>());
}

void FreeTextValiderButton::OnClick() {
  // The empty-field check and the lock are left to the panel's OnClick.
  if (freeTextPanel) freeTextPanel->OnClick();
}

void FreeTextValiderButton::Describe(TypeBuilder& t) {
  t.Method("OnClick", &FreeTextValiderButton::OnClick);
}

}  // namespace cp
