// The demo's screens one above another: the login and the survey open over
// whatever shows (a case panel, an end screen, the main menu) and are drawn in
// front of it and take its taps; only the language control and the fade
// cover stay above them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/login_panel.h"
#include "content/course_test_support.h"
#include "language/language_button.h"
#include "platform/ui/elements.h"
#include "pointer_input.h"
#include "survey/survey_manager.h"
#include "testkit/engine_fixture.h"
#include "visual_tree.h"

namespace cp::player {
namespace {

class ScreenStackingTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
    LoginPanel::UserId.clear();
  }
  void TearDown() override {
    LoginPanel::UserId.clear();
    EngineTest::TearDown();
  }

  void Choose(const std::string& alias) {
    GameObject* b = scene().FindPath("/Canvas/LanguageSelect/Buttons/" + alias);
    ASSERT_NE(b, nullptr) << alias;
    b->GetComponent<LanguageButton>()->OnClick();
    Run(1);
  }
  // A case panel, an end screen and the main menu on screen at once, as the
  // end of a chapter can leave them.
  void ShowTheScreensBeneath() {
    for (const char* path : {"/Canvas/QuizPanel", "/Canvas/EndOfChapter", "/Canvas/MainMenu"}) {
      GameObject* screen = scene().FindPath(path);
      ASSERT_NE(screen, nullptr) << path;
      screen->SetActive(true);
    }
    Run(0.5f);
  }
  // What the menu's survey control does.
  void OpenSurvey() {
    auto* survey = scene().FindPath("/GameManager")->GetComponent<SurveyManager>();
    ASSERT_NE(survey, nullptr);
    survey->OpenSurvey();
    Run(0.5f);
  }
  // The canvas's child (the screen) that `object` belongs to.
  static std::string ScreenOf(const GameObject* object) {
    const std::string path = object->Path();  // /Canvas/Screen/...
    const size_t from = std::string("/Canvas/").size();
    return path.substr(from, path.find('/', from) - from);
  }
  // The screen drawn last, leaving out the two that are meant to stay in front.
  std::string TopmostScreen() {
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    for (auto v = visuals.rbegin(); v != visuals.rend(); ++v) {
      const std::string screen = ScreenOf(v->object);
      if (screen != "ChangeLanguage" && screen != "Fade") return screen;
    }
    return "";
  }
  // Taps the middle of `path` as a learner would; returns the control the
  // pointer reached (null when nothing took it).
  GameObject* TapOn(const std::string& path) {
    GameObject* object = scene().FindPath(path);
    if (!object) return nullptr;
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    const Visual* v = FindVisual(visuals, object);
    if (!v) return nullptr;
    const Vec2 middle{v->rect.x + v->rect.w / 2, v->rect.y + v->rect.h / 2};
    GameObject* target = HitTest(visuals, middle).target;
    input.Down(scene(), middle);
    input.Up(scene(), middle);
    return target;
  }
  bool On(const char* path) { return test::IsOn(scene(), path); }

  PointerInput input;
};

TEST_F(ScreenStackingTest, TheLoginAskedForByTheSurveyIsInFrontAndTakesTheTaps) {
  for (const char* language : {"fr", "ar"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "ar") {
      Engine::Get().SetScene(std::make_unique<Scene>());
      ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
    }
    ASSERT_NO_FATAL_FAILURE(Choose(language));
    ASSERT_NO_FATAL_FAILURE(ShowTheScreensBeneath());
    ASSERT_NO_FATAL_FAILURE(OpenSurvey());
    ASSERT_TRUE(On("/Canvas/Login"));
    EXPECT_EQ(TopmostScreen(), "Login");
    // Its field takes the tap (and the typing), not the screens beneath.
    EXPECT_EQ(TapOn("/Canvas/Login/Card/Email"), scene().FindPath("/Canvas/Login/Card/Email"));
    // "Later" closes it; the screens beneath are still there.
    EXPECT_EQ(TapOn("/Canvas/Login/Card/Later"), scene().FindPath("/Canvas/Login/Card/Later"));
    Run(0.5f);
    EXPECT_FALSE(On("/Canvas/Login"));
    EXPECT_TRUE(On("/Canvas/MainMenu"));
  }
}

TEST_F(ScreenStackingTest, TheSurveyOpenedOverTheOtherScreensIsInFrontAndTakesTheTaps) {
  ASSERT_NO_FATAL_FAILURE(Choose("fr"));
  LoginPanel::UserId = "7";  // a login succeeded in this run
  ASSERT_NO_FATAL_FAILURE(ShowTheScreensBeneath());
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  ASSERT_TRUE(On("/Canvas/SurveyStart"));
  EXPECT_EQ(TopmostScreen(), "SurveyStart");
  EXPECT_EQ(TapOn("/Canvas/SurveyStart/Card/Begin"),
            scene().FindPath("/Canvas/SurveyStart/Card/Begin"));
  Run(1.5f);  // the survey's first page comes a second later
  EXPECT_FALSE(On("/Canvas/SurveyStart"));
  // The survey's first page follows, in front as well.
  const std::string first = TopmostScreen();
  EXPECT_TRUE(first == "SurveyQuestionnaire" || first == "SurveyRating" || first == "SurveyInput")
      << first;
  EXPECT_TRUE(On("/Canvas/EndOfChapter"));
}

TEST_F(ScreenStackingTest, TheLanguageControlAndTheFadeCoverStayInFrontOfTheSurvey) {
  ASSERT_NO_FATAL_FAILURE(Choose("fr"));
  LoginPanel::UserId = "7";
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  const std::vector<std::string> expected = {"SurveyStart", "ChangeLanguage", "Fade"};
  std::vector<std::string> order;
  for (auto& child : scene().FindPath("/Canvas")->children())
    for (const std::string& name : expected)
      if (child->name == name) order.push_back(name);
  EXPECT_EQ(order, expected);
  // The language control, when it shows, takes the tap at its place.
  GameObject* language = scene().FindPath("/Canvas/ChangeLanguage");
  language->SetActive(true);
  Run(0.5f);
  std::vector<Visual> visuals;
  CollectVisuals(scene(), visuals);
  const Visual* v = FindVisual(visuals, language);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(HitTest(visuals, {v->rect.x + v->rect.w / 2, v->rect.y + v->rect.h / 2}).target,
            language);
}

}  // namespace
}  // namespace cp::player
