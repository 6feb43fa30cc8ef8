// The login panel against a real account server on 127.0.0.1, the stored
// login data (the password in the real credential store), the access lock,
// the lower-casing field and the web-page button.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "account/login_panel.h"
#include "account/password_panel.h"
#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "loader/scene_dump.h"
#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/preferences.h"
#include "progress/set_content_for_database.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"
#include "testkit/session_bus.h"

namespace cp {
namespace {

// The course has two ChapterSetter children, which is where the chapter count of 2 in the tests
// comes from. Login and Home start inactive: Open shows the first, and a successful login or the
// opened lock shows the second. Lock is on from the start.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator: {loginPanel: /Canvas/Login}
      - GOManager: {}
      - SetContentForDatabase: {}
  - name: Course
    components: [{MainSetter: {}}]
    children:
      - {name: One, components: [{ChapterSetter: {caseName: Un}}]}
      - {name: Two, components: [{ChapterSetter: {caseName: Deux}}]}
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Login
        active: false
        components:
          - LoginPanel:
              emailInput: ./Email#InputField
              passwordInput: ./Password#InputField
              warningText: ./Warning#Text
              appId: 7
              firstLoginDate: "2026-01-15"
              panelToActivate: /Canvas/Home
        children:
          - {name: Email, components: [{InputField: {}}]}
          - {name: Password, components: [{InputField: {}}]}
          - {name: Warning, components: [{Text: {text: ""}}]}
          - name: Button
            components: [{Button: {onClick: [{target: "../#LoginPanel", call: Login}]}}]
      - name: Home
        active: false
      - name: Lock
        components: [{PasswordPanel: {panelToActivate: /Canvas/Home}}]
        children:
          - name: Field
            components: [{InputField: {}}, {SetPasswordText: {}}]
      - name: Page
        components: [{OpenHtmlPage: {url: "https://example.org/aide"}}]
)";

// Each test gets a fresh scene and its own local server, but the login values on LoginPanel, the
// preferences and the credential store reach beyond one scene, so set-up and tear-down have to
// deal with what a login leaves there.
class LoginTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // These three belong to the class, not to a panel, so loading a new scene does not reset them.
    LoginPanel::UserId.clear();
    LoginPanel::RunEmail.clear();
    LoginPanel::RunPassword.Clear();
    // A password left by an earlier test would be read as this one's.
    if (LoadSecret("PASS")) {
      // A failed deletion ends the set-up here, since later checks on PASS could not tell an old
      // value from a new one.
      ASSERT_TRUE(DeleteSecret("PASS"));
    }
    auto errors = test::LoadSceneText(scene(), kScene);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Sends the login to this test's own server. Tests that need another address set it again
    // before they tap the button.
    Servers::SetAccount(server.Url(""));
  }
  void TearDown() override {
    // The secret sits in the real credential store and would outlive the test process, so it is
    // removed here whether or not the test passed.
    if (LoadSecret("PASS")) {
      EXPECT_TRUE(DeleteSecret("PASS"));
    }
    EngineTest::TearDown();
  }

  // Opens the login panel once the course is current, as the start-up does.
  LoginPanel* Open(bool useEncryption = false) {
    // The course has to be set before the panel is activated: the panel's chapter total is
    // expected to be right as soon as Open returns.
    GOManager::Instance()->SetMainSetter(scene().FindPath("/Course")->GetComponent<MainSetter>());
    GameObject* login = scene().FindPath("/Canvas/Login");
    auto* panel = login->GetComponent<LoginPanel>();
    // Set while the panel is still inactive, so that its activation already sees the chosen mode.
    panel->useEncryption = useEncryption;
    login->SetActive(true);
    return panel;
  }
  // Writes straight into the fields without focus or key events. Call it after Open, as the tests
  // do.
  void Fill(const std::string& email, const std::string& password) {
    scene().FindPath("/Canvas/Login/Email")->GetComponent<InputField>()->SetText(email);
    scene().FindPath("/Canvas/Login/Password")->GetComponent<InputField>()->SetText(password);
  }
  std::string Warning() { return test::TextOf(scene(), "/Canvas/Login/Warning"); }
  // Runs frames (and lets the HTTP client finish transfers) until `done`.
  bool KeyringAvailable() {
    // Tries the store with a throwaway secret under its own name, so PASS is not touched. Tests
    // use the result to choose what to expect of the stored password, because a machine without a
    // keyring is a supported case.
    if (!StoreSecret("probe", "x")) return false;
    EXPECT_TRUE(DeleteSecret("probe"));
    return true;
  }

  // Built with the fixture, before SetUp asks for its URL.
  test::TestHttpServer server;
};

