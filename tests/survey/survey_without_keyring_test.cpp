// The survey's answers where no credential store can be reached (a session
// bus that is gone), and where the training server may not see a password:
// an answer keeps its non-secret part, waits for the learner's next login,
// and then goes with the password; a plain-HTTP server off the loopback
// never receives one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "account/login_panel.h"
#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/outbox.h"
#include "survey/survey_manager.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"
#include "testkit/session_bus.h"

namespace cp {
namespace {

// One course with a single survey question, and the panels a test taps through. The question's
// number is 10 in both the setter and the panel, and it comes back as quizId 10 in the posted
// form; the login panel's appId 7 comes back the same way. The answer button makes two calls in
// order: the answer's OnClick, then the panel's SendDataToDataBase.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator: {loginPanel: /Canvas/Login, surveyPanel: /Canvas/Questionnaire}
      - GOManager: {}
      - SurveyManager: {}
      - SetContentForDatabase: {}
  - name: Course
    components: [{MainSetter: {surveySetters: [./Survey#SurveySetter]}}]
    children:
      - name: Survey
        components: [{SurveySetter: {questionIdStart: 10}}]
        children:
          - {name: Q, components: [{QuestionnaireSetter: {}}]}
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Login
        components:
          - LoginPanel:
              emailInput: ./Email#InputField
              passwordInput: ./Password#InputField
              warningText: ./Warning#Text
              appId: 7
        children:
          - {name: Email, components: [{InputField: {}}]}
          - {name: Password, components: [{InputField: {}}]}
          - {name: Warning, components: [{Text: {text: ""}}]}
          - name: Button
            components: [{Button: {onClick: [{target: "../#LoginPanel", call: Login}]}}]
      - name: Questionnaire
        active: false
        components:
          - QuestionnairePanel: {question: ./Question, answers: [./A0], questionId: 10, isLast: true}
        children:
          - {name: Question, components: [{Text: {text: "La formation vous a-t-elle aidé ?"}}]}
          - name: A0
            components:
              - SurveyAnswer: {}
              - Button:
                  onClick:
                    - {target: "./#SurveyAnswer", call: OnClick}
                    - {target: "../#QuestionnairePanel", call: SendDataToDataBase}
            children: [{name: Text, components: [{Text: {text: "Oui, beaucoup"}}]}]
)";

constexpr const char* kEndpoint = "/app_dev.php/api/training_quiz_response";

class SurveyWithoutKeyringTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The user id and the notice are not part of the scene and outlive a fixture, so they are
    // emptied here; otherwise a login or notice from an earlier test could satisfy a check in this
    // one.
    LoginPanel::UserId.clear();
    SetCredentialNotice("");
    Load();
    // Both roles go to the one test server, so Posts() has to tell answers from logins by path. A
    // test that needs another training server overrides this after SetUp.
    Servers::SetTraining(server.Url(""));
    Servers::SetAccount(server.Url(""));
    server.Reply("/api/login", 200, "ok");
    server.Reply("/api/get_user_id", 200, "42");
  }
  // A fresh scene, as at a new start of the player (the outbox is read again).
  void Load() {
    Engine::Get().SetScene(std::make_unique<Scene>());
    // A failed assertion leaves only this helper, not the test that called it.
    auto errors = test::LoadSceneText(scene(), kScene);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The GOManager belongs to the scene just loaded, so it must be given the course's tree again
    // after each load.
    GOManager::Instance()->SetMainSetter(scene().FindPath("/Course")->GetComponent<MainSetter>());
  }
  // Stands in for quitting and starting again inside one process. Asking for the outbox while the
  // data folder is elsewhere makes it let go of what it holds in memory; once the folder is set
  // back, it has only what Outbox.json kept. The temporary folder is removed on return, when
  // nothing points to it any more.
  void Restart() {
    test::TempDir elsewhere;
    DataFolder::SetPath(elsewhere.str());
    (void)Outbox::Get();
    DataFolder::SetPath(dataDir.str());
    Load();
  }
  void LogIn(const std::string& email, const std::string& password) {
    scene().FindPath("/Canvas/Login")->SetActive(true);  // it gives way after a login
    scene().FindPath("/Canvas/Login/Email")->GetComponent<InputField>()->SetText(email);
    scene().FindPath("/Canvas/Login/Password")->GetComponent<InputField>()->SetText(password);
    // Cleared before the tap, so that the wait below ends on this login's "UserId: " line and not
    // on that of an earlier login in the same test.
    log.Clear();
    test::Tap(scene(), "/Canvas/Login/Button");
    ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("UserId: "); }));
  }
  // The questionnaire is inactive in the scene, so the survey check for indices 0, 0 has to come
  // before the tap on its answer.
  void Answer() {
    SurveyManager::Instance()->CheckSurveyContent(0, 0);
    test::Tap(scene(), "/Canvas/Questionnaire/A0");
  }
  size_t Posts() {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.path == kEndpoint;
    return n;
  }
  // A file that does not exist reads as "", so a check that some text is absent also holds without
  // the file, while a check that it is present fails.
  std::string FileText(const char* name) {
    std::ifstream in(dataDir.path() / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Set while the fixture is built, so before SetUp and before the server's thread starts; being
  // declared ahead of the server, it is put back only after that thread has been joined.
  test::BusAddress nowhere{"unix:path=/nonexistent/courseplay-test-bus"};
  test::TestHttpServer server;
};

TEST_F(SurveyWithoutKeyringTest, AnAnswerLeftUnsentWaitsForTheNextLoginAndGoesWithThePassword) {
  // The 503 makes the first post fail in a way that leaves the answer queued for another try.
  server.Reply(kEndpoint, 503, "busy");
  LogIn("anna@example.org", "s3cret");
  EXPECT_TRUE(log.Contains("login: the password is not kept on this device"));
  EXPECT_EQ(CredentialNotice(), LoginPanel::kPasswordNotKeptNotice);
  Answer();
  // The error line shows that the failed reply has been handled; the file is read only after that.
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("Error : "); }));
  EXPECT_FALSE(CredentialNotice().empty());
  const std::string kept = FileText("Outbox.json");
  // Texts are looked up in their encrypted form, since that is how the form carries them. Finding
  // the answer this way shows that the same kind of search would have found the password.
  EXPECT_EQ(kept.find(LoginPanel::EncryptData("s3cret")), std::string::npos) << kept;
  EXPECT_NE(kept.find(LoginPanel::EncryptData("Oui, beaucoup")), std::string::npos) << kept;

  // The player quits; at its next start the answer cannot get its password back.
  SetCredentialNotice("");
  // From here on the server would accept the answer, so a post that is still missing is held back
  // for its password and not by the server.
  server.Reply(kEndpoint, 200, "ok");
  Restart();
  log.Clear();
  // Twenty seconds of engine time give a retry its chance; the drain and one more second let a
  // request already under way arrive and be handled before the count.
  Run(20);
  Http().Drain(0.2);
  Run(1);
  // The one post is the attempt that got the 503 before the restart.
  EXPECT_EQ(Posts(), 1u);
  EXPECT_EQ(Outbox::Get().Pending(), 1u);
  EXPECT_TRUE(log.ContainsPrefix("outbox: a post to " + server.Url(kEndpoint) +
                                 " waits for the learner to log in again"));
  // The notice was emptied before the restart, so this one was set after it.
  EXPECT_FALSE(CredentialNotice().empty()) << "never silently stuck";

  // Another learner's login does not send it; the same learner's does.
  LogIn("bob@example.org", "other");
  Run(5);
  EXPECT_EQ(Posts(), 1u);
  LogIn("anna@example.org", "s3cret");
  // An empty outbox means the answer was accepted. The two posts are the 503 attempt and this one,
  // so it was not sent twice.
  ASSERT_TRUE(test::RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  ASSERT_EQ(Posts(), 2u);
  // The fields are compared in order as well as by value; login, password and response travel
  // encrypted, the others as plain text.
  EXPECT_EQ(server.Requests().back().form,
            (FormFields{{"login", LoginPanel::EncryptData("anna@example.org")},
                        {"password", LoginPanel::EncryptData("s3cret")},
                        {"appId", "7"},
                        {"quizId", "10"},
                        {"score", "1"},
                        {"response", LoginPanel::EncryptData("Oui, beaucoup")}}));
  EXPECT_TRUE(log.ContainsPrefix("outbox: 1 post has its password again"));
}

TEST_F(SurveyWithoutKeyringTest, APlainHttpTrainingServerOffTheLoopbackNeverSeesThePassword) {
  // Only the training address changes; the account server stays on the loopback, so the login
  // still succeeds and there is a password that could leak.
  Servers::SetTraining("http://training.example.org");
  LogIn("anna@example.org", "s3cret");
  log.Clear();
  Answer();
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("Error : "); }));
  EXPECT_TRUE(
      log.ContainsPrefix("Error : refused: the server http://training.example.org is not HTTPS"));
  // A refused answer does not wait for a retry: it leaves the queue and is kept in
  // OutboxRefused.json, without its password.
  EXPECT_EQ(Outbox::Get().Pending(), 0u);
  const std::string refused = FileText("OutboxRefused.json");
  EXPECT_NE(refused.find(LoginPanel::EncryptData("Oui, beaucoup")), std::string::npos) << refused;
  EXPECT_EQ(refused.find(LoginPanel::EncryptData("s3cret")), std::string::npos) << refused;
  EXPECT_EQ(FileText("Outbox.json").find("training.example.org"), std::string::npos);
}

}  // namespace
}  // namespace cp
