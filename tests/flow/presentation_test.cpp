// Background switching, animation parameters and the return to idle.
#include <gtest/gtest.h>

#include "flow/presentation.h"
#include "flow_scene.h"
#include "platform/ui/animator.h"

namespace cp::test {
namespace {

// Checks how animation calls move an Animator through its states, and which picture a panel's
// background shows when the panel is switched on. Character() builds the animator and the
// component that drives it, and keeps the animator in the fixture so that TrueParameters() can
// read the flags back. The animation tests call Character() first, adjust states if needed, then
// start the scene and play. The background test uses panels of the shared course scene instead and
// compares picture paths.
class PresentationTest : public CourseTest {
 protected:
  // A character with parameters win, lose, idle and states idle -> win/lose -> idle.
  AnimationComponent* Character() {
    GameObject* o = scene().CreateObject("Expert", canvas);
    animator = o->AddComponent<Animator>();
    animator->parameters = {{"win", false}, {"lose", false}, {"idle", true}};
    // A transition names its target state, a parameter and the value that parameter must have.
    // With "win" true, idle moves to win. The third field is the clip's length: 1 for win and
    // lose.
    animator->states = {
        {"idle", "idle.clip", 0, "", {{"win", "win", true}, {"lose", "lose", true}}},
        {"win", "win.clip", 1, "", {{"idle", "idle", true}}},
        {"lose", "lose.clip", 1, "", {{"idle", "idle", true}}},
    };
    auto* character = o->AddComponent<AnimationComponent>();
    // These names must match the animator's parameters above.
    character->winParameter = "win";
    character->loseParameter = "lose";
    character->idleParameter = "idle";
    return character;
  }
  // Names come out in the animator's own parameter order, so a test can compare the whole list.
  // Character() must have run before.
  std::vector<std::string> TrueParameters() const {
    std::vector<std::string> out;
    for (auto& p : animator->Parameters())
      if (p.value) out.push_back(p.name);
    return out;
  }
  Animator* animator = nullptr;
};

TEST_F(PresentationTest, PlayAnimationLeavesOnlyOneParameterTrue) {
  AnimationComponent* character = Character();
  scene().Start();
  character->PlayAnimation("win");
  EXPECT_EQ(TrueParameters(), (std::vector<std::string>{"win"}));
  EXPECT_EQ(animator->CurrentState(), "win");
  character->PlayAnimation("idle");
  EXPECT_EQ(TrueParameters(), (std::vector<std::string>{"idle"}));
  // Passing false still clears the others: "idle" was true before this call, and afterwards no
  // parameter is.
  character->PlayAnimation("lose", false);
  EXPECT_TRUE(TrueParameters().empty());
  character->ResetAnimations();
  EXPECT_TRUE(TrueParameters().empty());
}

TEST_F(PresentationTest, GoToIdlePlaysIdleWhenTheCharacterLeavesAStateThatCarriesIt) {
  AnimationComponent* character = Character();
  // The win state moves on by itself after its clip, to "cheer", which only
  // leaves for idle when the idle parameter is set.
  animator->states[1].next = "cheer";
  animator->states.push_back({"cheer", "cheer.clip", 0, "", {{"idle", "idle", true}}});
  animator->parameters.push_back({"cheer", false});
  // Only "win" is listed, so leaving "lose" further down must not trigger the behaviour.
  character->gameObject()->AddComponent<GoToIdle>()->states = {"win"};
  scene().Start();
  character->PlayAnimation("win");
  ASSERT_EQ(animator->CurrentState(), "win");
  // The clip lasts 1, so 1.05 passes its end. Win moves to cheer, leaving win sets idle, and idle
  // takes cheer on to the idle state.
  Run(1.05f);  // the clip ends: leaving "win" sends the character back to idle
  EXPECT_EQ(TrueParameters(), (std::vector<std::string>{"idle"}));
  EXPECT_EQ(animator->CurrentState(), "idle");

  // Leaving a state without the behaviour changes nothing.
  character->PlayAnimation("lose");
  character->PlayAnimation("idle");
  EXPECT_EQ(TrueParameters(), (std::vector<std::string>{"idle"}));
  EXPECT_EQ(animator->CurrentState(), "idle");
}

TEST_F(PresentationTest, APlayWithoutAnimationControllerIsLogged) {
  auto* lonely = scene().CreateObject("Lonely")->AddComponent<AnimationComponent>();
  scene().Start();
  lonely->PlayAnimation("win");
  EXPECT_TRUE(log.ContainsPrefix("PlayAnimation: no animation controller"));
}

TEST_F(PresentationTest, ATitlePanelShowsItsDefaultBackgroundEachTimeButAQuizPanelKeepsTheCaseOne) {
  // Gives a panel a background image of its own and "panel.svg" as the default, so a case picture
  // can be told from it.
  auto add = [&](Component* panel) {
    auto* change = panel->gameObject()->AddComponent<ChangeBackground>();
    change->backgroundComponent =
        scene().CreateObject("Background", panel->gameObject())->AddComponent<Image>();
    change->defaultBackgroundImage = {"panel.svg"};
    return change;
  };
  ChangeBackground* title = add(registry->titlePanel.get());
  ChangeBackground* quiz = add(registry->quizPanel.get());
  scene().Start();
  for (ChangeBackground* c : {title, quiz}) {
    c->SetFirstBackground();
    // The case picture is set while the panel is still off. Switching it on then decides: the
    // title goes back to its default, the quiz keeps the case's.
    c->SetBackgroundImage({"case.svg"});
    c->gameObject()->SetActive(true);
  }
  EXPECT_EQ(title->backgroundComponent->picture.path, "panel.svg");
  EXPECT_EQ(quiz->backgroundComponent->picture.path, "case.svg");

  // A second round shows that the choice is made at each switching on, not just the first.
  for (ChangeBackground* c : {title, quiz}) {
    c->gameObject()->SetActive(false);
    c->SetBackgroundImage({"another.svg"});
    c->gameObject()->SetActive(true);
  }
  EXPECT_EQ(title->backgroundComponent->picture.path, "panel.svg");
  EXPECT_EQ(quiz->backgroundComponent->picture.path, "another.svg");

  quiz->SetDefaultBackground();
  EXPECT_EQ(quiz->backgroundComponent->picture.path, "panel.svg");
  EXPECT_EQ(quiz->GetBackgroundImage().path, "panel.svg");
}

}  // namespace
}  // namespace cp::test