TEST_F(LoginTest, AnEmptyFieldAsksForBothAndSendsNothing) {
  Open();
  // The three ways to leave something out: no password, no mail, neither.
  for (auto [email, password] :
       {std::pair{"anna@example.org", ""}, std::pair{"", "secret"}, std::pair{"", ""}}) {
    Fill(email, password);
    test::Tap(scene(), "/Canvas/Login/Button");
    EXPECT_EQ(Warning(), "Veuillez saisir votre mail et mot de passe") << email << password;
  }
  // A few frames give a wrongly started request time to reach the server before the list is
  // checked.
  Frames(5);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LoginTest, EachServerReplyGivesItsMessage) {
  struct Case {
    int status;
    const char* reply;
    const char* message;  // null: the message line is left as it was
  };
  // The first three replies are known refusals with their own text. The last row sends the body
  // "ok" with status 500, which shows that the status decides before the body is looked at.
  const Case cases[] = {
      {200, "user_not_found", "Mail inconnu"},
      {200, "password_incorrect", "Mot de passe incorrect"},
      {200, "app_name_not_found", "Vous n'êtes enregistré"},
      {200, "OK", nullptr},  // compared exactly
      {200, "something else", nullptr},
      {500, "ok", "Accès impossible.\nVeuillez vérifier votre inscription"},
  };
  Open();
  Fill("anna@example.org", "secret");
  for (const Case& c : cases) {
    server.Reply("/api/login", c.status, c.reply);
    // A known text makes both outcomes visible: a new message replaces it, and a reply without a
    // message must leave it in place.
    scene().FindPath("/Canvas/Login/Warning")->GetComponent<Text>()->text = "before";
    log.Clear();
    test::Tap(scene(), "/Canvas/Login/Button");
    // A 200 reply is logged even when it changes no message, so the log is the sign to wait for.
    // With the 500 row the changed message itself is the sign.
    if (c.status == 200) {
      ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("login response: "); }))
          << c.reply;
      EXPECT_TRUE(log.Contains(std::string("login response: ") + c.reply));
    } else {
      ASSERT_TRUE(test::RunUntil([&] { return Warning() != "before"; })) << c.reply;
    }
    // Two more frames let a message that is set just after the log line appear.
    Frames(2);
    EXPECT_EQ(Warning(), c.message ? c.message : "before") << c.reply;
  }
  // None of the replies counts as a login, so after all six neither a user id nor the LOGGED key
  // exists.
  EXPECT_TRUE(LoginPanel::UserId.empty());
  EXPECT_FALSE(Prefs().HasKey("LOGGED"));
}

TEST_F(LoginTest, AnUnreachableServerGivesTheNoAccessMessage) {
  // Replaces the address from SetUp with a port where nothing listens. The transfer then fails
  // without any HTTP status and has to give the same text as a 500 reply.
  Servers::SetAccount("http://127.0.0.1:" + std::to_string(test::ClosedPort()));
  Open();
  Fill("anna@example.org", "secret");
  test::Tap(scene(), "/Canvas/Login/Button");
  ASSERT_TRUE(test::RunUntil([&] { return !Warning().empty(); }));
  EXPECT_EQ(Warning(), "Accès impossible.\nVeuillez vérifier votre inscription");
}

