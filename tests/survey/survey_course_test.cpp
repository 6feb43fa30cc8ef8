// Surveys in course files: the trees the loader builds and its messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "account/login_panel.h"
#include "answers/five_stars.h"
#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "platform/app.h"
#include "platform/preferences.h"
#include "platform/ui/elements.h"
#include "survey/survey_setter.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// Checks surveys from both ends: how a course file's survey list becomes setter objects or error
// messages, and how the demo's survey plays through its panels. The course tests append YAML to a
// small course file, load it with the content scene, then inspect the resulting tree or the first
// error. The demo tests tap through login and the three entries, while one local HTTP server
// answers both login and survey posts. The helpers depend on order: the survey has to be opened
// before its entries can be answered, and replies are registered before the posts they answer.
class SurveyCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  // The argument lands directly under the "surveys:" line, which is indented by four spaces, so it
  // must bring its own deeper indentation and trailing newline. Returns the loader's messages; an
  // empty vector means the load succeeded.
  std::vector<std::string> Load(const std::string& surveys) {
    const std::string course = test::WriteFile(dataDir.path() / "course.yaml", R"(
languages:
  - alias: xx
    label: X
    chapters:
      - {name: C, subchapters: [{name: S, cases: [{title: T}]}]}
    surveys:
)" + surveys);
    return test::LoadSceneFiles(scene(), test::SourceDir() + "/content/scene.yaml", course);
  }
};

TEST_F(SurveyCourseTest, EntriesBecomeTheSurveysChildrenInOrder) {
  // The bare "input:" has a null value and must still count as an entry, just like "input: {}" in
  // the second survey.
  auto errors = Load(R"(      - startId: 10
        entries:
          - questionnaire: {}
          - rating: {question: "Votre note ?"}
          - input:
      - entries: [{input: {}}]
)");
  // Stops here on a failed load, since the lines below dereference objects that only a complete
  // tree has.
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* tree = scene().FindPath("/Course xx")->GetComponent<MainSetter>();
  ASSERT_EQ(tree->surveySetters.size(), 2u);
  GameObject* first = tree->surveySetters[0]->gameObject();
  EXPECT_EQ(first->Path(), "/Course xx/Survey 1");
  // Still the 10 from the file: numbering the entries would have moved this field on to 13, so it
  // has not run on this tree yet.
  EXPECT_EQ(tree->surveySetters[0]->questionIdStart, 10);
  ASSERT_EQ(first->childCount(), 3);
  EXPECT_NE(first->GetChild(0)->GetComponent<QuestionnaireSetter>(), nullptr);
  EXPECT_NE(first->GetChild(1)->GetComponent<MainSurvey>(), nullptr);
  EXPECT_NE(first->GetChild(1)->GetComponent<FiveStarsSetter>(), nullptr);
  // Inactive objects are searched too, so the check does not depend on whether the entry is
  // switched on after loading.
  EXPECT_EQ(first->GetChild(1)->GetComponentInChildren<Text>(IncludeInactive::Yes)->text,
            "Votre note ?");
  EXPECT_NE(first->GetChild(2)->GetComponent<InputSetter>(), nullptr);
  // Without a startId a survey starts at 1; it does not continue from the ids of the survey before
  // it.
  EXPECT_EQ(tree->surveySetters[1]->questionIdStart, 1);
}

TEST_F(SurveyCourseTest, MistakesAreNamed) {
  // Each row pairs a faulty survey list with a fragment the first message must contain. The
  // fragment is searched for, not compared whole, because the message also carries the file
  // position.
  const std::pair<const char*, const char*> cases[] = {
      {"      - entries: [{poll: {}}]\n",
       "unknown survey entry 'poll' (kinds: questionnaire, rating, input)"},
      {"      - startId: 1\n", "a survey needs 'entries'"},
      {"      - entries: [{questionnaire: {question: Q}}]\n",
       "a questionnaire entry takes no keys"},
      {"      - entries: [{rating: {text: Q}}]\n", "unknown key 'text' in a rating entry"},
  };
  for (auto [surveys, inError] : cases) {
    // Gives each row an empty scene, so that objects loaded for the previous row cannot affect the
    // next.
    Engine::Get().SetScene(std::make_unique<Scene>());
    auto errors = Load(surveys);
    ASSERT_FALSE(errors.empty()) << surveys;
    EXPECT_NE(errors.front().find(inError), std::string::npos) << errors.front();
    EXPECT_NE(errors.front().find("course.yaml:8"), std::string::npos) << errors.front();
  }
}

}  // namespace
}  // namespace cp

