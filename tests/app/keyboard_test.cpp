// The keyboard: focus order, activation through the tap dispatch, sliders,
// the caret, Escape bindings, and the round hit shape.
#include <gtest/gtest.h>

#include "keyboard_focus.h"
#include "platform/ui/elements.h"
#include "pointer_input.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

class KeyboardTest : public test::EngineTest {
 protected:
  GameObject* Box(const char* name, Rect r, GameObject* parent = nullptr) {
    return test::Box(scene(), name, r, parent);
  }
  Button* MakeButton(const char* name, Rect r, GameObject* parent = nullptr,
                     const char* label = nullptr) {
    GameObject* o = Box(name, r, parent);
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    b->AddListener([this, name] { clicks.push_back(name); });
    if (label) {
      GameObject* l = Box("Label", {0, 0, r.w, r.h}, o);
      l->AddComponent<Text>()->text = label;
    }
    return b;
  }
  std::vector<std::string> Order(bool rtl) {
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    std::vector<GameObject*> order;
    FocusOrder(visuals, rtl, order);
    std::vector<std::string> names;
    for (GameObject* o : order) names.push_back(o->name);
    return names;
  }
  std::string Focused() {
    input.Sync(scene());
    return input.focused() ? input.focused()->name : "";
  }
  // A grid of two rows: A B C on top, D E below (E a little lower than D).
  void Grid(const char* labelText = nullptr) {
    // As in a real scene: screens beneath the canvas root.
    GameObject* canvas = Box("Canvas", {0, 0, 1920, 1080});
    GameObject* screen = Box("Screen", {0, 0, 1920, 1080}, canvas);
    screen->AddComponent<Image>()->color = {1, 1, 1, 1};
    MakeButton("B", {700, 100, 300, 120}, screen, labelText);
    MakeButton("A", {100, 110, 300, 100}, screen, labelText);
    MakeButton("C", {1300, 90, 300, 140}, screen, labelText);
    MakeButton("E", {700, 520, 300, 120}, screen, labelText);
    MakeButton("D", {100, 500, 300, 120}, screen, labelText);
    scene().Start();
  }
  PointerInput input;
  std::vector<std::string> clicks;
};

TEST_F(KeyboardTest, FocusOrderReadsRowsTopToBottomInTheScreensDirection) {
  Grid();
  EXPECT_EQ(Order(false), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(Order(true), (std::vector<std::string>{"C", "B", "A", "E", "D"}));
}

TEST_F(KeyboardTest, AnArabicScreenIsWalkedRightToLeft) {
  Grid("العربية");
  EXPECT_EQ(Focused(), "C");  // the first control of the screen, reading right to left
  input.KeyPress(scene(), Key::Tab);  // shows the ring there
  EXPECT_EQ(Focused(), "C");
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "B");
  input.KeyPress(scene(), Key::Tab, /*shift=*/true);
  input.KeyPress(scene(), Key::Tab, /*shift=*/true);
  EXPECT_EQ(Focused(), "D");  // wraps around to the last
}

TEST_F(KeyboardTest, FocusSkipsHiddenCoveredAndNonInteractableControls) {
  Grid();
  scene().FindPath("/Canvas/Screen/B")->GetComponent<Button>()->interactable = false;
  scene().FindPath("/Canvas/Screen/D")->SetActive(false);
  // A picture in front of C: a tap at its centre lands on the cover.
  Box("Cover", {1250, 50, 400, 250})->AddComponent<Image>();
  EXPECT_EQ(Order(false), (std::vector<std::string>{"A", "E"}));
  EXPECT_EQ(Focused(), "A");
  input.KeyPress(scene(), Key::Tab);  // the ring
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "E");
  // The focused control hides: the focus moves to a control still shown.
  scene().FindPath("/Canvas/Screen/E")->SetActive(false);
  EXPECT_EQ(Focused(), "A");
}

