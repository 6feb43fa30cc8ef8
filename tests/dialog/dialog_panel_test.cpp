// The character dialog and its translation panel, played through the flow
// controller on a scene loaded from text: stepping through bubbles, poses,
// hidden bubbles, the translation line and the side-menu resting places.
#include "dialog/dialog_panel.h"

#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "dialog/translation_panel.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "platform/ui/animator.h"
#include "platform/ui/elements.h"
#include "screens/menus.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// A bubble slot of the dialog panel: off, with a text and the pose component.
#define SLOT(name)                                     \
  "      - name: " name                                \
  "\n"                                                 \
  "        active: false\n"                            \
  "        components: [{ChangeCharactersPose: {}}]\n" \
  "        children: [{name: Text, components: [{Text: {}}]}]\n"

// The tests address cases by position, so the order of the children matters. In subchapter 0 the
// cases are Before (0), Talk (1), One (2) and After (3); subchapter 1 holds only First (0). Talk
// and One are neighbours so that a step can lead from one dialog into another, and the picture
// cases at both ends show when a dialog has been left. The slots come from the SLOT macro, which
// is why the raw string is closed and reopened around them.
constexpr const char* kScene =
    R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - UIActivator:
          dialogPanel: /Dialog#DialogPanel
          dessinPanel: /Dessin#DessinPanel
          slidingMainMenuPanel: /SideMenu#SlidingMainMenuPanel
          mainBackground: /Background#Image
      - GOManager: {}
      - SaveGameProgress: {}
      - SaveLoadManager: {}
      - SetContentForDatabase: {}
  - name: Background
    components: [{Image: {}}]
  - name: SideMenu
    components:
      - SlidingMainMenuPanel: {}
      - Animator:
          parameters: [{name: Default}, {name: SlideRight}, {name: SlideLeft}]
          states: [{name: Closed, clip: closed}]
  - name: SideMenuButton
    components:
      - SlidingMainMenuButton: {}
      - Button: {onClick: [{target: "./#SlidingMainMenuButton", call: OnClick}]}
  - name: Dessin
    active: false
    components: [{DessinPanel: {infoText: ./Text#Text}}]
    children:
      - {name: Text, components: [{Text: {}}]}
  - name: Dialog
    active: false
    components:
      - DialogPanel:
          characters: [./Left#Image, ./Right#Image, ./Middle#Image]
          bubbles: [./BubbleLeft, ./BubbleRight, ./BubbleMiddle]
          previousPanelButton: ./Back#PreviousBubbleButton
          translationPanel: ./Translation#TranslationPanel
    children:
      - {name: Left, active: false, components: [{Image: {}}]}
      - {name: Right, active: false, components: [{Image: {}}]}
      - {name: Middle, active: false, components: [{Image: {}}]}
)" SLOT("BubbleLeft") SLOT("BubbleRight") SLOT("BubbleMiddle") R"(
      - name: Next
        components:
          - EnableBubbles: {}
          - Button: {onClick: [{target: "./#EnableBubbles", call: OnClickForward}]}
      - name: Back
        components:
          - EnableBubbles: {}
          - PreviousBubbleButton: {}
          - Animator:
              parameters: [{name: DefaultLeft}, {name: DefaultRight}, {name: SlideRight}, {name: SlideLeft}]
              states: [{name: PrevBubbleDefaultLeft}, {name: PrevBubbleDefaultRight}]
          - Button: {onClick: [{target: "./#EnableBubbles", call: OnClickBackwards}]}
      - name: Hide
        components:
          - DisableDialogBubbles: {}
          - Button: {onClick: [{target: "./#DisableDialogBubbles", call: OnClick}]}
      - name: Translate
        components:
          - TranslationButton: {}
          - Button: {onClick: [{target: "./#TranslationButton", call: OnClick}]}
      - name: Translation
        components:
          - TranslationPanel: {enableAnimation: true}
          - Animator:
              parameters: [{name: Default}, {name: DefaultMin}, {name: DefaultMax}, {name: Maximise}, {name: Minimise}]
              states: [{name: TranslationPanelDefaultMax}, {name: TranslationPanelDefaultMin}]
        children:
          - {name: Text, components: [{Text: {text: "old"}}]}
  - name: Course
    active: false
    components: [{MainSetter: {}}]
    children:
      - name: Chapter
        components: [{ChapterSetter: {caseName: "Chapitre"}}]
        children:
          - name: Sub
            components: [{SubChapterSetter: {subChapterName: "Sous-chapitre"}}]
            children:
              - name: Before
                components: [{DessinPanelSetter: {}}]
                children: [{name: Text, components: [{Text: {text: "before"}}]}]
              - name: Talk
                components:
                  - DialogPanelSetter:
                      idleCharacters: [anna-idle.svg, omar-idle.svg]
                      talkCharacters: [anna-talk.svg, omar-talk.svg]
                      background: office.svg
                children:
                  - name: B1
                    components:
                      - Text: {text: "Bonjour Omar !"}
                      - DialogBubbleSetter: {characterType: left}
                      - DialogTranslationSetter: {englishText: "Hello Omar!"}
                  - name: B2
                    components:
                      - Text: {text: "Salut Anna."}
                      - DialogBubbleSetter: {characterType: right}
                  - name: B3
                    components:
                      - Text: {text: "Tu as fini ?"}
                      - DialogBubbleSetter: {characterType: right}
                      - DialogTranslationSetter: {englishText: "Are you done?"}
                  - name: Off
                    active: false
                    components:
                      - Text: {text: "never played"}
                      - DialogBubbleSetter: {characterType: left}
              - name: One
                components:
                  - DialogPanelSetter:
                      idleCharacters: [anna-idle.svg, omar-idle.svg]
                      talkCharacters: [anna-talk.svg, omar-talk.svg]
                children:
                  - name: Only
                    components:
                      - Text: {text: "Au revoir."}
                      - DialogBubbleSetter: {characterType: left}
              - name: After
                components: [{DessinPanelSetter: {}}]
                children: [{name: Text, components: [{Text: {text: "after"}}]}]
          - name: Opening
            components: [{SubChapterSetter: {subChapterName: "Ouverture"}}]
            children:
              - name: First
                components:
                  - DialogPanelSetter:
                      idleCharacters: [anna-idle.svg, omar-idle.svg]
                      talkCharacters: [anna-talk.svg, omar-talk.svg]
                children:
                  - name: A
                    components: [{Text: {text: "un"}}, {DialogBubbleSetter: {characterType: left}}]
                  - name: Nobody
                    components: [{Text: {text: "deux"}}, {DialogBubbleSetter: {}}, {DialogTranslationSetter: {englishText: "two"}}]
                  - name: C
                    components: [{Text: {text: "trois"}}, {DialogBubbleSetter: {characterType: right}}]
)";

#undef SLOT

class DialogTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The flag is static and outlives the scene, so a test that left the menu open would otherwise
    // change the resting places seen by the next one.
    SlidingMainMenuPanel::IsOpened = false;
    for (const char* name :
         {"anna-idle.svg", "anna-talk.svg", "omar-idle.svg", "omar-talk.svg", "office.svg"})
      test::WriteFile(dataDir.path() / name, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    // The scene comes from a string rather than a file, so the data directory is passed as the
    // place where names such as office.svg are looked up.
    auto errors = test::LoadSceneText(scene(), kScene, "", dataDir.str());
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The manager is a component of the scene, so it can be fetched only after the load. It is
    // then given the course root and the language, which the flow needs before a case can be
    // entered.
    flow = GameManager::Instance();
    flow->SetMultiLanguageData(Get<MainSetter>("/Course"), "fr");
    Run(0.5f);
  }

  // Jumps straight to a case by writing the zero-based indices instead of stepping there: Enter(0,
  // 1) opens Talk and Enter(1, 0) opens First. The Run matches the 0.2 seconds given to
  // ActivateCasePanel, so the case is on screen when this returns.
  void Enter(int subChapter, int content) {
    GameData* d = GameData::Instance();
    d->ChapterIndex = 0;
    d->SubChapterIndex = subChapter;
    d->ContentPanelIndex = content;
    flow->ActivateCasePanel(0.2f);
    Run(0.2f);
  }
  void Tap(const std::string& path) { test::Tap(scene(), path); }
  // Taps a dialog control and lets a case change, if one starts, finish.
  void Step(const std::string& control) {
    // Step is Tap plus the time a case change takes. Tests that need to see the state between the
    // tap and the new case use Tap alone.
    Tap("/Dialog/" + control);
    Run(0.2f);
  }
  std::string Pic(const char* name) { return (dataDir.path() / name).lexically_normal().string(); }
  std::string Pose(const char* image) {
    return Get<Image>(std::string("/Dialog/") + image)->picture.path;
  }
  bool On(const std::string& path) { return test::IsOn(scene(), path); }
  // Reads the slot's text whether or not the slot is shown, which lets the hidden-bubble test
  // check that a slot was filled while off.
  std::string Slot(const char* slot) {
    return test::TextOf(scene(), std::string("/Dialog/") + slot + "/Text");
  }
  std::string Translation() { return test::TextOf(scene(), "/Dialog/Translation/Text"); }
  // Gives an empty string while the picture panel is off, so comparing with "after" checks both
  // that the panel is shown and that it holds the right case.
  std::string Dessin() { return On("/Dessin") ? test::TextOf(scene(), "/Dessin/Text") : ""; }
  DialogPanelSetter* Talk() { return Get<DialogPanelSetter>("/Course/Chapter/Sub/Talk"); }
  Animator* Anim(const std::string& path) { return Get<Animator>(path); }
  // The parameters of an animation controller that are true, in order.
  std::vector<std::string> TrueParameters(const std::string& path) {
    // Returning the whole list, not one flag, lets a test see that setting a new parameter has
    // cleared the one before: a leftover would appear as a second entry.
    std::vector<std::string> out;
    for (auto& p : Anim(path)->Parameters())
      if (p.value) out.push_back(p.name);
    return out;
  }

  // Null until SetUp has loaded the scene, so it must not be used in a constructor.
  GameManager* flow = nullptr;
};

TEST_F(DialogTest, BubblesAreListedInHierarchyOrderAndShowTheirCourseLine) {
  DialogPanelSetter* talk = Talk();
  // Talk has four children with a bubble setter, and the inactive one named Off is left out,
  // giving B1, B2 and B3 at indices 0 to 2.
  ASSERT_EQ(talk->dialogBubbles.size(), 3u);  // the inactive bubble is not played
  EXPECT_EQ(talk->dialogBubbles[2]->gameObject()->name, "B3");
  // A bubble with a translation shows the course line; its authored line is the second one.
  EXPECT_EQ(test::TextOf(scene(), "/Course/Chapter/Sub/Talk/B1"), "Hello Omar!");
  // The two lines trade places on load: englishText "Hello Omar!" moves into the bubble's own
  // text, and the text written there, "Bonjour Omar !", is kept in nativeText for the translation
  // panel.
  EXPECT_EQ(Get<DialogTranslationSetter>("/Course/Chapter/Sub/Talk/B1")->nativeText,
            "Bonjour Omar !");
  EXPECT_EQ(test::TextOf(scene(), "/Course/Chapter/Sub/Talk/B2"), "Salut Anna.");
}

TEST_F(DialogTest, EnteringShowsTheFirstBubbleWithItsSpeakerTalkingOverTheBackground) {
  Enter(0, 1);
  EXPECT_TRUE(On("/Dialog"));
  EXPECT_TRUE(On("/Dialog/BubbleLeft"));
  EXPECT_FALSE(On("/Dialog/BubbleRight"));
  EXPECT_EQ(Slot("BubbleLeft"), "Hello Omar!");
  EXPECT_EQ(Pose("Left"), Pic("anna-talk.svg"));
  // Both characters get a picture on entry, the speaker the talk pose and the other the idle pose,
  // so the listener is not left with a picture from an earlier dialog.
  EXPECT_EQ(Pose("Right"), Pic("omar-idle.svg"));
  EXPECT_TRUE(On("/Dialog/Left"));
  EXPECT_TRUE(On("/Dialog/Right"));
  EXPECT_FALSE(On("/Dialog/Middle"));  // two idle poses: two characters
  EXPECT_EQ(Get<Image>("/Background")->picture.path, Pic("office.svg"));
  // The translation panel starts closed; its text already follows the bubble.
  EXPECT_FALSE(On("/Dialog/Translation"));
  EXPECT_EQ(Translation(), "Bonjour Omar !");
}

TEST_F(DialogTest, ForwardWalksTheConversationAndTheSameSpeakerGoesIdleBetweenBubbles) {
  Enter(0, 1);
  Step("Next");
  EXPECT_FALSE(On("/Dialog/BubbleLeft"));
  EXPECT_TRUE(On("/Dialog/BubbleRight"));
  EXPECT_EQ(Slot("BubbleRight"), "Salut Anna.");
  EXPECT_EQ(Pose("Left"), Pic("anna-idle.svg"));
  EXPECT_EQ(Pose("Right"), Pic("omar-talk.svg"));
  EXPECT_EQ(Translation(), "");  // a bubble without translation clears the line

  // B3 has the same speaker: the reset to idle runs before the step, then he talks again.
  Image* right = Get<Image>("/Dialog/Right");
  // A tap on Next would show the talk picture both before and after, and the reset between them
  // would go unseen. Calling the two halves by hand makes the idle pose visible in between.
  Get<DialogPanel>("/Dialog")->ResetCharactersPose();
  EXPECT_EQ(right->picture.path, Pic("omar-idle.svg"));
  Get<DialogPanel>("/Dialog")->EnableNextBubble();
  EXPECT_EQ(right->picture.path, Pic("omar-talk.svg"));
  EXPECT_EQ(Slot("BubbleRight"), "Are you done?");
  EXPECT_EQ(Translation(), "Tu as fini ?");

  // Forward on the last bubble: all slots hidden, poses kept, next case, index back to 0.
  Tap("/Dialog/Next");
  // Looked at before Run, while the change to the next case is still pending. The slot is already
  // off and the index already reset, so neither depends on the next case having opened.
  EXPECT_FALSE(On("/Dialog/BubbleRight"));
  EXPECT_EQ(Pose("Right"), Pic("omar-talk.svg"));
  // The index went 0, 1, 2 over the three bubbles and returns to 0 on leaving, so the dialog
  // starts at its first bubble when it is entered again.
  EXPECT_EQ(Talk()->LocalBubbleIndex, 0);
  Run(0.2f);
  // Content 2 is the dialog One. Its only speaker is on the left, so the same panel now has the
  // poses swapped: left talks and right is idle.
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 2);
  EXPECT_EQ(Slot("BubbleLeft"), "Au revoir.");
  EXPECT_EQ(Pose("Left"), Pic("anna-talk.svg"));
  EXPECT_EQ(Pose("Right"), Pic("omar-idle.svg"));
}

TEST_F(DialogTest, OneBubbleDialogGoesForwardAndBackBetweenCases) {
  Enter(0, 2);
  EXPECT_EQ(Slot("BubbleLeft"), "Au revoir.");
  EXPECT_TRUE(On("/Dialog/BubbleLeft"));
  Step("Next");
  EXPECT_EQ(Dessin(), "after");
  // With one bubble the first is also the last, so a single tap has to leave the case in either
  // direction. The index must stay at 0, as it has no other valid value here.
  EXPECT_EQ(Get<DialogPanelSetter>("/Course/Chapter/Sub/One")->LocalBubbleIndex, 0);

  Enter(0, 2);
  Step("Back");
  EXPECT_FALSE(On("/Dialog/BubbleLeft"));  // the slots are hidden before the step
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 1);
  EXPECT_EQ(Get<DialogPanelSetter>("/Course/Chapter/Sub/One")->LocalBubbleIndex, 0);
  // The previous case is the three-bubble dialog, re-entered at its last bubble.
  EXPECT_EQ(Talk()->LocalBubbleIndex, 2);
}

