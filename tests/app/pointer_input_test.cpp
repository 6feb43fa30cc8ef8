// Hit-testing and the pointer/keyboard events it delivers.
#include <gtest/gtest.h>

#include "platform/ui/elements.h"
#include "pointer_input.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

// Counts the pointer notifications its object receives.
class Counter : public Component, public PointerHandler {
 public:
  void OnPointerEnter() override { ++enters; }
  void OnPointerExit() override { ++exits; }
  void OnPointerDown() override { ++downs; }
  void OnPointerUp() override { ++ups; }
  void OnPointerClick() override { ++clicks; }
  int enters = 0, exits = 0, downs = 0, ups = 0, clicks = 0;
};

// Each test gets a fresh fixture, so no press, hover or focus in `input` carries over from another
// test. The tests build their boxes first, call Start, and only then send pointer or key events.
class PointerTest : public test::EngineTest {
 protected:
  // An object with its rectangle given by its top-left corner and size.
  GameObject* Box(const char* name, Rect r, GameObject* parent = nullptr) {
    // With a parent, the corner counts from the parent's own corner, so {0, 0} places a child at
    // the top left of its parent.
    return test::Box(scene(), name, r, parent);
  }
  // A button with a picture that counts its clicks.
  Button* MakeButton(const char* name, Rect r, int* clicks, GameObject* parent = nullptr) {
    GameObject* o = Box(name, r, parent);
    // The picture makes the box a pointer target in its own right: a button with one still takes
    // the hit while it is not interactable, and one without is passed over.
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    // The lambda copies the pointer, not the count, so the caller's int must exist for as long as
    // the button can be clicked.
    b->AddListener([clicks] { ++*clicks; });
    return b;
  }
  void Tap(Vec2 p) {
    // Press and release share one point with no move between them, so a tap can't turn into a
    // drag.
    input.Down(scene(), p);
    input.Up(scene(), p);
  }
  PointerInput input;
};

TEST_F(PointerTest, FrontMostControlWins) {
  int back = 0, front = 0, child = 0;
  Button* b = MakeButton("Back", {0, 0, 400, 400}, &back);
  MakeButton("Front", {100, 100, 200, 200}, &front);             // a later sibling: in front
  MakeButton("Child", {0, 0, 50, 50}, &child, b->gameObject());  // a child: in front of its parent
  scene().Start();
  // (150, 150) lies in Back and Front, (10, 10) in Back and Child, and (350, 350) in Back alone.
  // If a click also went through to the control behind, Back would count 3 instead of 1.
  Tap({150, 150});
  Tap({10, 10});
  Tap({350, 350});
  EXPECT_EQ(front, 1);
  EXPECT_EQ(child, 1);
  EXPECT_EQ(back, 1);
}

TEST_F(PointerTest, InactiveAndNonTappableObjectsAreSkipped) {
  int back = 0, hidden = 0;
  MakeButton("Back", {0, 0, 400, 400}, &back);
  Button* h = MakeButton("Hidden", {0, 0, 400, 400}, &hidden);
  GameObject* label = Box("Label", {0, 0, 400, 400});  // a text only: not a target
  label->AddComponent<Text>()->text = "Hello";
  GameObject* bare = Box("BareButton", {0, 0, 400, 400});  // no picture, not interactable
  bare->AddComponent<Button>()->interactable = false;
  scene().Start();
  // All four boxes cover the same square and Back is the rearmost, so the tap reaches it only if
  // each of the other three is skipped.
  h->gameObject()->SetActive(false);
  Tap({200, 200});
  EXPECT_EQ(back, 1);
  EXPECT_EQ(hidden, 0);
  Hit hit;
  std::vector<Visual> visuals;
  CollectVisuals(scene(), visuals);
  hit = HitTest(visuals, {200, 200});
  EXPECT_EQ(hit.target, scene().FindPath("/Back"));
  EXPECT_EQ(HitTest(visuals, {500, 500}).target, nullptr);
}

TEST_F(PointerTest, ADisabledButtonWithAPictureBlocksWhatIsBehind) {
  int back = 0, front = 0;
  MakeButton("Back", {0, 0, 400, 400}, &back);
  Button* f = MakeButton("Front", {0, 0, 400, 400}, &front);
  f->interactable = false;
  scene().Start();
  Tap({200, 200});
  EXPECT_EQ(back, 0);
  EXPECT_EQ(front, 0);
  f->interactable = true;
  Tap({200, 200});
  EXPECT_EQ(front, 1);
}

