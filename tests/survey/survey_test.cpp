// The survey: numbering of the entries, the flow from entry to entry, the
// questionnaire and input panels, and their posts to a real training server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "account/login_panel.h"
#include "answers/five_stars.h"
#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "flow/go_manager.h"
#include "language/screen_labels.h"
#include "platform/app.h"
#include "platform/credentials.h"
#include "platform/files.h"
#include "platform/preferences.h"
#include "survey/survey_manager.h"
#include "survey/survey_panels.h"
#include "survey/survey_setter.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// Runs the survey's numbering, flow and panels on a small scene written out here, with a local
// HTTP server receiving the answers. The course in it has three surveys: a regular one, one with a
// single entry, and an odd one whose entries carry two kinds or none. Tests either follow the
// timed flow through ActivateSurveyPanels and taps, or jump directly to an entry with
// CheckSurveyContent(survey, entry). Results are read from the panels, the log and the requests
// received. The login id and the survey position are static and outlive a scene, so SetUp fixes
// the login and each new manager resets the position.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator:
          loginPanel: /Canvas/Login
          surveyPanel: /Canvas/Questionnaire
          inputPanel: /Canvas/Input
          ratingPanel: /Canvas/Rating
          endSurveyPanel: /Canvas/End
      - GOManager: {}
      - SurveyManager: {}
  - name: Course
    components: [{MainSetter: {surveySetters: [./Survey#SurveySetter, ./Single#SurveySetter, ./Odd#SurveySetter]}}]
    children:
      - name: Survey
        components: [{SurveySetter: {questionIdStart: 10}}]
        children:
          - {name: Q, components: [{QuestionnaireSetter: {}}]}
          - name: R
            components: [{MainSurvey: {}}, {FiveStarsSetter: {}}]
            children: [{name: Text, components: [{Text: {text: "Votre avis sur la formation ?"}}]}]
          - {name: I, components: [{InputSetter: {}}]}
      - name: Single
        components: [{SurveySetter: {}}]
        children:
          - {name: Only, components: [{QuestionnaireSetter: {}}]}
      - name: Odd
        components: [{SurveySetter: {}}]
        children:
          - name: RatingAndInput
            components: [{MainSurvey: {}}, {FiveStarsSetter: {}}, {InputSetter: {}}]
            children: [{name: Text, components: [{Text: {text: "Qu'ajouteriez-vous ?"}}]}]
          - {name: Input, components: [{InputSetter: {}}]}
          - {name: Nothing, components: [{MainSurvey: {}}]}
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Login
        active: false
        components: [{LoginPanel: {appId: 7}}]
      - name: Questionnaire
        active: false
        components:
          - QuestionnairePanel: {question: ./Question, answers: [./A0, ./A1, ./A2], questionId: 10}
        children:
          - {name: Question, components: [{Text: {text: "La formation vous a-t-elle aidé ?"}}]}
          - name: A0
            components: [{SurveyAnswer: {}}, {Button: {onClick: [{target: "./#SurveyAnswer", call: OnClick}]}}]
            children: [{name: Text, components: [{Text: {text: "Oui"}}]}]
          - name: A1
            components: [{SurveyAnswer: {}}, {Button: {onClick: [{target: "./#SurveyAnswer", call: OnClick}]}}]
            children: [{name: Text, components: [{Text: {text: "Un peu"}}]}]
          - name: A2
            components:
              - SurveyAnswer: {}
              - Button:
                  onClick:
                    - {target: "./#SurveyAnswer", call: OnClick}
                    - {target: "../#QuestionnairePanel", call: SendDataToDataBase}
            children: [{name: Text, components: [{Text: {text: "Pas du tout, hélas"}}]}]
      - name: Input
        active: false
        components:
          - InputPanel: {question: ./Question, inputField: ./Field#InputField, questionId: 12, isLast: true}
        children:
          - {name: Question, components: [{Text: {text: "Une remarque ?"}}]}
          - {name: Field, components: [{InputField: {}}]}
      - {name: Rating, active: false}
      - {name: End, active: false}
)";

class SurveyTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    auto errors = test::LoadSceneText(scene(), kScene);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Makes this course the current one. Its surveySetters list gives the survey indices used
    // below: 0 is Survey, 1 is Single and 2 is Odd.
    GOManager::Instance()->SetMainSetter(scene().FindPath("/Course")->GetComponent<MainSetter>());
    // The manager is a component of the scene's GameManager object, so it can be fetched only
    // after the scene has loaded.
    manager = SurveyManager::Instance();
    Servers::SetTraining(server.Url(""));
    auto* login = scene().FindPath("/Canvas/Login")->GetComponent<LoginPanel>();
    // A login that succeeded in this run.
    LoginPanel::UserId = "42";
    LoginPanel::RunEmail.clear();  // another test's login
    LoginPanel::RunPassword.Clear();
    // Posts take the login from these panel fields while they are filled. The test of the language
    // change empties them to reach the stored login instead.
    login->Email = "anna@example.org";
    login->Password = SecretText("pw");
  }

  // Not owned: it points into the loaded scene and must not be used once SetScene has replaced
  // that scene.
  SurveyManager* manager = nullptr;
  test::TestHttpServer server;
};

TEST_F(SurveyTest, EntriesAreNumberedFromTheStartAndTheLastIsMarked) {
  struct Case {
    const char* survey;
    std::vector<int> ids;
  };
  // Survey starts at 10 and has three entries, giving 10, 11 and 12. Single sets no start, so its
  // one entry gets 1 and is both first and last.
  for (const Case& c : {Case{"/Course/Survey", {10, 11, 12}}, Case{"/Course/Single", {1}}}) {
    auto* survey = Get<SurveySetter>(c.survey);
    ASSERT_EQ(survey->surveyContentSetters.size(), c.ids.size()) << c.survey;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(survey->surveyContentSetters[i]->questionId, c.ids[i]) << c.survey << " " << i;
      EXPECT_EQ(survey->surveyContentSetters[i]->isLast, i + 1 == c.ids.size()) << c.survey;
    }
    // Numbering advances questionIdStart itself, so after loading it holds the next free id: 13
    // for Survey and 2 for Single.
    EXPECT_EQ(survey->questionIdStart, c.ids.back() + 1);
  }
}

TEST_F(SurveyTest, EachEntryShowsItsPanelOneSecondAfterTheLastWasConfirmed) {
  manager->ActivateSurveyPanels();
  // The two runs enclose the one-second mark: nothing may show at 0.95 s, and the panel must be
  // there at 1.05 s.
  Run(0.95f);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Questionnaire"));
  Run(0.1f);
  ASSERT_TRUE(test::IsOn(scene(), "/Canvas/Questionnaire"));

  // In this scene A1 only calls OnClick, which records the choice, closes the panel and moves the
  // survey on. Nothing is posted, so no reply has to be prepared.
  test::Tap(scene(), "/Canvas/Questionnaire/A1");
  auto* questionnaire = Get<QuestionnairePanel>("/Canvas/Questionnaire");
  // Answers count from 1 here, although the objects are named from 0: A1 is the second answer.
  EXPECT_EQ(questionnaire->selectedQuestionNo, 2);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Questionnaire"));
  EXPECT_EQ(SurveyManager::surveyContentIndex, 1);
  // The current setter is that of a rating entry, so it stays null until the first one is shown.
  EXPECT_EQ(manager->GetCurrentSetter(), nullptr);

  // For a second no survey panel shows; then the rating entry's.
  Run(0.95f);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Rating"));
  Run(0.1f);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Rating"));
  EXPECT_EQ(manager->GetCurrentSetter(), Get<FiveStarsSetter>("/Course/Survey/R"));

  // The scene's rating control moves on; the input entry finds no input setter.
  manager->IncreaseSurveyContentIndex(1);
  manager->ActivateSurveyPanels();
  Run(1.05f);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Rating"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Input"));
  // The input panel looks for an input setter kept from a rating entry, not for the one on its own
  // entry. Survey's rating entry has none, so the message is logged and the panel keeps the
  // question written in the scene.
  EXPECT_TRUE(log.Contains("current input setter is null"));
  EXPECT_EQ(test::TextOf(scene(), "/Canvas/Input/Question"), "Une remarque ?");
  // Showing an input entry leaves the rating entry's setter in place.
  EXPECT_EQ(manager->GetCurrentSetter(), Get<FiveStarsSetter>("/Course/Survey/R"));

  // The last entry ends the survey without touching the position.
  EXPECT_FALSE(Prefs().HasKey("SURVEY_PASSED"));
  Get<InputPanel>("/Canvas/Input")->OnClick();
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Input"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/End"));
  EXPECT_EQ(Prefs().GetInt("SURVEY_PASSED"), 1);
  // Well past the one-second delay, so a further panel would have appeared by now. The index stays
  // at 2 because the panel is marked isLast.
  Run(1.5f);
  EXPECT_EQ(SurveyManager::surveyContentIndex, 2);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Input"));
}