TEST_F(DialogTest, BackIntoADialogShowsItsLastBubbleWithItsSpeakerTalking) {
  Enter(0, 3);
  ASSERT_EQ(Dessin(), "after");
  // The picture panel in this scene has no back control, so the flow is called directly to go from
  // After to One.
  flow->EnablePrevoiusContentPanel();
  Run(0.2f);
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 2);
  EXPECT_EQ(Slot("BubbleLeft"), "Au revoir.");
  Step("Back");
  ASSERT_TRUE(On("/Dialog"));
  EXPECT_EQ(GameData::Instance()->ContentPanelIndex, 1);
  // Entering backwards starts at the last bubble, index 3 - 1 = 2, and not at 0, so the learner
  // can read the conversation in reverse.
  EXPECT_EQ(Talk()->LocalBubbleIndex, 2);
  EXPECT_TRUE(On("/Dialog/BubbleRight"));
  EXPECT_FALSE(On("/Dialog/BubbleLeft"));
  EXPECT_EQ(Slot("BubbleRight"), "Are you done?");
  EXPECT_EQ(Pose("Right"), Pic("omar-talk.svg"));
  EXPECT_EQ(Pose("Left"), Pic("anna-idle.svg"));

  // Stepping back through it, then past its first bubble to the case before.
  Step("Back");
  // This step stays inside the case: the index goes from 2 to 1, and B2 uses the same right slot
  // as B3, so only the text shows the move.
  EXPECT_EQ(Slot("BubbleRight"), "Salut Anna.");
  Step("Back");
  EXPECT_TRUE(On("/Dialog/BubbleLeft"));
  EXPECT_EQ(Pose("Left"), Pic("anna-talk.svg"));
  EXPECT_EQ(Pose("Right"), Pic("omar-idle.svg"));
  Step("Back");
  EXPECT_EQ(Dessin(), "before");
  // Leaving past the first bubble keeps the index at 0, which is also where a later forward entry
  // has to begin.
  EXPECT_EQ(Talk()->LocalBubbleIndex, 0);
}