TEST_F(KeyboardTest, ANewScreenTakesTheFocusOnItsFirstControl) {
  Grid();
  input.KeyPress(scene(), Key::Tab);
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "B");
  GameObject* panel = Box("Panel", {0, 0, 1920, 1080}, scene().FindPath("/Canvas"));
  panel->AddComponent<Image>();
  MakeButton("Second", {900, 700, 200, 100}, panel);
  MakeButton("First", {100, 700, 200, 100}, panel);
  panel->SetActive(false);
  EXPECT_EQ(Focused(), "B");
  panel->SetActive(true);
  EXPECT_EQ(Focused(), "First");
}

// A case panel: a back arrow first in reading order, the answers in a group
// marked as the main control, and a next arrow. The group's first answer is
// the authored one, even where it is drawn second (a screen read right to
// left draws A1 on the right).
TEST_F(KeyboardTest, ANewScreenFocusesItsMainControlAndAgainForItsNextCase) {
  GameObject* canvas = Box("Canvas", {0, 0, 1920, 1080});
  GameObject* panel = Box("Panel", {0, 0, 1920, 1080}, canvas);
  panel->AddComponent<Image>();
  MakeButton("Back", {100, 100, 130, 130}, panel);
  GameObject* answers = Box("Answers", {300, 400, 1400, 300}, panel);
  answers->AddComponent<MainControl>();
  MakeButton("A1", {1000, 400, 600, 120}, answers);
  MakeButton("A2", {300, 400, 600, 120}, answers);
  MakeButton("Next", {1700, 100, 130, 130}, panel);
  scene().Start();
  EXPECT_EQ(Focused(), "A1");
  input.KeyPress(scene(), Key::Tab);  // the ring on A1
  input.KeyPress(scene(), Key::Tab);  // A1 is drawn last: around to the top row
  EXPECT_EQ(Focused(), "Back");
  // The panel is switched off and on again between two frames, as the flow
  // controller shows the next case in the same panel: a new screen.
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_EQ(Focused(), "A1");
  // A marked control is itself the main one: a title card's next arrow.
  GameObject* title = Box("Title", {0, 0, 1920, 1080}, canvas);
  title->AddComponent<Image>();
  MakeButton("TitleBack", {100, 100, 130, 130}, title);
  MakeButton("TitleNext", {1700, 100, 130, 130}, title)->gameObject()->AddComponent<MainControl>();
  panel->SetActive(false);
  EXPECT_EQ(Focused(), "TitleNext");
}

TEST_F(KeyboardTest, TheFirstTabShowsTheRingWhereTheFocusIs) {
  Grid();
  EXPECT_EQ(Focused(), "A");
  EXPECT_EQ(input.focusRing(), nullptr);
  input.KeyPress(scene(), Key::Tab);
  ASSERT_NE(input.focusRing(), nullptr);
  EXPECT_EQ(input.focusRing()->name, "A");
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(input.focusRing()->name, "B");
  // The pointer takes over; the next first Tab shows the ring on what it pressed.
  input.Down(scene(), {850, 500 + 60});
  input.Up(scene(), {850, 500 + 60});
  EXPECT_EQ(input.focusRing(), nullptr);
  EXPECT_EQ(Focused(), "E");
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(input.focusRing()->name, "E");
}

// Only a control in a corner is left (the language control, while the next
// screen is on its way): it does not take the focus, so a quick Return
// clicks nothing.
TEST_F(KeyboardTest, AControlOnItsOwnInACornerNeverTakesTheFocusByItself) {
  GameObject* canvas = Box("Canvas", {0, 0, 1920, 1080});
  GameObject* screen = Box("Languages", {0, 0, 1920, 1080}, canvas);
  screen->AddComponent<Image>();
  MakeButton("fr", {700, 500, 400, 120}, screen);
  GameObject* corner = Box("ChangeLanguage", {1500, 30, 380, 80}, canvas);
  corner->AddComponent<Image>();
  corner->AddComponent<Button>()->AddListener([this] { clicks.push_back("ChangeLanguage"); });
  corner->SetActive(false);
  scene().Start();
  EXPECT_EQ(Focused(), "fr");
  screen->SetActive(false);
  corner->SetActive(true);
  EXPECT_EQ(Focused(), "");
  input.KeyPress(scene(), Key::Enter);
  EXPECT_TRUE(clicks.empty());
  // Tab reaches it all the same.
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "ChangeLanguage");
}

