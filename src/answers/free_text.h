// The free-text case and its shared panel.
//
// Index:
//   FreeTextSetter          one free-text case: its question, background and database id
//   FreeTextPanel           the shared panel: the question, the answer field, the post
//   FreeTextValiderButton   the validate button
//
// The answer is not judged and earns no score. A validated answer is posted
// (through the outbox) with the case's database id, the group name and the
// panel's secret; when the first attempt has completed, successfully or not,
// the course moves on and the panel hides itself.
#pragma once

#include <memory>
#include <string>

#include "answers/answer_record.h"
#include "flow/answer_lock.h"
#include "flow/content_tree.h"
#include "platform/http.h"
#include "platform/task.h"

namespace cp {

class InputField;
class Text;
class UIActivator;

class FreeTextPanel : public Component {
 public:
  using FreeTextContent = AnswerRecord;

  FreeTextPanel();

  int IdForDataBase = 0;           // the database id of the case on show
  Ref<Text> question;              // configured: the question line
  Ref<InputField> freeTextInput;   // configured: the answer field, with a placeholder
  FreeTextContent selectedAnswer;  // the record built last
  AnswerLock answerLock;           // taken by a validation, until the next case shows

  void OnEnable() override { answerLock.Release(); }

  // The placeholder is empty while the field has the focus; a typed Arabic
  // answer is shown shaped (the answer itself stays as typed).
  void OnUpdate() override;
  // Validate: an empty field is refused with a log line; otherwise the answer is posted.
  void OnClick();
  void SetSelectedAnswer(int qId);
  void SetQuestionId(int& id);
  // The first time only: remembers the placeholder as authored.
  void GetFirstPlaceholderText();
  // Restores the authored placeholder and empties the field.
  void SetOriginalPlaceholderText();
  // Forwarded to the panel's ChangeBackground, when it carries one.
  void SetFirstBackground();
  void ChangeBackground(const Picture& backgroundImage);
  void SetDefaultBackground();

  static void Describe(TypeBuilder& t);

 private:
  // Waits for the first attempt of the post, logs the reply, moves on and hides the panel.
  Task SendData(std::shared_ptr<HttpRequest> request);

  std::string originalInputText;  // the placeholder as authored, read once
  std::string typedWord;          // the answer validated last
  FormFields form;                // the form of the last post
  std::string secret;             // a build setting, sent with every post
  bool placeholderTextSet = false;
};

class FreeTextSetter : public ContentSetter, public ServerQuestionId<FreeTextSetter> {
 public:
  std::string question;     // configured
  Picture backgroundImage;  // configured, may be empty

  void OnCreate() override;
  void SetContent() override;
  void SetLocalContent(FreeTextPanel* panel);
  static void Describe(TypeBuilder& t);

 private:
  Ref<UIActivator> uiActivator;
  bool firstBackgroundSet = false;
};

class FreeTextValiderButton : public Component {
 public:
  void OnStart() override;
  void OnClick();
  static void Describe(TypeBuilder& t);

 private:
  Ref<FreeTextPanel> freeTextPanel;
};

}  // namespace cp