TEST_F(SurveyTest, AnInputEntryTakesTheTextOfARatingEntryThatIsAlsoAnInputOne) {
  // RatingAndInput has both a FiveStarsSetter and an InputSetter. The rating panel wins, but the
  // input setter is remembered for the entry that follows.
  manager->CheckSurveyContent(2, 0);  // rating (its FiveStarsSetter is tested first)
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Rating"));
  // This entry has no text of its own; the question shown comes from the Text child of
  // RatingAndInput. CheckSurveyContent switches panels at once, without the one-second wait, and
  // hides the previous one.
  manager->CheckSurveyContent(2, 1);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Input"));
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Rating"));
  EXPECT_EQ(test::TextOf(scene(), "/Canvas/Input/Question"), "Qu'ajouteriez-vous ?");
  EXPECT_FALSE(log.Contains("current input setter is null"));
}

TEST_F(SurveyTest, IndicesThatAddressNothingShowNothing) {
  // With three surveys, index 3 is one past the end and -1 lies before the start; entry 3 is one
  // past Survey's last. The pair 2,2 does address an object, Nothing, but it carries neither a
  // questionnaire, a rating nor an input setter.
  for (auto [survey, entry] :
       {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{2, 2}}) {
    // Cleared for each pair, so a message logged for an earlier one cannot satisfy the check.
    log.Clear();
    manager->CheckSurveyContent(survey, entry);
    for (const char* panel : {"/Canvas/Questionnaire", "/Canvas/Input", "/Canvas/Rating"})
      EXPECT_FALSE(test::IsOn(scene(), panel)) << survey << "," << entry;
    if (!(survey == 2 && entry == 2))  // an entry of no kind shows nothing, silently
      EXPECT_TRUE(log.ContainsPrefix("CheckSurveyContent: ")) << survey << "," << entry;
  }
}

