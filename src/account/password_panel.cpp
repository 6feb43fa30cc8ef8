/*
 * Holds a password lock, a field that lower-cases itself, a mask that draws dots and a button that
 * opens a web page. Locks take their own copy of one process-wide access password in OnCreate, so
 * a later SetAccessPassword reaches only the locks created after it. The lower-casing and mask
 * components poll the InputField on their own object each frame, while the lock and the page
 * button act only on OnClick.
 */
#include "account/password_panel.h"

#include <cctype>

#include "platform/app.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/text/utf8.h"
#include "platform/ui/elements.h"

namespace cp {

namespace {
// Built on first use, so a caller gets a constructed value whatever the order in which static
// objects start.
SecretText& AccessPassword() {
  static SecretText value(CP_SETTING_ACCESS_PASSWORD);
  return value;
}
}  // namespace

void PasswordPanel::SetAccessPassword(std::string value) {
  AccessPassword() = SecretText(std::move(value));
}

void PasswordPanel::OnCreate() {
  password = AccessPassword();
  passwordField =
      Ref<InputField>(gameObject()->GetComponentInChildren<InputField>(IncludeInactive::Yes));
}

void PasswordPanel::OnClick() {
  if (!passwordField) {
    Log::Error("PasswordPanel at " + gameObject()->Path() + ": no input field");
    return;
  }
  // Without an access password built in, no text opens the lock (an empty
  // field would match the empty password): the lock stays closed and says why.
  if (password.Reveal().empty()) {
    Log::Warning("PasswordPanel at " + gameObject()->Path() +
                 ": no access password is built in (CP_ACCESS_PASSWORD), so the lock stays "
                 "closed");
    passwordField->SetText("");
    return;
  }
  if (passwordField->text == password.Reveal()) {
    if (panelToActivate) panelToActivate->SetActive(true);
    // The lock hides itself even when no panelToActivate is configured.
    gameObject()->SetActive(false);
  } else {
    passwordField->SetText("");
  }
}

void PasswordPanel::Describe(TypeBuilder& t) {
  t.Field("panelToActivate", &PasswordPanel::panelToActivate);
  t.Method("OnClick", &PasswordPanel::OnClick);
}

void SetPasswordText::OnUpdate() {
  if (!valueChanged) return;
  auto* field = GetComponent<InputField>();
  if (field) {
    passwordText = field->text;
    // The cast keeps bytes above 127 from reaching std::tolower as negative values, which is
    // undefined behaviour.
    for (char& c : passwordText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    field->SetText(passwordText);
  }
  // Cleared after SetText, so a change notice raised by that call itself would not cause another
  // pass on the next frame.
  valueChanged = false;
}

void SetPasswordText::Describe(TypeBuilder& t) {
  t.Method("SetValueChanged", &SetPasswordText::SetValueChanged);
}

void PasswordMask::OnUpdate() {
  auto* field = GetComponent<InputField>();
  if (!field || !mask) return;
  std::string dots;
  // Counts decoded characters, not bytes: "é", two bytes in UTF-8, gives one dot.
  for (size_t i = 0, n = DecodeUtf8(field->text).size(); i < n; ++i) dots += "\u2022";
  if (mask->text != dots) mask->text = std::move(dots);
}

void PasswordMask::Describe(TypeBuilder& t) {
  t.Field("mask", &PasswordMask::mask);
}

void OpenHtmlPage::OnClick() {
  auto scheme = [&](const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
      if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
        return false;
    return true;
  };
  if (!scheme("http://") && !scheme("https://")) {
    Log::Error("OpenHtmlPage: only http:// and https:// pages are opened, not \"" + url + "\"");
    return;
  }
  App::OpenURL(url);
}

void OpenHtmlPage::Describe(TypeBuilder& t) {
  t.Field("url", &OpenHtmlPage::url);
  t.Method("OnClick", &OpenHtmlPage::OnClick);
}

}  // namespace cp
