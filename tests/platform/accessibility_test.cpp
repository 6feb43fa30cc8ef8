// The accessibility settings: kept across a restart, and calmer motion that
// makes fades and slides instant while timed steps keep their order.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/task.h"
#include "platform/preferences.h"
#include "platform/ui/accessibility.h"
#include "platform/ui/animator.h"
#include "platform/ui/view.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// A view that hides itself and goes on with its steps while it fades.
class HidesThenGoesOn : public Component {
 public:
  std::vector<std::string> steps;
  Task HideThenLog() {
    GetComponent<UIView>()->Hide();
    steps.push_back("hidden");
    co_await Wait(0.2f);
    steps.push_back("after 0.2 s");
  }
};

class AccessibilityTest : public test::EngineTest {
 protected:
  void TearDown() override {
    Accessibility() = AccessibilitySettings();
    EngineTest::TearDown();
  }
};

TEST_F(AccessibilityTest, TheSettingsSurviveARestart) {
  Accessibility().readAloud = false;
  Accessibility().readEveryCase = true;
  Accessibility().textSize = 150;
  Accessibility().reducedMotion = true;
  SaveAccessibility();
  // A new run: the store opened again, the settings at their defaults.
  SetPrefs(nullptr);
  Accessibility() = AccessibilitySettings();
  LoadAccessibility();
  EXPECT_FALSE(Accessibility().readAloud);
  EXPECT_TRUE(Accessibility().readEveryCase);
  EXPECT_EQ(Accessibility().textSize, 150);
  EXPECT_TRUE(Accessibility().reducedMotion);
}

TEST_F(AccessibilityTest, AStoredSizeThatIsNoneOfTheThreeIsReadAsTheDefault) {
  Prefs().SetInt("TextSize", 400);
  LoadAccessibility();
  EXPECT_EQ(Accessibility().textSize, 100);
}

TEST_F(AccessibilityTest, TheTextSizeStepsUpAndDownAndStopsAtTheEnds) {
  struct Case {
    int from, larger, smaller;
  };
  for (Case c : {Case{100, 125, 100}, Case{125, 150, 100}, Case{150, 150, 125}}) {
    AccessibilitySettings s;
    s.textSize = c.from;
    EXPECT_EQ(s.LargerTextSize(), c.larger) << c.from;
    EXPECT_EQ(s.SmallerTextSize(), c.smaller) << c.from;
  }
}

TEST_F(AccessibilityTest, CalmerMotionMakesAFadeInstant) {
  GameObject* o = scene().CreateObject("view");
  auto* view = o->AddComponent<UIView>();
  view->showDuration = view->hideDuration = 0.5f;
  scene().Start();
  Accessibility().reducedMotion = true;
  view->Hide();
  EXPECT_FLOAT_EQ(view->Alpha(), 0.0f);
  // Switched off when the fade would have ended, not before: what runs on it
  // meanwhile keeps its time.
  EXPECT_TRUE(o->activeSelf());
  Run(0.45f);
  EXPECT_TRUE(o->activeSelf());
  Run(0.1f);
  EXPECT_FALSE(o->activeSelf());
  view->Show();
  EXPECT_FLOAT_EQ(view->Alpha(), 1.0f);
  EXPECT_FALSE(view->IsAnimating());
  // A fade already under way when the setting comes ends in the next frame.
  Accessibility().reducedMotion = false;
  view->Hide();
  Run(0.1f);
  EXPECT_GT(view->Alpha(), 0.5f);
  Accessibility().reducedMotion = true;
  Frames(1);
  EXPECT_FALSE(o->activeSelf());
}

TEST_F(AccessibilityTest, WithCalmerMotionTheStepsOfAHidingViewStillRunInTheirTime) {
  GameObject* o = scene().CreateObject("view");
  o->AddComponent<UIView>()->hideDuration = 0.4f;
  auto* steps = o->AddComponent<HidesThenGoesOn>();
  scene().Start();
  Accessibility().reducedMotion = true;
  steps->StartCoroutine(steps->HideThenLog());
  EXPECT_EQ(steps->steps, (std::vector<std::string>{"hidden"}));
  Run(0.25f);
  EXPECT_EQ(steps->steps, (std::vector<std::string>{"hidden", "after 0.2 s"}));
}

TEST_F(AccessibilityTest, CalmerMotionMakesASlideInstantAndKeepsItsTimedStates) {
  auto* a = scene().CreateObject("menu")->AddComponent<Animator>();
  a->parameters = {{"Open", false}};
  AnimatorState closed{"Closed", "closed", 0, "", {{"Opening", "Open", true}}};
  closed.moves = true;
  AnimatorState opening{"Opening", "opening", 0.3f, "Opened", {}};
  opening.moves = true;
  opening.position = {520, 0};
  AnimatorState opened{"Opened", "opened", 0, "", {}};
  a->states = {closed, opening, opened};
  std::vector<std::string> left;
  a->AddStateExitListener([&](const std::string& s) { left.push_back(s); });
  scene().Start();
  Accessibility().reducedMotion = true;
  a->SetBool("Open", true);
  Frames(1);
  // At once where the slide ends...
  EXPECT_FLOAT_EQ(a->gameObject()->rect.anchoredPosition.x, 520);
  // ...while the state still lasts its length, and the next comes after it.
  EXPECT_EQ(a->CurrentState(), "Opening");
  Run(0.35f);
  EXPECT_EQ(a->CurrentState(), "Opened");
  EXPECT_EQ(left, (std::vector<std::string>{"Closed", "Opening"}));
}

}  // namespace
}  // namespace cp
