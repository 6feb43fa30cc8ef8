// The picture, title, info and expert panels and the setters that fill them.
#include "dialog/picture_panels.h"

#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "platform/ui/elements.h"
#include "quiz/quiz_panels.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Shows cases through their setters and reads back the panels they fill, then pages through an
// info panel and checks which quiz panel an expert button finds. The setters stand under
// /Course/Chapter/Sub, apart from one stray title, and the panels stand at the top of the scene,
// where UIActivator refers to them. Several cases share one panel, which keeps its text, its
// position and what is switched off from one SetContent to the next. The order of the calls within
// a test is therefore part of what it checks.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator:
          titlePanel: /Title#TitlePanel
          dessinPanel: /Dessin#DessinPanel
          dessinPanelBis: /DessinBis#DessinPanelBis
          dessinPanelV2: /DessinV2#DessinPanelV2
      - GOManager: {}
  - name: Title
    active: false
    components:
      - TitlePanel: {title: ./Text#Text, forwardButton: ./Next#Button, backwardButton: ./Back#Button}
    children:
      - {name: Text, components: [{Text: {text: "old title"}}]}
      - {name: Next, components: [{Button: {}}]}
      - {name: Back, components: [{Button: {}}]}
  - name: Dessin
    active: false
    components: [{DessinPanel: {infoImage: ./Image#Image, infoText: ./Text#Text}}]
    children:
      - {name: Image, components: [{Image: {}}]}
      - {name: Text, components: [{Text: {text: "old text"}}]}
  - name: DessinBis
    active: false
    components:
      - DessinPanelBis:
          infoImage: ./Image#Image
          infoText: ./Text#Text
          htmlLinkButton: ./Link
          clickHereText: ./Link/Caption#Text
    children:
      - {name: Image, components: [{Image: {}}]}
      - {name: Text, components: [{Text: {}}]}
      - name: Link
        components: [{Button: {}}]
        children: [{name: Caption, components: [{Text: {text: "old caption"}}]}]
  - name: DessinV2
    active: false
    components: [{DessinPanelV2: {infoImage: ./Image#Image}}]
    children:
      - {name: Image, components: [{Image: {picture: pic.svg}}]}
  - name: Course
    components: [{MainSetter: {}}]
    children:
      - name: Chapter
        components: [{ChapterSetter: {caseName: "Les bases"}}]
        children:
          - name: Sub
            components: [{SubChapterSetter: {subChapterName: "Premiers pas"}}]
            children:
              - name: ChapterTitle
                components: [{TitleSetter: {isTitle: true}}]
              - name: OwnTitle
                components: [{TitleSetter: {}}]
                children: [{name: Text, components: [{Text: {text: "Mon titre"}}]}]
              - name: NoPicture
                components: [{DessinPanelSetter: {infoText: /Dessin/Text#Text}}]
                children: [{name: Text, components: [{Text: {text: "Sans image"}}]}]
              - name: WithPicture
                components: [{DessinPanelSetter: {infoImage: pic.svg}}]
                children: [{name: Text, components: [{Text: {text: "Avec image"}}]}]
              - name: NoText
                components: [{DessinPanelSetter: {}}]
              - name: LinkOff
                components:
                  - DessinPanelSetterBis: {activateHtmlLinkButton: false, clickHereText: "Cliquez ici"}
                children: [{name: Text, components: [{Text: {text: "Lien"}}]}]
              - name: LinkOn
                components:
                  - DessinPanelSetterBis: {activateHtmlLinkButton: true, clickHereText: "Ouvrir", infoImage: pic.svg}
              - name: OnlyPicture
                components: [{DessinPanelV2Setter: {infoImage: other.svg}}]
              - name: NoPictureV2
                components: [{DessinPanelV2Setter: {}}]
  - name: Stray
    components: [{TitleSetter: {isTitle: true}}]
  - name: Info
    components: [{InfoPanel: {panelToActivate: /After}}]
    children:
      - {name: Page0, components: [{InfoPanelSubContent: {}}]}
      - {name: Page1, active: false, components: [{InfoPanelSubContent: {}}]}
      - {name: Page2, components: [{InfoPanelSubContent: {}}]}
      - name: Next
        components:
          - SubContentPanelButton: {}
          - Button: {onClick: [{target: "./#SubContentPanelButton", call: SubContentPanelForward}]}
      - name: Back
        components:
          - SubContentPanelButton: {}
          - Button: {onClick: [{target: "./#SubContentPanelButton", call: SubContentPanelBackwards}]}
  - name: After
    active: false
  - name: EmptyInfo
    components: [{InfoPanel: {}}]
  - name: Quiz
    components: [{QuizPanel: {}}]
    children:
      - name: Expert
        children:
          - name: ExpertButton
            components: [{ExpertButton: {}}]
)";

class PicturePanelsTest : public test::EngineTest {
 protected:
  // The component types are registered and both pictures written before the load, since the scene
  // text names them and its picture paths are resolved against the data directory.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    test::WriteFile(dataDir.path() / "pic.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    test::WriteFile(dataDir.path() / "other.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    auto errors = test::LoadSceneText(scene(), kScene, "", dataDir.str());
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  // Asks for the base type, so one helper serves title and picture setters alike, and SetContent
  // runs the one of the concrete setter. Tests that read a setter's own fields cast the result to
  // the type kScene gives that case.
  ContentSetter* Case(const std::string& name) {
    return Get<ContentSetter>("/Course/Chapter/Sub/" + name);
  }
  Image* DessinImage() { return Get<Image>("/Dessin/Image"); }
  // Normalizes the path by its spelling alone, to compare equal with the one the loader stored.
  std::string Pic(const char* name) { return (dataDir.path() / name).lexically_normal().string(); }
};

TEST_F(PicturePanelsTest, DessinWithoutPictureHidesTheImageAndTheNextWithPictureShowsIt) {
  Case("NoPicture")->SetContent();
  EXPECT_TRUE(test::IsOn(scene(), "/Dessin"));
  EXPECT_EQ(test::TextOf(scene(), "/Dessin/Text"), "Sans image");
  EXPECT_FALSE(test::IsOn(scene(), "/Dessin/Image"));

  // The same panel, its image now switched off by the case before: the setter has to switch it on
  // again as well as give it the picture.
  Case("WithPicture")->SetContent();
  EXPECT_EQ(test::TextOf(scene(), "/Dessin/Text"), "Avec image");
  EXPECT_TRUE(test::IsOn(scene(), "/Dessin/Image"));
  EXPECT_EQ(DessinImage()->picture.path, Pic("pic.svg"));
}

TEST_F(PicturePanelsTest, WithoutAPictureTheTextColumnMovesToTheMiddleAndBackBesideTheNext) {
  // As in the scene: the picture at the left half, the text column at the right.
  for (const char* path : {"/Dessin/Text", "/DessinBis/Text", "/DessinBis/Link"})
    scene().FindPath(path)->rect.anchoredPosition = {440, -10};
  // Read afresh at each call, as the position changes with each case shown.
  auto x = [&](const char* path) { return scene().FindPath(path)->rect.anchoredPosition.x; };
  // The panel must remember the 440 it found before its first move, or the next case with a
  // picture could not put the text back.
  Case("NoPicture")->SetContent();
  EXPECT_EQ(x("/Dessin/Text"), 0);
  // The move is sideways: the height the scene gave the column stays.
  EXPECT_EQ(scene().FindPath("/Dessin/Text")->rect.anchoredPosition.y, -10);
  Case("WithPicture")->SetContent();
  EXPECT_EQ(x("/Dessin/Text"), 440);
  // A second round trip shows that the remembered place is still right after the text has been put
  // back once.
  Case("NoPicture")->SetContent();
  EXPECT_EQ(x("/Dessin/Text"), 0);

  // The link button moves with its text.
  Case("LinkOff")->SetContent();
  // LinkOff has no picture and LinkOn has one, so the pair moves the column to the middle and back
  // as on the other panel.
  EXPECT_EQ(x("/DessinBis/Text"), 0);
  EXPECT_EQ(x("/DessinBis/Link"), 0);
  Case("LinkOn")->SetContent();
  EXPECT_EQ(x("/DessinBis/Text"), 440);
  EXPECT_EQ(x("/DessinBis/Link"), 440);
}

TEST_F(PicturePanelsTest, DessinWithoutTextLeavesThePanelsTextAsItWas) {
  Case("WithPicture")->SetContent();
  // NoText has neither text nor picture. The missing picture hides the image, but the missing text
  // does not clear the panel, so the words of the case before stay.
  Case("NoText")->SetContent();
  EXPECT_EQ(test::TextOf(scene(), "/Dessin/Text"), "Avec image");
  EXPECT_FALSE(test::IsOn(scene(), "/Dessin/Image"));
}

TEST_F(PicturePanelsTest, DessinSetterTakesTheFirstTextBeneathIt) {
  // Also when the scene gave it another text.
  auto* setter = static_cast<DessinPanelSetter*>(Case("NoPicture"));
  // kScene points infoText at the panel's own text; by now the setter holds its child instead.
  // Otherwise the panel's text would be its own source.
  ASSERT_TRUE(setter->infoText);
  EXPECT_EQ(setter->infoText->gameObject(), scene().FindPath("/Course/Chapter/Sub/NoPicture/Text"));
}

TEST_F(PicturePanelsTest, BisWithLinkOffHidesTheLinkButAStillSetsItsCaption) {
  // Shown first so that the link and the image are on, and the case after it really has something
  // to hide.
  Case("LinkOn")->SetContent();
  EXPECT_TRUE(test::IsOn(scene(), "/DessinBis/Link"));
  EXPECT_EQ(test::TextOf(scene(), "/DessinBis/Link/Caption"), "Ouvrir");
  EXPECT_TRUE(test::IsOn(scene(), "/DessinBis/Image"));

  Case("LinkOff")->SetContent();
  EXPECT_TRUE(test::IsOn(scene(), "/DessinBis"));
  EXPECT_FALSE(test::IsOn(scene(), "/DessinBis/Link"));
  // The caption is written even while the link is hidden, so it does not keep the "Ouvrir" of the
  // case before.
  EXPECT_EQ(test::TextOf(scene(), "/DessinBis/Link/Caption"), "Cliquez ici");
  EXPECT_EQ(test::TextOf(scene(), "/DessinBis/Text"), "Lien");
  EXPECT_FALSE(test::IsOn(scene(), "/DessinBis/Image"));
}

TEST_F(PicturePanelsTest, BisPanelOperationsShowTheLinkAndSetItsCaption) {
  auto* panel = Get<DessinPanelBis>("/DessinBis");
  // No setter runs in this test and the scene leaves the panel off, so it is switched on by hand.
  scene().FindPath("/DessinBis")->SetActive(true);
  panel->ActivateHtmlLinkButton(false);
  EXPECT_FALSE(test::IsOn(scene(), "/DessinBis/Link"));
  panel->ActivateHtmlLinkButton(true);
  panel->SetClickHereText("Voir");
  EXPECT_TRUE(test::IsOn(scene(), "/DessinBis/Link"));
  EXPECT_EQ(test::TextOf(scene(), "/DessinBis/Link/Caption"), "Voir");
}

TEST_F(PicturePanelsTest, V2ShowsItsPictureAndAnEmptyOneWhenAbsent) {
  Case("OnlyPicture")->SetContent();
  EXPECT_TRUE(test::IsOn(scene(), "/DessinV2"));
  EXPECT_EQ(Get<Image>("/DessinV2/Image")->picture.path, Pic("other.svg"));
  // Unlike the other picture panels, this one clears the picture and leaves the image object on.
  Case("NoPictureV2")->SetContent();
  EXPECT_TRUE(Get<Image>("/DessinV2/Image")->picture.empty());
  EXPECT_TRUE(test::IsOn(scene(), "/DessinV2/Image"));
}

TEST_F(PicturePanelsTest, ChapterTitleWithoutTextShowsTheChapterNameAndHidesBack) {
  Case("ChapterTitle")->SetContent();
  EXPECT_TRUE(test::IsOn(scene(), "/Title"));
  // The name comes from the caseName of the ChapterSetter two levels up, not from the subchapter
  // between them, which is called "Premiers pas".
  EXPECT_EQ(test::TextOf(scene(), "/Title/Text"), "Les bases");
  EXPECT_FALSE(test::IsOn(scene(), "/Title/Back"));
  EXPECT_TRUE(test::IsOn(scene(), "/Title/Next"));
  // The name is kept: a later showing does not look it up again.
  EXPECT_EQ(static_cast<TitleSetter*>(Case("ChapterTitle"))->titleText, "Les bases");
}

TEST_F(PicturePanelsTest, TitleWithItsOwnTextLeavesTheBackButtonAsItWas) {
  Case("OwnTitle")->SetContent();
  EXPECT_EQ(test::TextOf(scene(), "/Title/Text"), "Mon titre");
  // Back is on here because the scene starts it so, not because this title switched it on.
  EXPECT_TRUE(test::IsOn(scene(), "/Title/Back"));
  // Hides Back. The title with its own text, shown next, does not bring it back, so the button's
  // state depends on the title shown before.
  Case("ChapterTitle")->SetContent();
  Case("OwnTitle")->SetContent();
  EXPECT_EQ(test::TextOf(scene(), "/Title/Text"), "Mon titre");
  EXPECT_FALSE(test::IsOn(scene(), "/Title/Back"));
}

TEST_F(PicturePanelsTest, ChapterTitleOutsideAChapterIsLoggedAndNotShown) {
  // Stray has isTitle but no ChapterSetter above it, so there is no name to show. The setter logs
  // this and leaves the panel off with its old text.
  Get<TitleSetter>("/Stray")->SetContent();
  EXPECT_TRUE(log.ContainsPrefix("TitleSetter /Stray: a chapter title outside a chapter"));
  EXPECT_FALSE(test::IsOn(scene(), "/Title"));
  EXPECT_EQ(test::TextOf(scene(), "/Title/Text"), "old title");
}

TEST_F(PicturePanelsTest, InfoPanelPagesForwardThenHandsOverAndBackStopsAtTheFirst) {
  auto* info = Get<InfoPanel>("/Info");
  ASSERT_EQ(info->subContentPanels.size(), 3u);  // the inactive page too
  EXPECT_TRUE(test::IsOn(scene(), "/Info/Page0"));
  // The scene leaves Page2 active, so it is the info panel that switched it off when it started on
  // its first page.
  EXPECT_FALSE(test::IsOn(scene(), "/Info/Page2"));

  test::Tap(scene(), "/Info/Back");  // first page: nothing happens
  EXPECT_EQ(info->SubContentIndex, 0);
  EXPECT_TRUE(test::IsOn(scene(), "/Info/Page0"));

  // Two taps take the index from 0 through 1 to 2, the last page, and the pages passed are
  // switched off again.
  test::Tap(scene(), "/Info/Next");
  test::Tap(scene(), "/Info/Next");
  EXPECT_EQ(info->SubContentIndex, 2);
  EXPECT_TRUE(test::IsOn(scene(), "/Info/Page2"));
  EXPECT_FALSE(test::IsOn(scene(), "/Info/Page0"));
  EXPECT_FALSE(test::IsOn(scene(), "/Info/Page1"));

  // Past the last page the index stays at 2; the panel switches itself off and panelToActivate on.
  test::Tap(scene(), "/Info/Next");
  EXPECT_FALSE(test::IsOn(scene(), "/Info"));
  EXPECT_TRUE(test::IsOn(scene(), "/After"));
  // Shown again, the panel keeps its page.
  scene().FindPath("/Info")->SetActive(true);
  // The index is not set back when the panel closes, so Back leads from page 2 to page 1.
  EXPECT_EQ(info->SubContentIndex, 2);
  test::Tap(scene(), "/Info/Back");
  EXPECT_TRUE(test::IsOn(scene(), "/Info/Page1"));
}

TEST_F(PicturePanelsTest, InfoPanelWithoutPagesIsLogged) {
  // Logged while SetUp loads the scene, before this test does anything.
  EXPECT_TRUE(log.ContainsPrefix("InfoPanel /EmptyInfo: no InfoPanelSubContent page"));
  Get<InfoPanel>("/EmptyInfo")->SubContentPanelForward();  // no page: hands over, no crash
  // EmptyInfo names no panelToActivate either, so all that is left of handing over is switching
  // itself off.
  EXPECT_FALSE(test::IsOn(scene(), "/EmptyInfo"));
}

TEST_F(PicturePanelsTest, ExpertButtonHoldsTheQuizPanelAboveIt) {
  auto* button = Get<ExpertButton>("/Quiz/Expert/ExpertButton");
  // kScene gives the button no reference. It finds the panel two levels up, past the plain Expert
  // object between them.
  EXPECT_EQ(button->quizPanel.get(), Get<QuizPanel>("/Quiz"));
}

}  // namespace
}  // namespace cp