namespace cp {
namespace {

// The demo: the survey offered on the start panel, entry by entry, to its end.
class DemoSurveyTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
    // Both addresses lead to the same server, so its request list mixes login calls with survey
    // answers; SurveyPosts separates them by path.
    Servers::SetTraining(server.Url(""));
    Servers::SetAccount(server.Url(""));
    server.Reply("/api/login", 200, "ok");
    server.Reply("/api/get_user_id", 200, "42");
  }

  // French; the survey asked for from the start panel: no login yet, so the
  // login panel comes first, and once it has succeeded the survey's start.
  void OpenSurveyThroughTheLogin() {
    Run(0.5f);
    test::Tap(scene(), "/Canvas/LanguageSelect/Buttons/fr");
    Run(1);
    test::Tap(scene(), "/Canvas/StartPanel/SurveyButton");
    ASSERT_TRUE(test::IsOn(scene(), "/Canvas/Login"));
    EXPECT_FALSE(test::IsOn(scene(), "/Canvas/SurveyStart"));
    Get<InputField>("/Canvas/Login/Card/Email")->SetText("anna@example.org");
    Get<InputField>("/Canvas/Login/Card/Password")->SetText("pw");
    test::Tap(scene(), "/Canvas/Login/Card/Connect");
    // The login goes over HTTP and takes no fixed number of frames, so the test waits for the id
    // from the canned reply to arrive before it looks at the panels.
    ASSERT_TRUE(test::RunUntil([] { return LoginPanel::UserId == "42"; }));
    Run(0.5f);
    EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Login"));
    ASSERT_TRUE(test::IsOn(scene(), "/Canvas/SurveyStart"));
  }

  // The three entries: the questionnaire's third answer, four stars, a typed answer.
  void AnswerEveryEntry() {
    test::Tap(scene(), "/Canvas/SurveyStart/Card/Begin");
    // A panel follows one second after the previous step; the extra 0.05 s puts the check safely
    // past that moment.
    Run(1.05f);
    test::Tap(scene(), "/Canvas/SurveyQuestionnaire/Card/A2");
    Run(1.05f);
    ASSERT_TRUE(test::IsOn(scene(), "/Canvas/SurveyRating"));
    // Star names count from 0, so Star3 is the fourth star and is posted as "4", while Star4, the
    // fifth, has to stay empty.
    test::Tap(scene(), "/Canvas/SurveyRating/Card/Star3");
    // The chosen stars stay lit when the pointer moves on.
    Get<StarComponent>("/Canvas/SurveyRating/Card/Star3")->OnExit();
    EXPECT_TRUE(Get<Image>("/Canvas/SurveyRating/Card/Star3")->picture.path.ends_with("star-full.svg"));
    EXPECT_TRUE(
        Get<Image>("/Canvas/SurveyRating/Card/Star4")->picture.path.ends_with("star-empty.svg"));
    test::Tap(scene(), "/Canvas/SurveyRating/Card/Confirm");
    Run(1.05f);
    Get<InputField>("/Canvas/SurveyInput/Card/Field")->SetText("Rien");
    test::Tap(scene(), "/Canvas/SurveyInput/Card/Send");
  }

  // Filters by path and keeps the server's order, so index 0 is the first answer received. It
  // builds a new list on every call, which lets RunUntil poll it for the count.
  std::vector<cp::test::ReceivedRequest> SurveyPosts() const {
    std::vector<cp::test::ReceivedRequest> out;
    for (auto& r : server.Requests())
      if (r.path == "/app_dev.php/api/training_quiz_response") out.push_back(r);
    return out;
  }

  // The path must exist, because the found object is dereferenced unchecked.
  template <class T>
  T* Get(const char* path) {
    return scene().FindPath(path)->GetComponent<T>();
  }

  test::TestHttpServer server;
};