TEST_F(KeyboardTest, AnOverlayKeepsTabInsideAndEscapeClosesItBackToItsOpener) {
  Grid();
  GameObject* screen = scene().FindPath("/Canvas/Screen");
  // An explanation card over part of the screen, with its close control.
  GameObject* card = Box("Card", {500, 300, 900, 500}, screen);
  card->AddComponent<Image>();
  Button* close = MakeButton("Close", {800, 650, 300, 100}, card);
  MakeButton("More", {800, 350, 300, 100}, card);
  close->AddListener([card] { card->SetActive(false); });
  card->AddComponent<Overlay>()->close = close;
  card->SetActive(false);
  input.KeyPress(scene(), Key::Tab);
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "B");  // the control that opens the card
  card->SetActive(true);
  EXPECT_EQ(Focused(), "More");
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "Close");
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "More");  // around the card, not out to C or D
  input.KeyPress(scene(), Key::Escape);
  EXPECT_FALSE(card->activeSelf());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Close"}));
  EXPECT_EQ(Focused(), "B");
  // Without a close control, Escape switches the overlay off.
  card->GetComponent<Overlay>()->close = nullptr;
  card->SetActive(true);
  input.KeyPress(scene(), Key::Escape);
  EXPECT_FALSE(card->activeSelf());
  EXPECT_EQ(Focused(), "B");
}

// A side menu slid out of view, only its tab showing on the canvas, keeps
// nothing: Tab walks the screen and the tab alike.
TEST_F(KeyboardTest, AnOverlaySlidOffTheCanvasKeepsNothing) {
  Grid();
  GameObject* canvas = scene().FindPath("/Canvas");
  GameObject* menu = Box("SideMenu", {-520, 0, 520, 1080}, canvas);
  menu->AddComponent<Image>();
  menu->AddComponent<Overlay>();
  MakeButton("Entry", {120, 300, 300, 100}, menu);  // rectangles within the menu
  MakeButton("Tab", {520, 450, 80, 170}, menu);  // sticks out at its edge
  EXPECT_EQ(Order(false), (std::vector<std::string>{"A", "B", "C", "Tab", "D", "E"}));
  input.Sync(scene());
  EXPECT_EQ(FrontOverlay(input.visuals()), nullptr);
  input.KeyPress(scene(), Key::Tab);
  input.KeyPress(scene(), Key::Tab);
  EXPECT_EQ(Focused(), "B");
  input.KeyPress(scene(), Key::Escape);  // no overlay to close
  EXPECT_TRUE(menu->activeSelf());
}

TEST_F(KeyboardTest, EnterAndSpaceClickTheFocusedControlOnceThroughTheTapDispatch) {
  Grid();
  input.KeyPress(scene(), Key::Tab);  // the ring on A
  input.KeyPress(scene(), Key::Tab);  // B
  input.KeyDown(scene(), Key::Enter);
  EXPECT_TRUE(clicks.empty());  // pressed, clicked on release
  EXPECT_EQ(scene().FindPath("/Canvas/Screen/B")->GetComponent<Button>()->State(),
            SelectionState::Pressed);
  input.KeyDown(scene(), Key::Enter);  // a repeat while held presses nothing more
  input.KeyUp(scene(), Key::Enter);
  EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));
  input.KeyPress(scene(), Key::Space);
  EXPECT_EQ(clicks, (std::vector<std::string>{"B", "B"}));
}

