// The menus: the side menu's states, the older main menu's buttons, the
// home control, the control bar, and the main menu of the default scene.
#include <gtest/gtest.h>

#include "dialog/picture_panels.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/preferences.h"
#include "platform/ui/animator.h"
#include "screens/course_screens.h"
#include "screens/home_panel.h"
#include "screens/menus.h"

namespace cp {
namespace {

// These tests build small scenes by hand under one canvas. The base set-up runs first, and the
// canvas is then made in its scene, which owns it along with the other objects, so the raw
// pointers are never deleted here. Each test calls Start itself, once its objects are complete.
class MenusTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    canvas = scene().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  GameObject* canvas = nullptr;
};

// The side menu's controller: one state with a clip, three parameters.
Animator* SideMenuController(GameObject* o, const std::string& clip) {
  // The menu drives its animation through these three parameters, and the tests read them back by
  // the same names. An empty clip name gives a controller that shows no clip.
  auto* a = o->AddComponent<Animator>();
  for (const char* name : {"Default", "SlideRight", "SlideLeft"}) a->parameters.push_back({name});
  a->states.push_back({"Menu", clip, 0, "", {}});
  return a;
}

// StartSlide toggles a state kept in two places: the static IsOpened flag and the controller's
// parameters. Both have to agree after every slide.
TEST_F(MenusTest, ThreeSlidesOpenCloseAndOpenTheSideMenu) {
  GameObject* o = scene().CreateObject("SideMenu", canvas);
  Animator* a = SideMenuController(o, "menu");
  auto* menu = o->AddComponent<SlidingMainMenuPanel>();
  // The flag is static, so it can outlast a scene. Setting it to true beforehand shows that
  // starting the menu resets it to closed.
  SlidingMainMenuPanel::IsOpened = true;
  scene().Start();
  EXPECT_FALSE(SlidingMainMenuPanel::IsOpened);
  EXPECT_TRUE(a->GetBool("Default"));

  struct Expected {
    bool opened, right, left;
  };
  // The third slide is needed because it follows one to the left: SlideRight must be set again and
  // SlideLeft cleared, so the two directions are never on together.
  for (const Expected& e :
       {Expected{true, true, false}, Expected{false, false, true}, Expected{true, true, false}}) {
    menu->StartSlide();
    EXPECT_EQ(SlidingMainMenuPanel::IsOpened, e.opened);
    EXPECT_FALSE(a->GetBool("Default"));
    EXPECT_EQ(a->GetBool("SlideRight"), e.right);
    EXPECT_EQ(a->GetBool("SlideLeft"), e.left);
  }
}

TEST_F(MenusTest, TheSideMenuDoesNotSlideWhileItsControllerShowsNoClip) {
  GameObject* o = scene().CreateObject("SideMenu", canvas);
  Animator* a = SideMenuController(o, "");
  auto* menu = o->AddComponent<SlidingMainMenuPanel>();
  scene().Start();
  // The request is dropped as a whole: the flag stays closed and the parameters stay as Start left
  // them, so the menu cannot count as open without having moved.
  menu->SlideMenu();
  EXPECT_FALSE(SlidingMainMenuPanel::IsOpened);
  EXPECT_TRUE(a->GetBool("Default"));
  EXPECT_FALSE(a->GetBool("SlideRight"));
}

// The fixture builds the menu with all eight of its buttons but leaves it switched off. The menu
// picks its buttons when it is activated, so a test first sets the conditions and then switches it
// on.
class OldMenuTest : public MenusTest {
 protected:
  void Build() {
    GameObject* o = scene().CreateObject("OldMenu", canvas);
    // The object is switched off before the component is added; otherwise the menu could make its
    // choice while its button fields are still empty.
    o->SetActive(false);
    menu = o->AddComponent<MainMenuPanel_deprecated>();
    // Each name serves as the object's name, the map's key and the name of the menu's field, which
    // is looked up at run time. It must match a Ref<GameObject> field exactly, or the lookup and
    // the cast below are not valid.
    const char* names[] = {"newGameButtonV1",        "newGameButtonV2",    "simpleContinueButtonV1",
                           "simpleContinueButtonV2", "situationsButtonV1", "situationsButtonV2",
                           "loadGameButton",         "quitGameButton"};
    for (const char* name : names) {
      GameObject* b = scene().CreateObject(name, o);
      *static_cast<Ref<GameObject>*>(menu->type()->FindField(name)->access(menu)) = b;
      buttons[name] = b;
    }
    scene().Start();
  }
  // The map keeps its keys sorted, so the expected lists must be in alphabetical order, not in the
  // order of creation. The quit button is left out and checked separately.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (auto& [name, b] : buttons)
      if (b->activeSelf() && name != "quitGameButton") out.push_back(name);
    return out;
  }
  MainMenuPanel_deprecated* menu = nullptr;
  std::map<std::string, GameObject*> buttons;
};