TEST_F(LoginTest, ASuccessfulLoginSendsBothRequestsStoresTheLoginAndSwitchesPanels) {
  // Probed before the login, so the expectation about the stored password is fixed before the
  // panel acts.
  const bool keyring = KeyringAvailable();
  server.Reply("/api/login", 200, "ok");
  server.Reply("/api/get_user_id", 200, "42");
  Open();
  // The space and the accented letter must survive form encoding; the server's decoded fields are
  // compared with this same text.
  Fill("anna@example.org", "s3cret é");
  test::Tap(scene(), "/Canvas/Login/Button");
  // This line is logged only after the second reply, so once the wait ends both requests are
  // recorded and the login data can be checked.
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("UserId: "); }));

  auto requests = server.Requests();
  // An assertion rather than an expectation, because the lines below index both requests.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/login");
  EXPECT_EQ(requests[0].method, "POST");
  // The comparison covers the order of the fields as well as their values. The chapter count
  // travels as text.
  EXPECT_EQ(requests[0].form, (FormFields{{"login", "anna@example.org"},
                                          {"password", "s3cret é"},
                                          {"appName", "course_play_demo"},
                                          {"totalNoChapters", "2"}}));
  EXPECT_EQ(requests[1].path, "/api/get_user_id");
  EXPECT_EQ(requests[1].form,
            (FormFields{{"login", "anna@example.org"}, {"password", "s3cret é"}}));

  EXPECT_TRUE(log.Contains("login response: ok"));
  EXPECT_TRUE(log.Contains("Success: 42"));
  EXPECT_TRUE(log.Contains("UserId: 42"));
  EXPECT_EQ(LoginPanel::UserId, "42");
  // The reply is kept as the text "42" on the panel class and as the number 42 in the user data.
  EXPECT_EQ(SetContentForDatabase::Instance()->userData.UserId, 42);
  EXPECT_EQ(Warning(), "Accès réussi");
  EXPECT_EQ(Prefs().GetInt("LOGGED"), 1);
  EXPECT_EQ(Prefs().GetString("USER_NAME"), "anna@example.org");
  EXPECT_EQ(Prefs().GetString("USER_ID"), "42");
  // The password is never in the preferences store.
  EXPECT_FALSE(Prefs().HasKey("PASS"));
  // Looks for the ASCII part of the password only, so a log line that wrote the accented letter in
  // another form would still be caught.
  for (const LogLine& line : log.Lines())
    EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
  // The test script runs the tests in a D-Bus session with a keyring; without
  // one the password is not kept anywhere, and the panel says so in the log.
  if (keyring)
    EXPECT_EQ(LoadSecret("PASS"), "s3cret é");
  else
    EXPECT_TRUE(log.Contains("login: the password is not kept on this device"));
  // Once the login has completed, the password field is empty: the password
  // shows nowhere in the scene (a --print-tree dump).
  EXPECT_EQ(scene().FindPath("/Canvas/Login/Password")->GetComponent<InputField>()->text, "");
  // Searches the dump of the whole scene, so a copy held by any dumped component would fail the
  // test, not just one in the field.
  EXPECT_EQ(DumpTree(scene()).find("s3cret"), std::string::npos);

  // 0.4 s later the login panel gives way to the next one.
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Login"));
  // The two runs bracket the delay: at 0.3 s the login panel must still show, and at 0.3 + 0.15 =
  // 0.45 s the 0.4 s have passed.
  Run(0.3f);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Login"));
  Run(0.15f);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Login"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Home"));
}

// A language change loads the scene again, and its login panel starts empty.
// Where no credential store keeps the password, the login that succeeded in
// this run still goes with the learner's later posts.
TEST_F(LoginTest, WithoutACredentialStoreThisRunsLoginOutlivesAReloadedScene) {
  // Without a session bus address the credential store cannot be reached; the log line asserted
  // below confirms that the login took that path.
  test::BusAddress noSession(std::nullopt);
  server.Reply("/api/login", 200, "ok");
  server.Reply("/api/get_user_id", 200, "42");
  LoginPanel* panel = Open();
  Fill("anna@example.org", "s3cret é");
  test::Tap(scene(), "/Canvas/Login/Button");
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("UserId: "); }));
  ASSERT_TRUE(log.Contains("login: the password is not kept on this device"));

  // Emptying the panel's own fields leaves RunLogin nothing to answer with but the copy kept for
  // the run.
  panel->Email.clear();  // as a panel of the scene loaded again holds it
  panel->Password = SecretText();
  std::string email;
  SecretText password;
  ASSERT_TRUE(panel->RunLogin(email, password));
  EXPECT_EQ(email, "anna@example.org");
  // Reveal gives the plain text of a SecretText, here to compare it with what was typed.
  EXPECT_EQ(password.Reveal(), "s3cret é");
  for (const LogLine& line : log.Lines())
    EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
}

TEST_F(LoginTest, OkThenAFailingUserIdRequestStoresNothing) {
  server.Reply("/api/login", 200, "ok");
  // The first request is accepted and only the second fails, so this covers the gap between the
  // two steps of a login.
  server.Reply("/api/get_user_id", 500, "database down");
  Open();
  Fill("anna@example.org", "secret");
  test::Tap(scene(), "/Canvas/Login/Button");
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("Fail content: "); }));
  EXPECT_TRUE(log.ContainsPrefix("Fail error: "));
  EXPECT_TRUE(log.Contains("Fail content: database down"));
  // The success text belongs to the completed login: after the first "ok" alone the line is still
  // empty, as the scene set it.
  EXPECT_EQ(Warning(), "");
  EXPECT_TRUE(LoginPanel::UserId.empty());
  for (const char* key : {"LOGGED", "USER_NAME", "USER_ID"}) EXPECT_FALSE(Prefs().HasKey(key));
  EXPECT_EQ(LoadSecret("PASS"), std::nullopt);
  // Well past the 0.4 s after which a completed login changes panels, so a switch started by
  // mistake would have happened.
  Run(1);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Login"));
}