TEST_F(KeyboardTest, ArrowsMoveAFocusedSliderAndReleaseIt) {
  GameObject* o = Box("Slider", {100, 100, 600, 60});
  auto* slider = o->AddComponent<Slider>();
  slider->minValue = 0;
  slider->maxValue = 5;
  slider->wholeNumbers = true;
  int releases = 0;
  slider->AddReleaseListener([&] { ++releases; });
  scene().Start();
  EXPECT_EQ(Focused(), "Slider");
  input.KeyPress(scene(), Key::Right);
  input.KeyPress(scene(), Key::Right);
  input.KeyPress(scene(), Key::Left);
  EXPECT_EQ(slider->value, 1);
  EXPECT_EQ(releases, 3);
  input.KeyPress(scene(), Key::End);
  EXPECT_EQ(slider->value, 5);
}

TEST_F(KeyboardTest, TabIntoAFieldTypesThereAndTheArrowsMoveTheCaret) {
  GameObject* o = Box("Field", {100, 100, 600, 80});
  o->AddComponent<Image>();
  auto* field = o->AddComponent<InputField>();
  MakeButton("Ok", {100, 300, 200, 80});
  scene().Start();
  // The field is first: it is focused, but typing starts with Tab or a tap.
  input.KeyPress(scene(), Key::Tab);  // the ring on the field
  input.KeyPress(scene(), Key::Tab);  // Ok
  input.KeyPress(scene(), Key::Tab);  // back to the field, which starts its edit
  ASSERT_TRUE(field->IsFocused());
  input.TextInput(scene(), "été");
  input.KeyPress(scene(), Key::Left);
  input.KeyPress(scene(), Key::Left);
  input.TextInput(scene(), "x");
  EXPECT_EQ(field->text, "éxté");
  input.KeyPress(scene(), Key::Backspace);
  input.KeyPress(scene(), Key::Home);
  input.TextInput(scene(), "<");
  input.KeyPress(scene(), Key::End);
  input.TextInput(scene(), ">");
  EXPECT_EQ(field->text, "<été>");
  input.KeyPress(scene(), Key::Enter);  // ends the edit, clicks nothing
  EXPECT_FALSE(field->IsFocused());
  EXPECT_TRUE(clicks.empty());
}

TEST_F(KeyboardTest, EscapeRunsTheFrontMostBindingOnScreen) {
  // Each binding switches off a marker object, as a scene file binds it.
  GameObject* backMark = Box("BackMark", {0, 0, 10, 10});
  GameObject* frontMark = Box("FrontMark", {0, 0, 10, 10});
  GameObject* a = Box("Back", {0, 0, 1920, 1080});
  a->AddComponent<KeyBinding>()->onPress.calls.push_back({{}, backMark, "SetActive", false});
  GameObject* b = Box("Front", {0, 0, 1920, 1080});
  b->AddComponent<KeyBinding>()->onPress.calls.push_back({{}, frontMark, "SetActive", false});
  scene().Start();
  input.KeyPress(scene(), Key::Escape);
  EXPECT_FALSE(frontMark->activeSelf());
  EXPECT_TRUE(backMark->activeSelf());
  b->SetActive(false);
  input.KeyPress(scene(), Key::Escape);
  EXPECT_FALSE(backMark->activeSelf());
}

TEST_F(KeyboardTest, ARoundControlIsHitOnlyInsideItsShape) {
  MakeButton("Round", {100, 100, 200, 200});
  scene().FindPath("/Round")->GetComponent<Image>()->hitShape = HitShape::Ellipse;
  scene().Start();
  std::vector<Visual> visuals;
  CollectVisuals(scene(), visuals);
  GameObject* round = scene().FindPath("/Round");
  EXPECT_EQ(HitTest(visuals, {200, 200}).target, round);
  EXPECT_EQ(HitTest(visuals, {200, 105}).target, round);
  // 10 px outside the circle, inside the rectangle's corner.
  EXPECT_EQ(HitTest(visuals, {115, 115}).target, nullptr);
}

}  // namespace
}  // namespace cp::player
