// UI element state: sliders, input fields, buttons, views and the animation controller.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Drives UI components through their public calls and checks the state they leave, without drawing
// anything. Each test puts components on a fresh object, sets their fields, starts the scene and
// then acts. Fades, timed states and slides advance only as the fixture runs the engine's frames,
// while clicks, typing and slider changes are checked straight after the call.
class UiElementsTest : public test::EngineTest {
 protected:
  GameObject* Make(const char* name) { return scene().CreateObject(name); }
};

TEST_F(UiElementsTest, SliderClampsRoundsAndNotifiesRelease) {
  auto* s = Make("slider")->AddComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 100;
  s->wholeNumbers = true;
  scene().Start();
  int changes = 0, releases = 0;
  s->AddValueListener([&](float) { ++changes; });
  s->AddReleaseListener([&] { ++releases; });
  struct Case {
    float in, out;
  } cases[] = {{42.4f, 42}, {42.6f, 43}, {-5, 0}, {250, 100}};
  // Each result differs from the one before, so four calls give four notifications; 250 is clamped
  // to 100, which makes the later SetValue(100) a repeat.
  for (auto c : cases) {
    s->SetValue(c.in);
    EXPECT_EQ(s->value, c.out) << c.in;
  }
  EXPECT_EQ(changes, 4);
  s->SetValue(100);  // unchanged: no notification
  EXPECT_EQ(changes, 4);
  s->Release();
  EXPECT_EQ(releases, 1);
}

TEST_F(UiElementsTest, InputFieldTypesOnlyWhileFocusedAndErasesWholeCodePoints) {
  GameObject* o = Make("field");
  auto* field = o->AddComponent<InputField>();
  auto* shown = scene().CreateObject("Text", o)->AddComponent<Text>();
  auto* hint = scene().CreateObject("Placeholder", o)->AddComponent<Text>();
  field->textComponent = shown;
  field->placeholder = hint;
  scene().Start();
  // Not focused yet, so the text is dropped rather than kept for later.
  field->InsertText("x");
  EXPECT_EQ(field->text, "");
  field->Focus();
  field->InsertText("Salut é ");
  field->InsertText("سلام");
  EXPECT_EQ(shown->text, "Salut é سلام");
  // The hint is hidden by switching off its whole object, so its Text component keeps its content.
  EXPECT_FALSE(hint->gameObject()->activeSelf());
  field->Backspace();  // removes one Arabic letter (two bytes)
  EXPECT_EQ(field->text, "Salut é سلا");
  // Eleven code points remain, so the last nine calls hit an empty field and must leave it empty.
  for (int i = 0; i < 20; ++i) field->Backspace();
  EXPECT_EQ(field->text, "");
  EXPECT_TRUE(hint->gameObject()->activeSelf());
}

TEST_F(UiElementsTest, ButtonClickRespectsTappableFlag) {
  auto* b = Make("button")->AddComponent<Button>();
  scene().Start();
  int clicks = 0;
  b->AddListener([&] { ++clicks; });
  b->Click();
  b->interactable = false;
  b->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiElementsTest, ViewHidesOverItsDurationThenSwitchesOff) {
  GameObject* o = Make("view");
  auto* view = o->AddComponent<UIView>();
  view->hideDuration = 0.5f;
  scene().Start();
  view->Hide();
  Run(0.25f);
  // Half of the 0.5 s has passed, so about half the opacity is left; the tolerance absorbs the
  // rounding to whole frames.
  EXPECT_NEAR(view->Alpha(), 0.5f, 0.05f);
  EXPECT_TRUE(o->activeSelf());
  // Brings the total to 0.55 s, just past the duration, when the object itself goes inactive.
  Run(0.3f);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_FALSE(view->IsVisible());
  view->Show();
  // Showing switches the object on at once, before the fade has run.
  EXPECT_TRUE(o->activeSelf());
  Run(0.4f);
  EXPECT_FLOAT_EQ(view->Alpha(), 1.0f);
}

TEST_F(UiElementsTest, AnimatorKeepsParameterOrderAndReportsLeftStates) {
  auto* a = Make("expert")->AddComponent<Animator>();
  a->parameters = {{"Win", false}, {"Lose", false}, {"Idle", false}};
  // A transition lists its target state, then the parameter and the value that triggers it. Idle
  // has length 0 and stays until Win is true; Win lasts 1 s and then goes to Idle by itself.
  a->states = {{"Idle", "idle", 0, "", {{"Win", "Win", true}}}, {"Win", "win", 1.0f, "Idle", {}}};
  std::vector<std::string> left;
  a->AddStateExitListener([&](const std::string& s) { left.push_back(s); });
  scene().Start();
  EXPECT_EQ(a->CurrentClip(), "idle");
  a->SetBool("Win", true);
  EXPECT_EQ(a->CurrentClip(), "win");
  // Win has no transition on this parameter, so clearing it does not cut the state short. Left
  // true, it would send Idle straight back to Win.
  a->SetBool("Win", false);
  Run(1.1f);
  EXPECT_EQ(a->CurrentState(), "Idle");
  // Listeners get the name of the state being left, not the one entered.
  EXPECT_EQ(left, (std::vector<std::string>{"Idle", "Win"}));
  a->Play("Missing");
  EXPECT_TRUE(log.ContainsPrefix("Animator.Play: state 'Missing'"));
}

// A state that moves slides its object from where it was to its position,
// over its length; the player does not rest meanwhile.
TEST_F(UiElementsTest, AnimatorStatesThatMoveSlideTheirObject) {
  GameObject* menu = Make("menu");
  auto* a = menu->AddComponent<Animator>();
  a->parameters = {{"Open", false}};
  AnimatorState closed{"Closed", "closed", 0, "", {{"Open", "Open", true}}};
  closed.moves = true;
  closed.position = {-100, 0};
  AnimatorState open{"Open", "open", 0.5f, "", {{"Closed", "Open", false}}};
  open.moves = true;
  open.position = {400, 20};
  a->states = {closed, open};
  scene().Start();
  // The entry state is where the object rests.
  EXPECT_EQ(menu->rect.anchoredPosition, (Vec2{-100, 0}));
  // Infinity means that no change is due by time alone, so a player may rest until something else
  // happens.
  EXPECT_TRUE(std::isinf(a->NextTransitionAt()));

  a->SetBool("Open", true);
  Run(0.25f);
  const Vec2 halfway = menu->rect.anchoredPosition;
  // The straight-line middle between -100 and 400 is 150.
  EXPECT_GT(halfway.x, 150);  // eased out: past the middle at half time
  EXPECT_LT(halfway.x, 400);
  // A time that is not in the future tells the player to keep drawing frames while the slide is
  // under way.
  EXPECT_LE(a->NextTransitionAt(), Engine::Get().clock().Time());
  Run(0.3f);
  EXPECT_EQ(menu->rect.anchoredPosition, (Vec2{400, 20}));
  EXPECT_TRUE(std::isinf(a->NextTransitionAt()));

  // Closing at once (length 0) from where it is.
  a->SetBool("Open", false);
  // No frame runs in between: a zero-length slide lands within SetBool itself.
  EXPECT_EQ(menu->rect.anchoredPosition, (Vec2{-100, 0}));
}

}  // namespace
}  // namespace cp