TEST_F(LoginTest, WithEncryptionTheUserIdRequestCarriesBase64OfBase64) {
  const bool keyring = KeyringAvailable();
  server.Reply("/api/login", 200, "ok");
  server.Reply("/api/get_user_id", 200, "9");
  LoginPanel* panel = Open(true);
  Fill("anna@example.org", "secret");
  test::Tap(scene(), "/Canvas/Login/Button");
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("UserId: "); }));
  // The expected values are made with the panel's own function, while the literal YzJWamNtVjA=
  // below pins the result independently of it.
  const std::string email =
      LoginPanel::EncryptData("anna@example.org");                 // YW5uYUBleGFtcGxlLm9yZw==
  const std::string password = LoginPanel::EncryptData("secret");  // c2VjcmV0
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].form[0], (std::pair<std::string, std::string>{"login", email}));
  EXPECT_EQ(requests[0].form[1], (std::pair<std::string, std::string>{"password", password}));
  // The login request carries the values encoded once, and this request encodes those again:
  // "secret" becomes c2VjcmV0 and then YzJWamNtVjA=.
  EXPECT_EQ(requests[1].form, (FormFields{{"login", LoginPanel::EncryptData(email)},
                                          {"password", LoginPanel::EncryptData(password)}}));
  EXPECT_EQ(requests[1].form[1].second, "YzJWamNtVjA=");
  // The panel, the preferences and the credential store all keep the form that was encoded once,
  // not the doubled one.
  EXPECT_EQ(panel->Email, email);
  EXPECT_EQ(panel->Password.Reveal(), password);
  EXPECT_EQ(Prefs().GetString("USER_NAME"), email);
  if (keyring) EXPECT_EQ(LoadSecret("PASS"), password);

  // Loading the stored login decodes it again.
  panel->Email.clear();
  // Both fields are emptied first, so what LoadLoginData leaves there must come from the stores.
  panel->Password.Clear();
  panel->LoadLoginData();
  EXPECT_EQ(panel->Email, "anna@example.org");
  if (keyring) EXPECT_EQ(panel->Password.Reveal(), "secret");
}

TEST_F(LoginTest, ApplicationNameAndFirstLoginDate) {
  // The name has to be set before Open, because the panel derives its application name when it is
  // activated: lower case, with the space and the hyphen turned into underscores.
  App::SetProductName("Mon Jeu-Test");
  LoginPanel* panel = Open();
  EXPECT_EQ(panel->applicationName, "mon_jeu_test");
  EXPECT_EQ(panel->totalCaseNo, 2);
  EXPECT_EQ(Prefs().GetString("FIRST_LOGIN_DATE_SAVED"), "2026-01-15");

  // A later start keeps the first date and reads it back.
  Prefs().SetString("FIRST_LOGIN_DATE_SAVED", "2025-09-01");
  // A new scene plays the part of a later start. The panel pointer still refers to the old scene
  // and must be fetched again, which Open does. The saved date now differs from the scene's
  // 2026-01-15, so the test can tell which one wins.
  Engine::Get().SetScene(std::make_unique<Scene>());
  ASSERT_TRUE(test::LoadSceneText(scene(), kScene).empty());
  panel = Open();
  EXPECT_EQ(panel->firstLoginDate, "2025-09-01");
  EXPECT_EQ(Prefs().GetString("FIRST_LOGIN_DATE_SAVED"), "2025-09-01");
}

TEST_F(LoginTest, APlainHttpAccountServerOffTheLoopbackIsRefused) {
  Servers::SetAccount("http://accounts.example.org");
  Open();
  Fill("anna@example.org", "secret");
  test::Tap(scene(), "/Canvas/Login/Button");
  // There is no reply to wait for: the refusal must show within two frames.
  Frames(2);
  EXPECT_EQ(Warning(), "Accès impossible.\nLe serveur de comptes n'est pas sécurisé (HTTPS)");
  EXPECT_TRUE(log.ContainsPrefix(
      "login refused: the account server http://accounts.example.org is not HTTPS"));
  EXPECT_TRUE(server.Requests().empty());
}

