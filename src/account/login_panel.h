// Login with the account server, the stored login data and the Base64 helpers.
//
// Index:
//   LoginPanel            the e-mail and password form, the two account requests, the messages
//
// The login request and the user-id request are interactive: they are posted
// at once and their replies answer the learner on the panel; they never go
// through the outbox (which never holds a password).
#pragma once

#include <string>
#include <vector>

#include "account/secret_text.h"
#include "platform/http.h"
#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/task.h"

namespace cp {

class InputField;
class Text;
class MainSetter;
class UIActivator;

class LoginPanel : public Component {
 public:
  // Messages of the panel's message line.
  static constexpr const char* kEmptyFields = "Veuillez saisir votre mail et mot de passe";
  static constexpr const char* kNoAccess = "Accès impossible.\nVeuillez vérifier votre inscription";
  static constexpr const char* kUnknownMail = "Mail inconnu";
  static constexpr const char* kWrongPassword = "Mot de passe incorrect";
  static constexpr const char* kNotRegistered = "Vous n'êtes enregistré";
  static constexpr const char* kSuccess = "Accès réussi";
  static constexpr const char* kUnsafeServer =
      "Accès impossible.\nLe serveur de comptes n'est pas sécurisé (HTTPS)";
  // The player's notice when no credential store keeps the password.
  static constexpr const char* kPasswordNotKeptNotice =
      "Attention : aucun trousseau de clés n'est disponible sur cet appareil ; "
      "votre mot de passe n'y est pas conservé.";

  Ref<InputField> emailInput;     // configured
  Ref<InputField> passwordInput;  // configured
  std::string applicationName;    // product name, "-" and " " as "_", lower case
  Ref<Text> warningText;          // configured: the message line
  int appId = 0;                  // configured: the application's id on the server
  bool useEncryption = false;     // configured: send and store the login Base64-encoded
  int totalCaseNo = 0;            // chapters of the content tree
  // The learner's user id as the server sent it; empty until a login succeeds
  // in this run.
  static inline std::string UserId;
  // The login and password as last sent by the login request (encoded when
  // useEncryption is set).
  std::string Email;
  SecretText Password;
  // This run's login, kept in memory once it succeeds: a scene loaded again (a
  // language change) finds it even where no credential store keeps the password.
  static inline std::string RunEmail;
  static inline SecretText RunPassword;
  std::string url;                  // the login endpoint of the last request
  std::string firstLoginDate;       // configured; kept once under "FIRST_LOGIN_DATE_SAVED"
  Ref<GameObject> panelToActivate;  // configured: shown after a successful login

  void OnCreate() override;
  // A panel closed without a login forgets where OpenFor would have led.
  void OnDisable() override { nextPanel_ = {}; }

  // The login button: the empty-field message, or the login sequence.
  void Login();
  // Shows the panel for a login that leads on to `next`: after the next
  // successful login `next` shows instead of panelToActivate.
  void OpenFor(GameObject* next);
  // This run's login as the login request sent it: the panel's own, or, in a
  // scene loaded again since (a language change), the one kept in memory when
  // it succeeded (else "USER_NAME" and the credential store), which the panel
  // then holds. False when no login succeeded in this run.
  [[nodiscard]] bool RunLogin(std::string& email, SecretText& password);
  // Email and Password from the stored login data ("null" for a missing one), decoded.
  void LoadLoginData();
  int GetAppId() const { return appId; }
  // An HTTP GET of `fromURL` whose reply is not used.
  void GetCustomData(std::string fromURL);

  // Base64 (RFC 4648 alphabet, padded, no line breaks) of the text's UTF-8 bytes.
  static std::string EncryptData(const std::string& text);
  // The inverse; a text that is not Base64 gives an empty string (logged).
  static std::string DecryptData(const std::string& text);

  static std::string LoginEndpoint();
  static std::string UserIdEndpoint();

  static void Describe(TypeBuilder& t);

 private:
  Task LoginSequence();
  // The user-id request: each value Base64-encoded once more with useEncryption.
  Task SendCustomData(std::vector<std::string> names, std::vector<std::string> values,
                      std::string endpoint);
  Task Fetch(std::string fromURL);
  void SaveLoginData();
  Task SwitchPanels();
  void Warn(const std::string& message);

  Ref<MainSetter> mainSetter;
  Ref<UIActivator> uiActivator;
  Ref<GameObject> nextPanel_;  // set by OpenFor, taken by the next successful login
};

}  // namespace cp