TEST_F(PointerTest, ReleaseOutsideThePressedControlCancelsTheClick) {
  int a = 0, b = 0;
  MakeButton("A", {0, 0, 100, 100}, &a);
  MakeButton("B", {200, 0, 100, 100}, &b);
  scene().Start();
  input.Down(scene(), {50, 50});
  // x = 150 falls in the gap between A (0..100) and B (200..300).
  input.Move(scene(), {150, 50});
  input.Up(scene(), {150, 50});  // nowhere
  input.Down(scene(), {50, 50});
  input.Up(scene(), {250, 50});  // on another button
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  input.Down(scene(), {50, 50});
  input.Move(scene(), {150, 50});
  // Leaving A while pressed does not cancel the click for good: the position of the release
  // decides, even with no Move back inside.
  input.Up(scene(), {60, 60});  // back inside before the release
  EXPECT_EQ(a, 1);
}

TEST_F(PointerTest, ACoveringPictureBlocksAndALabelPassesToItsButton) {
  int clicks = 0;
  Button* b = MakeButton("Button", {0, 0, 200, 100}, &clicks);
  GameObject* label = Box("Label", {0, 0, 200, 100}, b->gameObject());
  // As a raycast target the label can take the hit itself. It has no handler, so the click goes up
  // to its parent button. Cover is not inside the button, so a hit on it goes no further.
  label->AddComponent<Text>()->raycastTarget = true;
  GameObject* cover = Box("Cover", {0, 0, 100, 100});
  auto* coverImage = cover->AddComponent<Image>();
  scene().Start();
  Tap({50, 50});
  EXPECT_EQ(clicks, 0);  // under the cover
  Tap({150, 50});
  EXPECT_EQ(clicks, 1);  // on the label: the button's click
  coverImage->raycastTarget = false;
  Tap({50, 50});
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, DownUpAndClickReachEveryHandlerOfTheObjectInOrder) {
  GameObject* o = Box("Star", {0, 0, 100, 100});
  // There is no picture here: a component that handles pointer events is enough to make the box a
  // target.
  auto* counter = o->AddComponent<Counter>();
  scene().Start();
  input.Move(scene(), {50, 50});
  EXPECT_EQ(counter->enters, 1);
  input.Move(scene(), {60, 50});
  EXPECT_EQ(counter->enters, 1);  // still inside: no second enter
  Tap({50, 50});
  EXPECT_EQ(counter->downs, 1);
  EXPECT_EQ(counter->ups, 1);
  EXPECT_EQ(counter->clicks, 1);
  input.Move(scene(), {500, 500});
  EXPECT_EQ(counter->exits, 1);
}

TEST_F(PointerTest, PointerEventsCallTheirSceneBindingsOnEnterAndExit) {
  GameObject* star = Box("Star", {0, 0, 100, 100});
  auto* events = star->AddComponent<PointerEvents>();
  GameObject* glow = Box("Glow", {0, 0, 10, 10});
  events->onPointerEnter.calls.push_back({nullptr, glow, "SetActive", true});
  events->onPointerExit.calls.push_back({nullptr, glow, "SetActive", false});
  scene().Start();
  // Switched off by hand first, so that finding it active after the move proves the enter binding
  // ran.
  glow->SetActive(false);
  input.Move(scene(), {50, 50});
  EXPECT_TRUE(glow->activeSelf());
  input.Move(scene(), {150, 50});
  EXPECT_FALSE(glow->activeSelf());
}

TEST_F(PointerTest, SliderFollowsTheDragAndNotifiesTheReleaseOnce) {
  GameObject* o = Box("Slider", {100, 0, 400, 40});
  auto* slider = o->AddComponent<Slider>();
  // The track spans x = 100..500, so x = 200 gives (200 - 100) / 400 * 100 = 25 and x = 400 gives
  // 75.
  slider->maxValue = 100;
  std::vector<float> values;
  int releases = 0;
  slider->AddValueListener([&](float v) { values.push_back(v); });
  slider->AddReleaseListener([&] { ++releases; });
  scene().Start();
  input.Down(scene(), {200, 20});  // a quarter of the way
  EXPECT_FLOAT_EQ(slider->value, 25);
  input.Move(scene(), {400, 20});
  EXPECT_FLOAT_EQ(slider->value, 75);
  // The pointer is now far outside the slider, which still follows it because the press began
  // there.
  input.Move(scene(), {900, 20});  // past the end: clamped
  EXPECT_EQ(releases, 0);
  input.Up(scene(), {900, 20});
  EXPECT_FLOAT_EQ(slider->value, 100);
  EXPECT_EQ(releases, 1);
  // The release at the same x = 900 adds no fourth entry: listeners hear of 100 once.
  EXPECT_EQ(values, (std::vector<float>{25, 75, 100}));
}