// One rule for every server that receives the learner's password: the
// account server (the login) and the training server (the survey's answers).
TEST(AccountServerTest, OnlyHttpsOrTheLoopbackMaySeeThePassword) {
  // The scheme is compared without regard to case, and the whole 127 range counts as loopback. The
  // refused rows hold near misses: a host name that only begins with a loopback address, a private
  // network address, a loopback address in the path behind a user name, and one under another
  // scheme.
  const std::pair<const char*, bool> cases[] = {
      {"https://accounts.example.org", true},
      {"HTTPS://accounts.example.org:8443/base", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.12.0.3", true},
      {"http://localhost:9000/x", true},
      {"http://[::1]:8080", true},
      {"http://accounts.example.org", false},
      {"http://127.0.0.1.example.org", false},
      {"http://10.0.0.2:8080", false},
      {"http://user@example.org/127.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"", false},
  };
  for (const char* role : {"the account server", "the training server"})
    for (auto [url, allowed] : cases) {
      std::string why;
      EXPECT_EQ(Servers::MayReceiveCredentials(role, url, why), allowed) << url;
      // The reason is filled exactly when the URL is refused; a fresh string per call keeps an
      // earlier reason from showing.
      EXPECT_EQ(why.empty(), allowed) << url;
      if (!allowed) EXPECT_TRUE(why.starts_with(std::string(role) + " " + url + " is not")) << why;
    }
}

TEST_F(LoginTest, TheAccessLockComparesExactly) {
  // Set before the scene is loaded again, so the lock under test is created with this password
  // already in place.
  PasswordPanel::SetAccessPassword("Sesame");
  Engine::Get().SetScene(std::make_unique<Scene>());
  ASSERT_TRUE(test::LoadSceneText(scene(), kScene).empty());
  auto* lock = scene().FindPath("/Canvas/Lock")->GetComponent<PasswordPanel>();
  auto* field = scene().FindPath("/Canvas/Lock/Field")->GetComponent<InputField>();
  // Differs from the password only in the case of its first letter. The wrong try empties the
  // field and changes neither panel.
  field->SetText("sesame");
  lock->OnClick();
  EXPECT_EQ(field->text, "");
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Lock"));
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Home"));
  field->SetText("Sesame");
  lock->OnClick();
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Lock"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Home"));
}

// Without an access password built in, the empty field does not open the
// lock, nor does any other text, and the log says why.
TEST_F(LoginTest, TheAccessLockStaysClosedWithoutABuiltPassword) {
  PasswordPanel::SetAccessPassword("");
  Engine::Get().SetScene(std::make_unique<Scene>());
  ASSERT_TRUE(test::LoadSceneText(scene(), kScene).empty());
  auto* lock = scene().FindPath("/Canvas/Lock")->GetComponent<PasswordPanel>();
  auto* field = scene().FindPath("/Canvas/Lock/Field")->GetComponent<InputField>();
  // Hides the fixture's log of the same name, so the count below covers just the tries made in
  // this test.
  LogCapture log;
  // The empty entry is the important one: it equals the empty configured password, so a bare
  // comparison would open the lock.
  for (const char* typed : {"", "anything"}) {
    field->SetText(typed);
    lock->OnClick();
    EXPECT_EQ(field->text, "") << typed;
    EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Lock")) << typed;
    EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Home")) << typed;
  }
  // One line for each of the two tries.
  EXPECT_EQ(log.Count("PasswordPanel at /Canvas/Lock: no access password is built in "
                      "(CP_ACCESS_PASSWORD), so the lock stays closed"),
            2);
}

TEST_F(LoginTest, SetPasswordTextLowerCasesTheFieldOnTheNextFrame) {
  auto* field = scene().FindPath("/Canvas/Lock/Field")->GetComponent<InputField>();
  auto* lower = field->GetComponent<SetPasswordText>();
  field->SetText("MoT De PASSE");
  // Only marks the text as changed. The field keeps its capitals until the next frame, which
  // converts it and clears the mark.
  lower->SetValueChanged(true);
  EXPECT_EQ(field->text, "MoT De PASSE");
  Frames(1);
  EXPECT_EQ(field->text, "mot de passe");
  EXPECT_EQ(lower->passwordText, "mot de passe");
  EXPECT_FALSE(lower->valueChanged);
}

TEST_F(LoginTest, OpenHtmlPageOpensOnlyWebAddresses) {
  std::vector<std::string> opened;
  // The handler collects addresses instead of starting a browser. It refers to a local vector, so
  // it has to be removed before the test ends.
  App::SetOpenUrlHandler([&](const std::string& url) { opened.push_back(url); });
  auto* page = scene().FindPath("/Canvas/Page")->GetComponent<OpenHtmlPage>();
  page->OnClick();
  page->url = "javascript:alert(1)";
  page->OnClick();
  page->url = "file:///etc/passwd";
  page->OnClick();
  App::SetOpenUrlHandler(nullptr);
  // Three clicks but one address: the script and file URLs never reached the handler.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/aide"}));
  EXPECT_TRUE(log.ContainsPrefix("OpenHtmlPage: only http:// and https:// pages are opened"));
}

}  // namespace
}  // namespace cp