TEST_F(SurveyTest, TheChosenAnswerIsPostedWithTheLoginInOrder) {
  server.Reply("/app_dev.php/api/training_quiz_response", 200, "ok");
  manager->CheckSurveyContent(0, 0);
  // A2's button first calls OnClick and then SendDataToDataBase. The order matters: sending before
  // an answer is chosen posts nothing.
  test::Tap(scene(), "/Canvas/Questionnaire/A2");
  EXPECT_EQ(Get<QuestionnairePanel>("/Canvas/Questionnaire")->selectedQuestionNo, 3);
  // Waits for the client's log line instead of the server's count, because the reply must also
  // have been handled before the log is checked.
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("no error. returned "); }));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // Compares the whole list, so a missing, extra or reordered field fails the test. The password
  // field "cHc=" is "pw" in Base64.
  EXPECT_EQ(requests[0].form,
            (FormFields{{"login", LoginPanel::EncryptData("anna@example.org")},
                        {"password", "cHc="},
                        {"appId", "7"},
                        {"quizId", "10"},
                        {"score", "1"},
                        {"response", LoginPanel::EncryptData("Pas du tout, hélas")}}));
  EXPECT_TRUE(log.Contains("no error. returned ok"));
  EXPECT_EQ(log.Count("ok"), 1);
}