TEST_F(PointerTest, TappedFieldTakesTypingUntilATapElsewhere) {
  GameObject* o = Box("Field", {0, 0, 400, 80});
  o->AddComponent<Image>();
  auto* field = o->AddComponent<InputField>();
  GameObject* textObject = Box("Text", {0, 0, 400, 80}, o);
  auto* shown = textObject->AddComponent<Text>();
  field->textComponent = shown;
  GameObject* marker = Box("Ended", {0, 0, 1, 1});
  // The marker starts active and is switched off by the end of editing, which makes the event
  // visible to the test.
  field->onEndEdit.calls.push_back({nullptr, marker, "SetActive", false});
  scene().Start();
  input.TextInput(scene(), "ignored");  // nothing focused yet
  EXPECT_EQ(field->text, "");
  Tap({100, 40});
  ASSERT_TRUE(field->IsFocused());
  input.TextInput(scene(), "Salut ");
  input.TextInput(scene(), "مرحبا");
  EXPECT_EQ(field->text, "Salut مرحبا");
  input.KeyPress(scene(), Key::Backspace);  // one code point, not one byte
  // Checked on the Text rather than the field, to show that edits are carried over to the
  // component that displays them.
  EXPECT_EQ(shown->text, "Salut مرحب");
  input.KeyPress(scene(), Key::Enter);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_FALSE(marker->activeSelf());
  Tap({100, 40});
  EXPECT_TRUE(field->IsFocused());
  Tap({900, 900});  // elsewhere
  EXPECT_FALSE(field->IsFocused());
}

TEST_F(PointerTest, ScrollViewScrollsByWheelAndDragAndADragIsNotAClick) {
  GameObject* view = Box("View", {0, 0, 400, 100});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollView>();
  GameObject* content = scene().CreateObject("Content", view);
  // 1200 wide in a view of 400 leaves 800 to scroll. The height equals the view's, so there is
  // nothing to scroll vertically.
  content->rect.sizeDelta = {1200, 100};
  scroll->content = content;
  int first = 0, far = 0;
  MakeButton("First", {0, 0, 200, 100}, &first, content);
  MakeButton("Far", {1000, 0, 200, 100}, &far, content);
  scene().Start();
  scroll->ApplyToContent();

  Tap({1100, 50});  // where "Far" lies, outside the view: clipped away
  EXPECT_EQ(far, 0);

  input.Down(scene(), {150, 50});
  input.Move(scene(), {50, 50});  // drag left by 100 of the 800 that overflow
  // The content has moved left with the drag, so First now covers -100..100 and the release at x =
  // 50 is still on it. Only the drag keeps this from being a click.
  input.Up(scene(), {50, 50});
  EXPECT_NEAR(scroll->horizontalNormalizedPosition, 0.125f, 1e-4);
  EXPECT_EQ(first, 0);  // the press began on "First" but became a drag

  input.Wheel(scene(), {200, 50}, 0, -10);  // a long wheel down: to the end
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition, 1);
  Tap({300, 50});  // "Far" now shows at 200..400 of the view
  EXPECT_EQ(far, 1);
}

// A long list: only the rows in its view (and those just beside it, whose
// texts may spill in) are on screen; scrolling brings the others, which then
// take taps; a row hovered and then scrolled away shows normal again.
TEST_F(PointerTest, ALongListHasOnlyTheRowsInViewOnScreen) {
  GameObject* view = Box("List", {0, 0, 400, 300});
  auto* scroll = view->AddComponent<ScrollView>();
  scroll->horizontal = false;
  scroll->vertical = true;
  GameObject* content = scene().CreateObject("Content", view);
  content->rect.sizeDelta = {400, 100 * 200};
  scroll->content = content;
  std::vector<int> clicks(200);
  std::vector<Button*> rows;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "Row" + std::to_string(i);
    rows.push_back(MakeButton(name.c_str(), {0, 100.0f * i, 400, 100}, &clicks[i], content));
    Box("Label", {10, 10, 380, 80}, rows.back()->gameObject())->AddComponent<Text>()->text = name;
  }
  scene().Start();
  scroll->ApplyToContent();
  auto onScreen = [&] {
    std::vector<Visual> visuals;
    CollectVisuals(scene(), visuals);
    std::vector<int> shown;
    for (int i = 0; i < 200; ++i)
      if (FindVisual(visuals, rows[i]->gameObject())) {
        shown.push_back(i);
        // A row comes with what it holds.
        EXPECT_NE(FindVisual(visuals, rows[i]->gameObject()->FirstChild()), nullptr) << i;
      }
    return shown;
  };
  // Rows 0-2 fill the view; 3 and 4 lie within a row's height below it.
  EXPECT_EQ(onScreen(), (std::vector<int>{0, 1, 2, 3, 4}));

  input.Move(scene(), {200, 150});  // over row 1
  input.Sync(scene());
  EXPECT_EQ(rows[1]->State(), SelectionState::Highlighted);

  scroll->verticalNormalizedPosition = 0.5f;  // 9850 of the 19700 that overflow
  scroll->ApplyToContent();
  input.Sync(scene());
  EXPECT_EQ(onScreen(), (std::vector<int>{97, 98, 99, 100, 101, 102}));
  EXPECT_EQ(rows[1]->State(), SelectionState::Normal);
  Tap({200, 160});  // 9850 + 160: row 100
  EXPECT_EQ(clicks[100], 1);
  EXPECT_EQ(clicks[1], 0);
}

}  // namespace
}  // namespace cp::player
