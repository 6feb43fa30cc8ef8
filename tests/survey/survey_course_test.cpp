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
#include "survey/survey_setter.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp {
namespace {

// Each test passes a `surveys:` fragment through the loader, then checks either the objects it put
// in the scene or the errors it returned.
class SurveyCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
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
  auto errors = Load(R"(      - startId: 10
        entries:
          - questionnaire: {}
          - rating: {question: "Votre note ?"}
          - input:
      - entries: [{input: {}}]
)");
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* tree = scene().FindPath("/Course xx")->GetComponent<MainSetter>();
  ASSERT_EQ(tree->surveySetters.size(), 2u);
  GameObject* first = tree->surveySetters[0]->gameObject();
  EXPECT_EQ(first->Path(), "/Course xx/Survey 1");
  // Still the startId of the file. Numbering the entries moves this field past the last id, as
  // survey_test.cpp checks, and would make it 13 here.
  EXPECT_EQ(tree->surveySetters[0]->questionIdStart, 10);
  ASSERT_EQ(first->childCount(), 3);
  EXPECT_NE(first->GetChild(0)->GetComponent<QuestionnaireSetter>(), nullptr);
  EXPECT_NE(first->GetChild(1)->GetComponent<MainSurvey>(), nullptr);
  EXPECT_NE(first->GetChild(1)->GetComponent<FiveStarsSetter>(), nullptr);
  EXPECT_EQ(first->GetChild(1)->GetComponentInChildren<Text>(IncludeInactive::Yes)->text,
            "Votre note ?");
  // `input:` with no value after it is accepted just like `input: {}`.
  EXPECT_NE(first->GetChild(2)->GetComponent<InputSetter>(), nullptr);
  // Without a startId a survey starts at 1; it does not carry on from the survey before it.
  EXPECT_EQ(tree->surveySetters[1]->questionIdStart, 1);
}

TEST_F(SurveyCourseTest, MistakesAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"      - entries: [{poll: {}}]\n",
       "unknown survey entry 'poll' (kinds: questionnaire, rating, input)"},
      {"      - startId: 1\n", "a survey needs 'entries'"},
      {"      - entries: [{questionnaire: {question: Q}}]\n",
       "a questionnaire entry takes no keys"},
      {"      - entries: [{rating: {text: Q}}]\n", "unknown key 'text' in a rating entry"},
  };
  for (auto [surveys, inError] : cases) {
    // Every case loads into an empty scene, so that nothing built for the case before is left in
    // it.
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
    // A fatal failure inside LoadDemo only leaves LoadDemo; the macro makes SetUp return as well.
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
    Servers::SetTraining(server.Url(""));
    server.Reply("/app_dev.php/api/training_quiz_response", 200, "ok");
  }
  test::TestHttpServer server;
};

TEST_F(DemoSurveyTest, TheSurveyRunsFromTheStartPanelToItsEnd) {
  Run(0.5f);
  test::Tap(scene(), "/Canvas/LanguageSelect/Buttons/fr");
  Run(1);
  test::Tap(scene(), "/Canvas/StartPanel/SurveyButton");
  test::Tap(scene(), "/Canvas/SurveyStart/Card/Begin");
  // Each entry appears one second after the step before it; the extra 0.05 s steps clear of that
  // limit.
  Run(1.05f);
  test::Tap(scene(), "/Canvas/SurveyQuestionnaire/Card/A2");
  Run(1.05f);
  // The rating has id 2 but is not among the two posts awaited below, which carry ids 1 and 3.
  test::Tap(scene(), "/Canvas/SurveyRating/Card/Confirm");
  Run(1.05f);
  scene().FindPath("/Canvas/SurveyInput/Card/Field")->GetComponent<InputField>()->SetText("Rien");
  test::Tap(scene(), "/Canvas/SurveyInput/Card/Send");
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/SurveyEnd"));
  EXPECT_EQ(Prefs().GetInt("SURVEY_PASSED"), 1);
  // The end panel shows before the posts are known to have arrived, so the requests are read only
  // after this wait.
  ASSERT_TRUE(test::RunUntil([&] { return server.Requests().size() == 2; }));
  auto requests = server.Requests();
  EXPECT_EQ(requests[0].form[3].second, "1");  // the questionnaire panel's question id
  EXPECT_EQ(requests[0].form[5].second, LoginPanel::EncryptData("Pas vraiment"));
  EXPECT_EQ(requests[1].form[3].second, "3");
  EXPECT_EQ(requests[1].form[5].second, LoginPanel::EncryptData("Rien"));
  test::Tap(scene(), "/Canvas/SurveyEnd/Continue");
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/StartPanel"));
}

}  // namespace
}  // namespace cp