// An Arabic learner's screens show their labels shaped for display (joined
// forms, display order); the answer goes as the course writes it.
TEST_F(SurveyTest, AnArabicLabelIsPostedAsWrittenNotAsDrawn) {
  server.Reply("/app_dev.php/api/training_quiz_response", 200, "ok");
  const std::string written = "\u0644\u064A\u0633 \u062D\u0642\u0627";
  auto* labels = scene().FindPath("/Course")->AddComponent<ScreenLabels>();
  // Each pair maps a text found in the scene to the label that replaces it; the first one belongs
  // to answer A2, tapped below.
  labels->labels = {{"Pas du tout, h\u00E9las", written},
                    {"Un peu", "\u0642\u0644\u064A\u0644\u0627"}};
  labels->Apply(scene(), /*arabic=*/true);
  // Makes sure the label really is drawn differently from how it was written; if both were equal,
  // the check on the post could not tell them apart.
  ASSERT_NE(test::TextOf(scene(), "/Canvas/Questionnaire/A2/Text"), written);
  manager->CheckSurveyContent(0, 0);
  test::Tap(scene(), "/Canvas/Questionnaire/A2");
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("no error. returned "); }));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].form[5],
            (std::pair<std::string, std::string>{"response", LoginPanel::EncryptData(written)}));
}

// A language change loads the scene again: the new login panel holds no
// login, and the answers go with the one that succeeded earlier in the run.
TEST_F(SurveyTest, AfterALanguageChangeTheAnswersGoWithThisRunsLogin) {
  server.Reply("/app_dev.php/api/training_quiz_response", 200, "ok");
  // The secret goes into the machine's credential store, which outlives the scene, and is
  // therefore deleted at the end. Where there is no such store the test is skipped, not failed.
  if (!StoreSecret("PASS", "mot de passe ünïcode")) GTEST_SKIP() << "no credential store here";
  Prefs().SetString("USER_NAME", "amina@example.org");
  auto* login = Get<LoginPanel>("/Canvas/Login");
  // Leaves the panel as a fresh load would, with no login in it. UserId is still "42", so the run
  // counts as logged in and the stored name and password are used.
  login->Email.clear();
  login->Password = SecretText();
  manager->CheckSurveyContent(0, 0);
  test::Tap(scene(), "/Canvas/Questionnaire/A2");
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("no error. returned "); }));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].form[0].second, LoginPanel::EncryptData("amina@example.org"));
  EXPECT_EQ(requests[0].form[1].second, LoginPanel::EncryptData("mot de passe ünïcode"));
  EXPECT_TRUE(DeleteSecret("PASS")) << "a stale password would reach the next test";
}

// No login in this run: nothing is sent, and the end of the survey says so.
TEST_F(SurveyTest, WithoutALoginInThisRunNothingIsSentAndTheLearnerIsTold) {
  // The empty id alone decides this: the panel still holds the email and password from SetUp, and
  // a user name is stored, yet nothing may be sent.
  LoginPanel::UserId.clear();
  Prefs().SetString("USER_NAME", "amina@example.org");  // an earlier run's
  manager->CheckSurveyContent(0, 0);
  test::Tap(scene(), "/Canvas/Questionnaire/A2");
  // There is no event to wait for when nothing is sent, so a few frames give an unwanted post the
  // chance to show up.
  Frames(3);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(log.Contains("SendDataToDataBase: no login in this run; the answer is not sent"));
  EXPECT_TRUE(manager->AnswersNotSent());
}

