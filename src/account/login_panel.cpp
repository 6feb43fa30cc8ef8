// The login panel: two account requests, the panel's messages, the stored login.
#include "account/login_panel.h"

#include <array>
#include <cstdint>

#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/ui/elements.h"
#include "progress/set_content_for_database.h"
#include "survey/survey_panels.h"

namespace cp {

namespace {
// Signs the user in with two posts in a row: the first checks the login and password, and its "ok"
// starts the second, whose reply is the user id. Only then is the login stored, the typed password
// wiped and the panel exchanged for the next one. Email, Password and UserId carry the state
// between these steps, in the form they were sent first, so with useEncryption on they hold Base64
// text. RunLogin hands that same form to other code, and EncryptData and DecryptData are the
// Base64 coder and decoder used on the way.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the position of a character in kAlphabet, so 'a' is 26 and '0' is 52. The padding sign '='
// gives -1 like any foreign character, so DecryptData has to count padding before it calls this.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Leaves the success message readable before SwitchPanels hides the panel.
constexpr float kSwitchDelay = 0.4f;

}  // namespace

// --- creation

void LoginPanel::OnCreate() {
  if (GOManager* locator = GOManager::Instance()) {
    mainSetter = Ref<MainSetter>(locator->GetMainSetter());
    uiActivator = Ref<UIActivator>(locator->GetUiActivator());
  }
  applicationName = SetContentForDatabase::AppNameFromProduct();
  // Sent with the login as totalNoChapters; without a main setter it is 0.
  totalCaseNo = mainSetter ? static_cast<int>(mainSetter->chapterSetters.size()) : 0;
  Preferences& prefs = Prefs();
  // The first run stores the field's value and later runs read it back, so the date stays that of
  // the first run.
  if (!prefs.HasKey("FIRST_LOGIN_DATE_SAVED"))
    prefs.SetString("FIRST_LOGIN_DATE_SAVED", firstLoginDate);
  else
    firstLoginDate = prefs.GetString("FIRST_LOGIN_DATE_SAVED");
}

// --- the login

std::string LoginPanel::LoginEndpoint() {
  return Servers::Account() + "/api/login";
}

std::string LoginPanel::UserIdEndpoint() {
  return Servers::Account() + "/api/get_user_id";
}

void LoginPanel::Warn(const std::string& message) {
  if (warningText) warningText->text = message;
}

void LoginPanel::Login() {
  if (!emailInput || !passwordInput || emailInput->text.empty() || passwordInput->text.empty()) {
    Warn(kEmptyFields);
    return;
  }
  StartCoroutine(LoginSequence());
}

Task LoginPanel::LoginSequence() {
  url = LoginEndpoint();
  std::string why;
  // Stands before the typed texts are copied or sent, so a refused server receives neither. The
  // reason goes to the log, while the user sees a fixed message.
  if (!Servers::MayReceiveCredentials("the account server", Servers::Account(), why)) {
    Log::Error("login refused: " + why);
    Warn(kUnsafeServer);
    co_return;
  }
  if (useEncryption) {
    Email = EncryptData(emailInput->text);
    Password = SecretText(EncryptData(passwordInput->text));
  } else {
    Email = emailInput->text;
    Password = SecretText(passwordInput->text);
  }
  std::shared_ptr<HttpRequest> request =
      Http().PostForm(url, {{"login", Email},
                            {"password", Password.Reveal()},
                            {"appName", applicationName},
                            {"totalNoChapters", std::to_string(totalCaseNo)}});
  co_await WaitUntilDone(request);
  if (!request->Succeeded()) {
    Warn(kNoAccess);
    co_return;
  }
  Log::Info("login response: " + request->body);
  const std::string& reply = request->body;
  if (reply == "ok") {
    StartCoroutine(
        SendCustomData({"login", "password"}, {Email, Password.Reveal()}, UserIdEndpoint()));
  } else if (reply == "user_not_found") {
    Warn(kUnknownMail);
  } else if (reply == "password_incorrect") {
    Warn(kWrongPassword);
  } else if (reply == "app_name_not_found") {
    Warn(kNotRegistered);
  }
}

// The lists and the endpoint are taken by value because the coroutine outlives the call that
// starts it, and the caller's lists are temporaries. Names and values pair up by position, and the
// shorter list sets the number of fields.
Task LoginPanel::SendCustomData(std::vector<std::string> names, std::vector<std::string> values,
                                std::string endpoint) {
  FormFields form;
  for (size_t i = 0; i < names.size() && i < values.size(); ++i)
    form.emplace_back(names[i], useEncryption ? EncryptData(values[i]) : values[i]);
  // The values held the password: they go as soon as the form is built.
  for (std::string& v : values) WipeString(v);
  // The reply loads the user data: it is read meanwhile, off the frame.
  SetContentForDatabase::Instance()->ReadUserDataAhead();
  std::shared_ptr<HttpRequest> request = Http().PostForm(endpoint, form);
  // Wiped before the wait below, so the password does not stay in this coroutine's form while the
  // request runs.
  for (auto& field : form) WipeString(field.second);
  co_await WaitUntilDone(request);
  if (request->Succeeded()) {
    Log::Info("Success: " + request->body);
    // Must be set before SaveLoginData, which writes it to the preferences. When the request
    // fails, nothing is stored and UserId keeps its former value.
    UserId = request->body;
    SetContentForDatabase::Instance()->SetContent();
    SaveLoginData();
    Log::Info("UserId: " + UserId);
  } else {
    Log::Info("Fail error: " + request->error);
    Log::Info("Fail content: " + request->body);
  }
}

void LoginPanel::SaveLoginData() {
  Warn(kSuccess);
  Preferences& prefs = Prefs();
  prefs.SetInt("LOGGED", 1);
  prefs.SetString("USER_NAME", Email);
  prefs.SetString("USER_ID", UserId);
  // Copies for the rest of this run: RunLogin falls back on them when Email is empty, even if the
  // device could not keep the password.
  RunEmail = Email;
  RunPassword = Password;
  if (!StoreSecret("PASS", Password.Reveal())) {
    Log::Warning("login: the password is not kept on this device");
    SetCredentialNotice(kPasswordNotKeptNotice);
  }
  // The field has done its work: the password no longer shows in it (nor in a
  // dump of the scene) and its text is overwritten in memory.
  if (passwordInput) {
    WipeString(passwordInput->text);
    passwordInput->SetText("");
  }
  // Comes after the login and the user id are in place, so RunLogin can already answer for this
  // panel.
  ResendSurveyAnswersAfterLogin(*this);
  StartCoroutine(SwitchPanels());
}

Task LoginPanel::SwitchPanels() {
  co_await Wait(kSwitchDelay);
  // Read after the delay, so a panel named by OpenFor in the meantime still counts. It is cleared
  // once used, and a later login goes to panelToActivate unless OpenFor is called again.
  GameObject* next = nextPanel_ ? nextPanel_.get() : panelToActivate.get();
  nextPanel_ = {};
  UIActivator* registry = uiActivator ? uiActivator.get() : UIActivator::Instance();
  if (GameObject* panel = registry->GetLoginPanel()) panel->SetActive(false);
  if (next) next->SetActive(true);
}

void LoginPanel::OpenFor(GameObject* next) {
  nextPanel_ = Ref<GameObject>(next);
  gameObject()->SetActive(true);
}

// Looks for the login in this panel first, then in the copies of this run, then in the preferences
// and the stored secret. Without a user id it returns false and leaves both arguments untouched.
// The result depends on the email alone, so a caller may get true with an empty password when no
// secret was stored.
bool LoginPanel::RunLogin(std::string& email, SecretText& password) {
  if (UserId.empty()) return false;
  if (Email.empty() && !RunEmail.empty()) {
    Email = RunEmail;
    Password = RunPassword;
  } else if (Email.empty()) {
    Preferences& prefs = Prefs();
    if (prefs.HasKey("USER_NAME")) Email = prefs.GetString("USER_NAME");
    std::optional<std::string> stored = LoadSecret("PASS");
    if (stored) {
      Password = SecretText(*stored);
      WipeString(*stored);
    }
  }
  email = Email;
  password = Password;
  return !email.empty();
}

// Undoes one EncryptData, so it fits a login that was saved with useEncryption on. Email and
// Password then hold plain text, unlike after LoginSequence in that mode.
void LoginPanel::LoadLoginData() {
  Preferences& prefs = Prefs();
  Email = DecryptData(prefs.HasKey("USER_NAME") ? prefs.GetString("USER_NAME") : "null");
  std::optional<std::string> stored = LoadSecret("PASS");
  Password = SecretText(DecryptData(stored ? *stored : "null"));
  if (stored) WipeString(*stored);
}

void LoginPanel::GetCustomData(std::string fromURL) {
  StartCoroutine(Fetch(std::move(fromURL)));
}

// Waits for the request to end and leaves its reply unread.
Task LoginPanel::Fetch(std::string fromURL) {
  std::shared_ptr<HttpRequest> request = Http().Get(fromURL);
  co_await WaitUntilDone(request);
}

void LoginPanel::Describe(TypeBuilder& t) {
  t.Field("emailInput", &LoginPanel::emailInput);
  t.Field("passwordInput", &LoginPanel::passwordInput);
  t.Field("warningText", &LoginPanel::warningText);
  t.Field("appId", &LoginPanel::appId);
  t.Field("useEncryption", &LoginPanel::useEncryption);
  t.Field("firstLoginDate", &LoginPanel::firstLoginDate);
  t.Field("panelToActivate", &LoginPanel::panelToActivate);
  t.Method("Login", &LoginPanel::Login);
  t.Method("LoadLoginData", &LoginPanel::LoadLoginData);
  t.Method("GetCustomData", &LoginPanel::GetCustomData);
}

std::string LoginPanel::EncryptData(const std::string& text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    // Each byte passes through uint8_t first: where char is signed, a byte above 127 would
    // otherwise spread its sign bits over its neighbours.
    uint32_t n = (uint32_t(uint8_t(text[i])) << 16) | (uint32_t(uint8_t(text[i + 1])) << 8) |
                 uint32_t(uint8_t(text[i + 2]));
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const size_t rest = text.size() - i;
  if (rest > 0) {
    uint32_t n = uint32_t(uint8_t(text[i])) << 16;
    if (rest == 2) n |= uint32_t(uint8_t(text[i + 1])) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Returns empty text for malformed input, with a warning in the log, and for empty input without
// one.
std::string LoginPanel::DecryptData(const std::string& text) {
  if (text.size() % 4 != 0) {
    Log::Warning("DecryptData: not a Base64 text");
    return {};
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // Padding counts only at the end of the last group; an '=' anywhere else is refused by
    // SextetOf.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    // Starts at zero so that padded places add nothing: "YQ==" gives 24 and 16, hence 0x610000,
    // and only its top byte, 'a', is kept.
    std::array<int, 4> s{};
    for (int k = 0; k < 4 - pad; ++k) {
      s[k] = SextetOf(text[i + k]);
      if (s[k] < 0) {
        Log::Warning("DecryptData: not a Base64 text");
        return {};
      }
    }
    uint32_t n =
        (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
    out += char((n >> 16) & 0xFF);
    if (pad < 2) out += char((n >> 8) & 0xFF);
    if (pad < 1) out += char(n & 0xFF);
  }
  return out;
}

}  // namespace cp