TEST_F(OldMenuTest, WithoutASavedCaseOnlyTheNewGameAndSituationsButtonsShow) {
  Build();
  menu->gameObject()->SetActive(true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"newGameButtonV2", "situationsButtonV2"}));
  EXPECT_TRUE(buttons["quitGameButton"]->activeSelf());

  // Changing the first-click setting alone is not what the test relies on: the menu is switched
  // off and on again so that it chooses anew. The new-game button then gives way to the first
  // continue button.
  menu->gameObject()->SetActive(false);
  menu->SetIsFirstClick(true);
  menu->gameObject()->SetActive(true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"simpleContinueButtonV1", "situationsButtonV2"}));
}

TEST_F(OldMenuTest, WithASavedCaseTheContinueButtonFollowsTheFirstClick) {
  // The saved case is stored before the menu is built and shown. Its text is arbitrary, as the
  // choice of buttons needs no readable case.
  Prefs().SetString("CASE_SAVED", "anything");
  Build();
  // The load button is switched on by hand first, so finding it shown means that the menu leaves
  // it on, not that it turned it on.
  buttons["loadGameButton"]->SetActive(true);
  menu->SetIsFirstClick(true);
  menu->gameObject()->SetActive(true);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"loadGameButton", "newGameButtonV1",
                                               "simpleContinueButtonV2", "situationsButtonV1"}));
  // The two static flags exclude each other: continuing sets one and clears the other, and a new
  // game does the reverse.
  menu->ContinueGame();
  EXPECT_TRUE(MainMenuPanel_deprecated::continueGame);
  EXPECT_FALSE(MainMenuPanel_deprecated::newGame);
}

// A new game fades the screen out and, after the fade's speed taken as
// seconds, loads the next scene: the player's one scene, again.
TEST_F(OldMenuTest, ANewGameFadesOutThenLoadsTheSceneAgain) {
  auto* fade = canvas->AddComponent<Fade>();
  fade->fadeSpeed = 0.8f;
  std::vector<std::string> loaded;
  // The loader records the requested name and hands back an empty scene of that name, so the
  // reload can be observed without any scene files.
  Engine::Get().SetSceneLoader([&](const std::string& name) {
    loaded.push_back(name);
    return std::make_unique<Scene>(name);
  });
  Build();
  // The name is copied before the new game starts, because scene() may refer to the newly loaded
  // scene afterwards.
  const std::string name = scene().name();
  menu->gameObject()->SetActive(true);
  menu->NewGame();
  EXPECT_TRUE(MainMenuPanel_deprecated::newGame);
  EXPECT_FALSE(MainMenuPanel_deprecated::continueGame);
  EXPECT_EQ(fade->fadeDirection, 1);
  // With a fade speed of 0.8 the load is due after 0.8 s: nothing is loaded at 0.7 s, and exactly
  // one load has happened by 0.9 s.
  Run(0.7f);
  EXPECT_TRUE(loaded.empty());
  Run(0.2f);
  EXPECT_EQ(loaded, std::vector<std::string>{name});
  // The loader holds a reference to the local list, so it must be removed before the test returns;
  // a later load would otherwise write to a destroyed object.
  Engine::Get().SetSceneLoader(nullptr);
}

// The control finds the panels through the UIActivator's fields, which are filled before Start. It
// sits inside the title panel, so its own click switches its parent off. Home starts switched off,
// so its being active afterwards is the click's doing.
TEST_F(MenusTest, TheHomeControlSwitchesTheCasePanelsOffAndTheHomeScreenOn) {
  GameObject* manager = scene().CreateObject("GameManager");
  auto* registry = manager->AddComponent<UIActivator>();
  manager->AddComponent<GOManager>();
  GameObject* home = scene().CreateObject("Home", canvas);
  home->SetActive(false);
  registry->homePanel = home->AddComponent<HomePanel>();
  GameObject* title = scene().CreateObject("Title", canvas);
  registry->titlePanel = title->AddComponent<TitlePanel>();
  auto* control = scene().CreateObject("HomeControl", title)->AddComponent<HomeButton>();
  scene().Start();
  control->OnClick();
  EXPECT_FALSE(title->activeSelf());
  EXPECT_TRUE(home->activeSelf());
}