TEST_F(DialogTest, HiddenBubblesStayHiddenWhileSteppingAndTheHideControlShowsTheLastFilled) {
  Enter(0, 1);
  Tap("/Dialog/Hide");
  // The choice is held in a static flag, not in the panel or the case, which is how it carries
  // over into the next dialog further down.
  EXPECT_TRUE(DisableDialogBubbles::bubbleDisabled);
  EXPECT_FALSE(On("/Dialog/BubbleLeft"));

  Step("Next");
  EXPECT_FALSE(On("/Dialog/BubbleRight"));
  EXPECT_EQ(Slot("BubbleRight"), "Salut Anna.");  // filled and remembered
  EXPECT_EQ(Pose("Right"), Pic("omar-talk.svg"));
  Step("Next");
  EXPECT_FALSE(On("/Dialog/BubbleRight"));

  // Into the next dialog case: still hidden.
  Step("Next");
  // The third step leaves Talk, as its bubbles were B1, B2 and B3, and opens One. The entry path
  // has to respect the flag just as stepping does.
  EXPECT_FALSE(On("/Dialog/BubbleLeft"));
  EXPECT_EQ(Slot("BubbleLeft"), "Au revoir.");

  // The second tap shows the slot filled last, here One's left slot, although that slot was never
  // on screen before. It also returns the static flag to false for the tests that follow.
  Tap("/Dialog/Hide");
  EXPECT_FALSE(DisableDialogBubbles::bubbleDisabled);
  EXPECT_TRUE(On("/Dialog/BubbleLeft"));
}