TEST_F(SurveyTest, AnUnansweredQuestionnaireSendsNothing) {
  manager->CheckSurveyContent(0, 0);
  // Called directly because the scene's own send control, A2, chooses an answer first and could
  // not reach this case.
  Get<QuestionnairePanel>("/Canvas/Questionnaire")->SendDataToDataBase();
  Frames(3);
  EXPECT_TRUE(log.Contains("SendDataToDataBase: no answer chosen; nothing is sent"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SurveyTest, AFailedPostIsLoggedAndKeptWithoutThePassword) {
  // A 503 reports a passing failure, so the answer is kept for another attempt.
  server.Reply("/app_dev.php/api/training_quiz_response", 503, "busy");
  // Entry 2 is the input entry, whose id 12 appears below as the quizId.
  manager->CheckSurveyContent(0, 2);
  auto* input = Get<InputPanel>("/Canvas/Input");
  // Unlike a questionnaire without a choice, an empty text field is a valid answer and is posted
  // as an empty response.
  input->SendDataToDataBase();  // an empty field
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("Error : "); }));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].form[3], (std::pair<std::string, std::string>{"quizId", "12"}));
  EXPECT_EQ(requests[0].form[5], (std::pair<std::string, std::string>{"response", ""}));
  // Kept to be sent again, the password only as a reference.
  auto kept = DataFolder::ReadAllText("/Outbox.json");
  ASSERT_TRUE(kept);
  // The kept file must not contain the password in its posted Base64 form, while the request's
  // path has to be there for sending it again.
  EXPECT_EQ(kept->find("cHc="), std::string::npos) << *kept;
  EXPECT_NE(kept->find("training_quiz_response"), std::string::npos);
}

// A second send while the panel is still showing (a second tap on its send
// control) posts nothing; the panel's next showing is a new answer.
TEST_F(SurveyTest, AnEntryIsPostedOncePerShowing) {
  server.Reply("/app_dev.php/api/training_quiz_response", 200, "ok");
  manager->CheckSurveyContent(0, 2);
  auto* input = Get<InputPanel>("/Canvas/Input");
  input->inputField->SetText("Une fois");
  input->SendDataToDataBase();
  input->SendDataToDataBase();
  ASSERT_TRUE(test::RunUntil([&] { return log.ContainsPrefix("no error. returned "); }));
  // Frames after the first reply give a second post time to arrive; without them the count of 1
  // could be read too early.
  Frames(3);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(log.ContainsPrefix("/Canvas/Input: the answer is already validated"));
  // Hiding and showing the panel again is what begins a new showing and allows another post.
  input->gameObject()->SetActive(false);
  input->gameObject()->SetActive(true);
  input->inputField->SetText("Une autre");
  input->SendDataToDataBase();
  // The server's list still holds the first post, so the new answer brings the count to 2.
  ASSERT_TRUE(test::RunUntil([&] { return server.Requests().size() == 2; }));
}

TEST_F(SurveyTest, TheSurveyPositionStartsAtZeroWithEachManager) {
  // Set to values other than 0, so that the reset is visible. Both are static and would otherwise
  // carry over into the next scene.
  SurveyManager::surveyIndex = 1;
  SurveyManager::surveyContentIndex = 2;
  Engine::Get().SetScene(std::make_unique<Scene>());
  // Loading the scene again creates a new SurveyManager, and that is what sets the position back
  // to the first entry of the first survey.
  ASSERT_TRUE(test::LoadSceneText(scene(), kScene).empty());
  EXPECT_EQ(SurveyManager::surveyIndex, 0);
  EXPECT_EQ(SurveyManager::surveyContentIndex, 0);
}

}  // namespace
}  // namespace cp