TEST_F(MenusTest, TheControlBarMakesAllItsButtonsTappableOrNot) {
  GameObject* bar = scene().CreateObject("Bar", canvas);
  auto* panel = bar->AddComponent<ButtonsPanel>();
  auto* back = scene().CreateObject("Back", bar)->AddComponent<Button>();
  GameObject* hidden = scene().CreateObject("Next", bar);
  hidden->SetActive(false);
  auto* next = hidden->AddComponent<Button>();
  scene().Start();
  // The inactive button counts too. If the bar gathered only active children, a button shown later
  // would keep its old tappable state.
  ASSERT_EQ(panel->buttons.size(), 2u);
  panel->SetInteractable(false);
  EXPECT_FALSE(back->interactable);
  EXPECT_FALSE(next->interactable);
  panel->SetInteractable(true);
  EXPECT_TRUE(next->interactable);
}

class MainMenuTest : public test::CourseScreensTest {};

// Rules, trophies and play are tried in turn, each from a newly opened menu. Choosing the rules
// closes the menu, and the close and back controls lead to the home screen, where the menu control
// can be tapped again.
TEST_F(MainMenuTest, TheMenuOpensTheRulesAndTheTrophiesAndPlayClosesIt) {
  Load({{"Alpha", {{"A1"}}}});
  StartCourse();
  Tap("/Canvas/Home/Menu");
  ASSERT_TRUE(On("/Canvas/MainMenu"));
  Tap("/Canvas/MainMenu/Rules");
  EXPECT_TRUE(On("/Canvas/Rules"));
  EXPECT_FALSE(On("/Canvas/MainMenu"));
  Tap("/Canvas/Rules/Close");
  EXPECT_FALSE(On("/Canvas/Rules"));
  Tap("/Canvas/Home/Menu");
  Tap("/Canvas/MainMenu/Trophies");
  EXPECT_TRUE(On("/Canvas/Trophies"));
  Tap("/Canvas/Trophies/Back");
  Tap("/Canvas/Home/Menu");
  Tap("/Canvas/MainMenu/Play");
  EXPECT_FALSE(On("/Canvas/MainMenu"));
  EXPECT_TRUE(On("/Canvas/Home"));
}

}  // namespace
}  // namespace cp

namespace cp {
namespace {

// The side menu control in the demo, on its dialog case.
class SideMenuControlTest : public test::CourseScreensTest {};

TEST_F(SideMenuControlTest, MovesTheTranslationPanelAndTheBackControlOnlyWhileTheyAreOnScreen) {
  // A fatal failure inside a helper ends only the helper. The wrapper ends the test as well, so it
  // does not go on with a scene that failed to load.
  ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
  Run(0.5f);
  // The control is added by the test and clicked through OnClick, so it needs no size or place on
  // the screen.
  auto* control = scene()
                      .CreateObject("SideMenuControl", Find("/Canvas"))
                      ->AddComponent<SlidingMainMenuButton>();
  Animator* back = Get<Animator>("/Canvas/DialogPanel/Back");
  Animator* translation = Get<Animator>("/Canvas/DialogPanel/Translation");

  // Not in a dialog (nor a course yet, so no side menu): nothing moves.
  control->OnClick();
  EXPECT_FALSE(back->GetBool("SlideRight"));
  EXPECT_FALSE(SlidingMainMenuPanel::IsOpened);

  StartCourse();
  Enter("Introduction", "Bienvenue");
  // Three cases come before the dialog in this subchapter. Each wait of 0.25 s lets the next panel
  // appear before its button is tapped.
  for (const char* panel : {"DessinPanel", "TitlePanel", "DessinPanelV2"}) {
    Tap(std::string("/Canvas/") + panel + "/Next");
    Run(0.25f);
  }
  ASSERT_TRUE(On("/Canvas/DialogPanel"));
  ASSERT_FALSE(On("/Canvas/DialogPanel/Translation"));
  // The scene's side menu opens; the back control moves out of its way.
  const bool translationMax = translation->GetBool("DefaultMax");
  // The hidden translation panel must be left alone, whichever state it is in, so its parameter is
  // compared with the value read before the click.
  control->OnClick();
  EXPECT_TRUE(SlidingMainMenuPanel::IsOpened);
  EXPECT_TRUE(back->GetBool("SlideRight"));
  EXPECT_EQ(translation->GetBool("DefaultMax"), translationMax);

  // Shown while the menu is open, the translation rests minimised; closing
  // the menu maximises it and brings the back control back.
  Tap("/Canvas/DialogPanel/Translate");
  ASSERT_TRUE(On("/Canvas/DialogPanel/Translation"));
  // This state is the starting point for the last click: maximising means something only if the
  // panel rests minimised while the menu is open.
  ASSERT_TRUE(translation->GetBool("DefaultMin"));
  control->OnClick();
  EXPECT_FALSE(SlidingMainMenuPanel::IsOpened);
  EXPECT_TRUE(translation->GetBool("Maximise"));
  EXPECT_TRUE(back->GetBool("SlideLeft"));
}

}  // namespace
}  // namespace cp