TEST_F(DialogTest, BackOnTheFirstCaseOfASubchapterDoesNothingEvenInsideTheConversation) {
  Enter(1, 0);
  Step("Next");
  Step("Next");
  // Two steps lead from A over Nobody to C, so the index is 2 and bubbles to go back to do exist.
  // That is what makes the unchanged index below meaningful.
  ASSERT_EQ(Get<DialogPanelSetter>("/Course/Chapter/Opening/First")->LocalBubbleIndex, 2);
  EXPECT_EQ(Slot("BubbleRight"), "trois");
  Step("Back");
  EXPECT_EQ(Get<DialogPanelSetter>("/Course/Chapter/Opening/First")->LocalBubbleIndex, 2);
  EXPECT_TRUE(On("/Dialog/BubbleRight"));
  // The tap is ignored early enough that not even the message about the start of the chapter is
  // written.
  EXPECT_FALSE(log.Contains("starting of the chapter reached"));
}

TEST_F(DialogTest, ABubbleWithAnUnknownSpeakerShowsNothingButUpdatesTheTranslation) {
  // A value outside the three speakers (records may carry any number).
  Get<DialogBubbleSetter>("/Course/Chapter/Opening/First/Nobody")->characterType =
      static_cast<DialogBubbles::CharacterType>(7);
  // The value 7 is set before the case is entered, so it is already in place when the step reaches
  // the bubble. It matches none of left, right and middle.
  Enter(1, 0);
  Tap("/Dialog/Translate");
  Step("Next");
  EXPECT_FALSE(On("/Dialog/BubbleLeft"));
  EXPECT_FALSE(On("/Dialog/BubbleRight"));
  EXPECT_FALSE(On("/Dialog/BubbleMiddle"));
  // The left character was talking in bubble A. An unknown speaker still sends it back to idle,
  // although nobody takes over the talking pose.
  EXPECT_EQ(Pose("Left"), Pic("anna-idle.svg"));
  // "deux" is the text written on the bubble, kept as its native line because the bubble has a
  // translation. The following bubble has none, so the next step clears the line.
  EXPECT_EQ(Translation(), "deux");
  Step("Next");
  EXPECT_EQ(Translation(), "");
}

