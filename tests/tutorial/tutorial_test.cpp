// The tutorial's cases: their keys reset from the home screen, the tutorial
// puzzle copied into the word puzzle panel, the home control.
#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "flow/game_manager.h"
#include "platform/preferences.h"
#include "puzzle/scrabble.h"
#include "screens/home_panel.h"
#include "testkit/engine_fixture.h"
#include "tutorial/set_tutorial_content.h"

namespace cp {
namespace {

// Scene for the cases below: "Tuto accueil" holds one word puzzle panel and "Tuto quiz" holds
// none, so case indexes 0 and 1 exist, and case 0 has only panel 0. Home, Puzzle and Extra start
// inactive, so a test that finds Home or Extra on knows that the control switched it.
constexpr const char* kScene = R"(
templates:
  word:
    components: [{WordView: {}}]
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator: {homePanel: /Home#HomePanel, scrabblePanel: /Puzzle#ScrabblePanel}
      - GOManager: {}
      - SaveLoadManager: {}
  - name: Home
    active: false
    components: [{HomePanel: {}}]
  - name: Puzzle
    active: false
    components: [{ScrabblePanel: {scrabbleTemplate: word}}]
  - name: Tutorial
    components:
      - SetTutorialContent:
          cases:
            - caseName: "Tuto accueil"
              casePanels:
                - panelName: Mot
                  isScrabble: true
                  scrabblePanel: {Word: LIRE, AditionalLetters: QZ, VisibleLetterIndices: [0, 3], UpperText: "Un verbe", LowerText: "Avec les yeux", WordLength: 9}
            - caseName: "Tuto quiz"
  - name: HomeButton
    components:
      - TutorialHomeButton: {PanelsToActivate: [/Home, /Extra], PanelsToDeactivate: [/Tutorial]}
  - {name: Extra, active: false}
)";

class TutorialTest : public test::EngineTest {
 protected:
  // The scene text names components by type, so they are registered before it is loaded. The
  // failure message is evaluated only when the assertion fails, so front() is not called on an
  // empty list.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    auto errors = test::LoadSceneText(scene(), kScene);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
};

TEST_F(TutorialTest, ResettingTheCasesDeletesTheStoredKeysAndSaysWhichAreAbsent) {
  Prefs().SetInt("Tuto accueil", 1);
  Prefs().SetInt("CASE_SAVED", 1);
  auto* home = scene().FindPath("/Home")->GetComponent<HomePanel>();
  home->ResetAllCasesFromKeybook();
  EXPECT_TRUE(log.Contains("deleted key : Tuto accueil"));
  // Only the first case has a stored key, so the one message comes from "Tuto quiz". CASE_SAVED is
  // not a case name and has to survive.
  EXPECT_EQ(log.Count("no key to delete"), 1);
  EXPECT_FALSE(Prefs().HasKey("Tuto accueil"));
  EXPECT_TRUE(Prefs().HasKey("CASE_SAVED"));

  // Through the flow controller's reset too, and once per case with nothing stored.
  log.Clear();
  GameManager::Instance()->ResetKeybook();
  // Both keys are absent by now. Without the clear, the message from the first reset would still
  // be counted and give 3.
  EXPECT_EQ(log.Count("no key to delete"), 2);
}

TEST_F(TutorialTest, ResettingOneCaseByIndex) {
  auto* tutorial = SetTutorialContent::Instance();
  ASSERT_NE(tutorial, nullptr);
  // Stored as a string, where the previous test stores an int: the reset goes by key name,
  // whatever the value's type.
  Prefs().SetString("Tuto quiz", "x");
  tutorial->ResetSelectedContentFromKeybook(1);
  EXPECT_TRUE(log.Contains("deleted key : Tuto quiz"));
  tutorial->ResetSelectedContentFromKeybook(0);
  EXPECT_TRUE(log.Contains("no key to delete"));
  // With two cases, 2 is the first index past the end; it is expected to be logged.
  tutorial->ResetSelectedContentFromKeybook(2);
  EXPECT_TRUE(log.ContainsPrefix("ResetSelectedContentFromKeybook: no tutorial case 2"));
}

TEST_F(TutorialTest, TheTutorialPuzzleBecomesThePanelsWord) {
  auto* tutorial = SetTutorialContent::Instance();
  tutorial->SetScrabblePanelData(0, 0);
  auto* panel = scene().FindPath("/Puzzle")->GetComponent<ScrabblePanel>();
  // The word is read from the panel's template source, not from a spawned copy.
  WordView* word = panel->scrabbleTemplate.source->GetComponent<WordView>();
  // Stops the test here if the list is empty, before Words[0] is read.
  ASSERT_EQ(word->Words.size(), 1u);
  const WordModel& m = word->Words[0];
  EXPECT_EQ(m.Word, "LIRE");
  EXPECT_EQ(m.AditionalLetters, "QZ");
  EXPECT_EQ(m.VisibleLetterIndices, (std::vector<int>{0, 3}));
  EXPECT_EQ(m.UpperText, "Un verbe");
  EXPECT_EQ(m.LowerText, "Avec les yeux");
  // The scene gives 9, so 0 shows that the field was left out.
  EXPECT_EQ(m.WordLength, 0);  // not copied

  // The copy is a new array: changing the tutorial's leaves the panel's.
  tutorial->cases[0].casePanels[0].scrabblePanel.VisibleLetterIndices[0] = 2;
  EXPECT_EQ(word->Words[0].VisibleLetterIndices[0], 0);
  tutorial->SetScrabblePanelData(0, 1);
  EXPECT_TRUE(log.ContainsPrefix("SetScrabblePanelData: no panel 1 in tutorial case 0"));
}

TEST_F(TutorialTest, TheHomeControlSwitchesItsPanels) {
  auto* button = scene().FindPath("/HomeButton")->GetComponent<TutorialHomeButton>();
  button->Activate();
  EXPECT_TRUE(test::IsOn(scene(), "/Home"));
  EXPECT_TRUE(test::IsOn(scene(), "/Extra"));
  // Activating leaves the PanelsToDeactivate list alone; Tutorial goes off only with Deactivate
  // below.
  EXPECT_TRUE(test::IsOn(scene(), "/Tutorial"));
  button->Deactivate();
  EXPECT_FALSE(test::IsOn(scene(), "/Tutorial"));
  // The instance sits on the Tutorial object just switched off and must still be reachable. The
  // scene lists no characters, and the call returns false.
  EXPECT_FALSE(SetTutorialContent::Instance()->EnableCharacters(0, 0));
}

}  // namespace
}  // namespace cp
