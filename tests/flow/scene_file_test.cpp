// A course scene written as a scene file and played through taps: language,
// start panel, continue, forward through a subchapter to its end screen, back
// to the start of the chapter, and home from the end screen.
#include <gtest/gtest.h>

#include "flow_scene.h"
#include "language/language_button.h"
#include "language/register.h"
#include "loader/scene_loader.h"

namespace cp::test {
namespace {

// Builds a whole course from scene text and plays it by clicking buttons, so loading, references,
// click bindings and course flow are tested together. SetUp registers the component classes, loads
// this text and starts the scene; each tap then runs the calls bound to a button, and the test
// reads back which screens are on and what they say. In the text, a path from "/" starts at the
// top of the scene and one from "./" at the object that holds it, while "#" picks a component on
// the object. Renaming an object therefore means changing the paths here and in the test.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - GOManager: {}
      - SaveGameProgress: {}
      - SaveLoadManager: {}
      - SetContentForDatabase: {}
      - UIActivator:
          uiCanvasLanguageSelect: /Canvas/Languages
          startGamePanel: /Canvas/Start
          homePanel: /Canvas/Home#HomePanel
          titlePanel: /Canvas/Title#TitlePanel
          dessinPanel: /Canvas/Dessin#DessinPanel
          endOfSubChapterPanel: /Canvas/EndOfSub#EndOfSubChapterPanel
  - name: Canvas
    children:
      - name: Languages
        children:
          - name: French
            components:
              - LanguageButton: {languageAlias: fr, gameManager: "/GameManager#GameManager", newMainSetter: "/Courses/fr#MainSetter"}
              - Button: {onClick: [{target: "./#LanguageButton", call: OnClick}]}
      - name: Start
        active: false
        children:
          - name: Continue
            components:
              - EnableLastPanel: {}
              - ActivateDeactivateManager: {objectsToDeactivate: [/Canvas/Start]}
              - Button: {onClick: [{target: "./#EnableLastPanel", call: OnClick}]}
      - name: Home
        active: false
        components: [{HomePanel: {}}]
      - name: Title
        active: false
        components: [{TitlePanel: {title: ./Text#Text, backwardButton: ./Back#Button}}]
        children:
          - name: Text
            components: [{Text: {}}]
          - name: Next
            components:
              - EnableNextContentPanel: {}
              - Button: {onClick: [{target: "./#EnableNextContentPanel", call: OnClickForward}]}
          - name: Back
            components:
              - EnableNextContentPanel: {}
              - Button: {onClick: [{target: "./#EnableNextContentPanel", call: OnClickBackward}]}
      - name: Dessin
        active: false
        components: [{DessinPanel: {infoText: ./Text#Text}}]
        children:
          - name: Text
            components: [{Text: {}}]
          - name: Next
            components:
              - EnableNextContentPanel: {}
              - Button: {onClick: [{target: "./#EnableNextContentPanel", call: OnClickForward}]}
          - name: Back
            components:
              - EnableNextContentPanel: {}
              - Button: {onClick: [{target: "./#EnableNextContentPanel", call: OnClickBackward}]}
      - name: EndOfSub
        active: false
        components:
          - EndOfSubChapterPanel: {infoText: ./Text#Text}
          - Button: {onClick: [{target: "./#EndOfSubChapterPanel", call: OnClick}]}
        children:
          - name: Text
            components: [{Text: {}}]
  - name: Courses
    children:
      - name: fr
        active: false
        components: [{MainSetter: {}}]
        children:
          - name: Les bases
            components: [{ChapterSetter: {caseName: Les bases}}]
            children:
              - name: Premiers pas
                components:
                  - SubChapterSetter:
                      subChapterName: Premiers pas
                      subChapterBadgeContent: [{infoText: Bien joué}]
                children:
                  - name: Opening
                    components: [{TitleSetter: {isTitle: true}}]
                  - name: Picture
                    components: [{DessinPanelSetter: {infoText: ./Text#Text}}]
                    children:
                      - name: Text
                        components: [{Text: {text: Une image}}]
)";

// Builds on EngineTest and not on CourseTest, because the text brings its own manager, canvas and
// panels; the shared scene would add a second set.
class SceneFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Classes must be registered before loading, since the text names components by class. The
    // language classes are not part of the course set and are added separately.
    RegisterCourseComponents();
    RegisterLanguageComponents();
    SceneLoader loader(scene());
    // Both loading steps must succeed before the scene starts. A failed assertion here ends SetUp,
    // and GoogleTest then skips the test body; the loader's errors are printed with it.
    ASSERT_TRUE(loader.LoadText(kScene, "course_scene.yaml", dataDir.str()))
        << ::testing::PrintToString(loader.Errors());
    ASSERT_TRUE(loader.Finish()) << ::testing::PrintToString(loader.Errors());
    scene().Start();
  }
  // Clicks a button as a learner could: the object must exist and all its parents must be on, so
  // "/Canvas/Start/Continue" cannot be tapped while Start is off. A failed assertion leaves only
  // this helper, and the test goes on with its next line.
  void Tap(const char* path) {
    GameObject* o = scene().FindPath(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
    o->GetComponent<Button>()->Click();
  }
  // The path must exist, as the result is not checked for null. Parents count too: a child of a
  // hidden screen is not on.
  bool On(const char* path) { return scene().FindPath(path)->activeInHierarchy(); }
  std::string TextOf(const char* path) {
    return scene().FindPath(path)->GetComponent<Text>()->text;
  }
};

// The taps form one chain, each starting from the screen the last one left, so the steps cannot be
// reordered.
TEST_F(SceneFileTest, ALearnerPlaysTheFirstSubchapterThroughTaps) {
  Tap("/Canvas/Languages/French");
  EXPECT_FALSE(On("/Canvas/Languages"));
  // The language list goes at once, but the start panel needs some time to appear.
  Run(0.5f);
  ASSERT_TRUE(On("/Canvas/Start"));

  Tap("/Canvas/Start/Continue");
  EXPECT_FALSE(On("/Canvas/Start"));
  // The start panel is already off; the first case shows a frame later.
  Frames(1);
  ASSERT_TRUE(On("/Canvas/Title"));
  EXPECT_EQ(TextOf("/Canvas/Title/Text"),
            "Les bases");  // the chapter title shows the chapter's name
  EXPECT_FALSE(On("/Canvas/Title/Back"));

  Tap("/Canvas/Title/Next");
  // Moving between cases takes time, so the new panel is checked after a short run.
  Run(0.2f);
  ASSERT_TRUE(On("/Canvas/Dessin"));
  EXPECT_FALSE(On("/Canvas/Title"));
  EXPECT_EQ(TextOf("/Canvas/Dessin/Text"), "Une image");

  Tap("/Canvas/Dessin/Back");
  Run(0.2f);
  ASSERT_TRUE(On("/Canvas/Title"));
  // The chapter title hides its back control; bring it back to tap it on the first case.
  scene().FindPath("/Canvas/Title/Back")->SetActive(true);
  // This is the first case, so there is nothing to go back to: the step is only logged and the
  // title stays, which lets Next be tapped below.
  Tap("/Canvas/Title/Back");
  EXPECT_TRUE(log.Contains("starting of the chapter reached"));

  Tap("/Canvas/Title/Next");
  Run(0.2f);
  // The picture is the second and last case of the subchapter, so going forward leaves the cases.
  // The end screen is up within the tap itself, without a run.
  Tap("/Canvas/Dessin/Next");
  EXPECT_TRUE(log.Contains("end of Content Panels. Check end of subChapters"));
  EXPECT_TRUE(On("/Canvas/EndOfSub"));
  EXPECT_FALSE(On("/Canvas/Dessin"));
  // The text comes from the subchapter's subChapterBadgeContent entry.
  EXPECT_EQ(TextOf("/Canvas/EndOfSub/Text"), "Bien joué");

  // The end screen carries its button on its own object, so the panel path itself is tapped.
  Tap("/Canvas/EndOfSub");
  EXPECT_TRUE(On("/Canvas/Home"));
}

}  // namespace
}  // namespace cp::test