TEST_F(DialogTest, TranslationButtonOpensAndClosesThePanelOnlyWhileADialogIsShown) {
  // Called directly instead of tapped, because the button is a child of the dialog panel, which is
  // still off at this point. The click must not set isEnabled, or the panel would open by itself
  // with the first dialog.
  Get<TranslationButton>("/Dialog/Translate")->OnClick();  // dialog panel not shown
  EXPECT_FALSE(Get<TranslationPanel>("/Dialog/Translation")->isEnabled);

  Enter(0, 1);
  Tap("/Dialog/Translate");
  EXPECT_TRUE(On("/Dialog/Translation"));
  EXPECT_TRUE(Get<TranslationPanel>("/Dialog/Translation")->isEnabled);
  EXPECT_EQ(Translation(), "Bonjour Omar !");
  Tap("/Dialog/Translate");
  EXPECT_FALSE(On("/Dialog/Translation"));
  EXPECT_FALSE(Get<TranslationPanel>("/Dialog/Translation")->isEnabled);

  // CheckTranslationPanel follows the learner's choice.
  scene().FindPath("/Dialog/Translation")->SetActive(true);
  // The panel object was switched on by hand while isEnabled is false. The check brings the object
  // back in line with the flag, not the other way round.
  Get<DialogPanel>("/Dialog")->CheckTranslationPanel();
  EXPECT_FALSE(On("/Dialog/Translation"));
}