TEST_F(DemoSurveyTest, TheSurveyRunsFromTheStartPanelThroughTheLoginToItsEnd) {
  server.Reply("/app_dev.php/api/training_quiz_response", 200, "ok");
  ASSERT_NO_FATAL_FAILURE(OpenSurveyThroughTheLogin());
  ASSERT_NO_FATAL_FAILURE(AnswerEveryEntry());
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/SurveyEnd"));
  EXPECT_EQ(Prefs().GetInt("SURVEY_PASSED"), 1);
  // Waits for all three posts, which also makes the indices 0 to 2 below valid.
  ASSERT_TRUE(test::RunUntil([&] { return SurveyPosts().size() == 3; }));
  auto requests = SurveyPosts();
  for (auto& r : requests) {
    // Form fields are read by position: 0 is the login, 1 the password, 3 the quizId and 5 the
    // response. A change in the order of the posted fields breaks these checks.
    EXPECT_EQ(r.form[0].second, LoginPanel::EncryptData("anna@example.org"));
    EXPECT_EQ(r.form[1].second, LoginPanel::EncryptData("pw"));
  }
  EXPECT_EQ(requests[0].form[3].second, "1");  // the questionnaire panel's question id
  EXPECT_EQ(requests[0].form[5].second, LoginPanel::EncryptData("Pas vraiment"));
  EXPECT_EQ(requests[1].form[3].second, "2");  // the rating entry: four stars
  EXPECT_EQ(requests[1].form[5].second, LoginPanel::EncryptData("4"));
  EXPECT_EQ(requests[2].form[3].second, "3");
  EXPECT_EQ(requests[2].form[5].second, LoginPanel::EncryptData("Rien"));
  // The server can have a request before the client has handled its reply; these frames let the
  // outcome reach the end panel.
  Run(0.1f);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/SurveyEnd/Heading"));
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/SurveyEnd/NotSent"));
  test::Tap(scene(), "/Canvas/SurveyEnd/Continue");
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/SurveyEnd"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/StartPanel"));
}

// A server that refuses the answers for good: the learner is not thanked.
TEST_F(DemoSurveyTest, AnswersRefusedForGoodAreNeverReportedAsSent) {
  server.Reply("/app_dev.php/api/training_quiz_response", 403, "user_not_found");
  ASSERT_NO_FATAL_FAILURE(OpenSurveyThroughTheLogin());
  ASSERT_NO_FATAL_FAILURE(AnswerEveryEntry());
  ASSERT_TRUE(test::IsOn(scene(), "/Canvas/SurveyEnd"));
  ASSERT_TRUE(test::RunUntil([&] { return SurveyPosts().size() == 3; }));
  Run(0.1f);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/SurveyEnd/NotSent"));
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/SurveyEnd/Heading"));
  // Not passed: offered again, from its first entry.
  EXPECT_FALSE(Prefs().HasKey("SURVEY_PASSED"));
  test::Tap(scene(), "/Canvas/SurveyEnd/Continue");
  // The login made earlier in this test still holds, so the button leads straight to the start
  // card this time.
  test::Tap(scene(), "/Canvas/StartPanel/SurveyButton");
  test::Tap(scene(), "/Canvas/SurveyStart/Card/Begin");
  Run(1.05f);
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/SurveyQuestionnaire"));
}

// The survey over the end-game screen, which stays beneath it.
TEST_F(DemoSurveyTest, TheEndGameSurveyControlOpensTheSurveyAboveIt) {
  // Stands in for a finished login, so the survey control opens the start card without the login
  // panel in between.
  LoginPanel::UserId = "42";
  Run(0.5f);
  test::Tap(scene(), "/Canvas/LanguageSelect/Buttons/fr");
  Run(1);
  // Switched on directly instead of playing a course to its end; the test is only about which
  // panel lies over which.
  scene().FindPath("/Canvas/EndGame")->SetActive(true);
  test::Tap(scene(), "/Canvas/EndGame/Survey");
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/SurveyStart"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/EndGame"));
  test::Tap(scene(), "/Canvas/SurveyStart/Card/Later");
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/SurveyStart"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/EndGame"));
}

}  // namespace
}  // namespace cp