TEST_F(DialogTest, TranslationPanelSetTranslationTextReadsTheCurrentBubble) {
  Enter(0, 1);
  Step("Next");
  // The stale text proves that the call writes an empty line for B2, which has no translation,
  // rather than leaving the field alone.
  Get<Text>("/Dialog/Translation/Text")->text = "stale";
  Get<TranslationPanel>("/Dialog/Translation")->SetTranslationText();
  EXPECT_EQ(Translation(), "");
  // Moving the index without a step shows that the text is looked up from the setter's current
  // index: 0 leads to B1 and its native line.
  Talk()->LocalBubbleIndex = 0;
  Get<TranslationPanel>("/Dialog/Translation")->SetTranslationText();
  EXPECT_EQ(Translation(), "Bonjour Omar !");

  // On a case that is not a dialog the text stays and an error is logged.
  Enter(0, 0);
  Get<TranslationPanel>("/Dialog/Translation")->SetTranslationText();
  // The old line survives here, unlike on a dialog bubble without translation, where it is
  // cleared.
  EXPECT_EQ(Translation(), "Bonjour Omar !");
  EXPECT_TRUE(log.Contains("SetTranslationText: the current case is not a dialog case"));
}

// One row for either of the two sliding controls. The first entry of afterEachSlide holds the
// parameters at rest, and entry i those after slide i, so a row with four entries makes three
// slides.
struct SlideCase {
  const char* name;
  bool menuOpen;
  const char* restingState;
  std::vector<std::vector<std::string>> afterEachSlide;  // resting, then after slides 1, 2, 3
};

class SideMenuTest : public DialogTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SideMenuTest, TranslationPanelRestsByTheMenuThenTogglesOnEachSlide) {
  const SlideCase& c = GetParam();
  // Has to come after SetUp, which resets the flag, and before the panel is shown, because the
  // resting place is chosen at that moment.
  SlidingMainMenuPanel::IsOpened = c.menuOpen;
  Enter(0, 1);
  Tap("/Dialog/Translate");
  const std::string panel = "/Dialog/Translation";
  EXPECT_EQ(Anim(panel)->CurrentState(), c.restingState);
  auto* translation = Get<TranslationPanel>(panel);
  EXPECT_EQ(TrueParameters(panel), c.afterEachSlide[0]);
  // Starts at 1 because entry 0 was checked at rest. StartSlide is called without touching the
  // menu, so the alternation has to come from the panel's own state.
  for (size_t i = 1; i < c.afterEachSlide.size(); ++i) {
    translation->StartSlide();
    EXPECT_EQ(TrueParameters(panel), c.afterEachSlide[i]) << "after slide " << i;
  }
}

// The first slide leads away from the resting place. With the menu open the panel rests minimised,
// so the slides give Maximise, Minimise, Maximise; with it closed the panel rests maximised and
// the order is reversed.
INSTANTIATE_TEST_SUITE_P(
    Menu, SideMenuTest,
    ::testing::Values(SlideCase{"Open",
                                true,
                                "TranslationPanelDefaultMin",
                                {{"DefaultMin"}, {"Maximise"}, {"Minimise"}, {"Maximise"}}},
                      SlideCase{"Closed",
                                false,
                                "TranslationPanelDefaultMax",
                                {{"DefaultMax"}, {"Minimise"}, {"Maximise"}, {"Minimise"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class BackButtonTest : public DialogTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(BackButtonTest, BackButtonRestsByTheMenuEachTimeTheDialogShowsThenTogglesOnEachSlide) {
  const SlideCase& c = GetParam();
  SlidingMainMenuPanel::IsOpened = c.menuOpen;
  // No further tap is needed, as the back control appears together with the dialog, while the
  // translation panel has to be opened first.
  Enter(0, 1);
  const std::string button = "/Dialog/Back";
  EXPECT_EQ(Anim(button)->CurrentState(), c.restingState);
  auto* back = Get<PreviousBubbleButton>(button);
  EXPECT_EQ(TrueParameters(button), c.afterEachSlide[0]);
  for (size_t i = 1; i < c.afterEachSlide.size(); ++i) {
    back->StartSlide();
    EXPECT_EQ(TrueParameters(button), c.afterEachSlide[i]) << "after slide " << i;
  }
  // The next showing of the dialog panel rests again by the menu.
  Step("Next");
  // Three steps walk from B1 over B2 and B3 out of the case. Entering Talk again must then replace
  // the last slide parameter with the resting one, for example SlideLeft with DefaultRight when
  // the menu is open.
  Step("Next");
  Step("Next");
  Enter(0, 1);
  EXPECT_EQ(TrueParameters(button), c.afterEachSlide[0]);
}

// Here the sides are left and right: an open menu puts the control on the right and the first
// slide goes left, a closed menu the reverse.
INSTANTIATE_TEST_SUITE_P(
    Menu, BackButtonTest,
    ::testing::Values(SlideCase{"Open",
                                true,
                                "PrevBubbleDefaultRight",
                                {{"DefaultRight"}, {"SlideLeft"}, {"SlideRight"}, {"SlideLeft"}}},
                      SlideCase{"Closed",
                                false,
                                "PrevBubbleDefaultLeft",
                                {{"DefaultLeft"}, {"SlideRight"}, {"SlideLeft"}, {"SlideRight"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The side menu control slides the menu, then the translation panel (while it
// is open) and the dialog's back control (while the dialog shows).
TEST_F(DialogTest, TheSideMenuControlMovesTheOpenTranslationPanelAndTheBackControl) {
  Enter(0, 1);
  const std::string panel = "/Dialog/Translation", back = "/Dialog/Back";
  Tap("/SideMenuButton");  // translation panel closed: only the back control moves
  EXPECT_TRUE(SlidingMainMenuPanel::IsOpened);
  // The dialog was entered with the menu closed, so the control rested on the left, and opening
  // the menu pushes it to the right.
  EXPECT_EQ(TrueParameters(back), (std::vector<std::string>{"SlideRight"}));
  Tap("/Dialog/Translate");  // opened while the menu is open: minimised
  EXPECT_EQ(TrueParameters(panel), (std::vector<std::string>{"DefaultMin"}));
  Tap("/SideMenuButton");
  EXPECT_FALSE(SlidingMainMenuPanel::IsOpened);
  // Closing the menu moves both controls at once, each from its own position: the panel from
  // minimised to maximised, the back control from right to left.
  EXPECT_EQ(TrueParameters(panel), (std::vector<std::string>{"Maximise"}));
  EXPECT_EQ(TrueParameters(back), (std::vector<std::string>{"SlideLeft"}));
  Tap("/SideMenuButton");
  EXPECT_EQ(TrueParameters(panel), (std::vector<std::string>{"Minimise"}));
  EXPECT_EQ(TrueParameters(back), (std::vector<std::string>{"SlideRight"}));

  // With no dialog on screen the back control stays where it is.
  Enter(0, 0);
  Tap("/SideMenuButton");
  // The third tap left SlideRight set. This fourth tap would have turned it into SlideLeft if the
  // control had moved.
  EXPECT_EQ(TrueParameters(back), (std::vector<std::string>{"SlideRight"}));
}

}  // namespace
}  // namespace cp
