// Choosing a language, the language-change control, and the Arabic text components.
#include "language/language_button.h"

#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "flow/game_manager.h"
#include "language/arabic_text_shapers.h"
#include "platform/files.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/view.h"
#include "progress/save_game_progress.h"
#include "screens/fade_panel.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Scene shared by the LanguageButtonTest cases. The UIActivator fields are wired by path, so
// renaming an object here means changing its path there and in the tests. Start and Fade begin
// inactive, so a test that finds them on knows that the action under test switched them on.
// Buttons is left empty because the course loader fills it with one button for each language, and
// the "?" label stands for a text that no choice has replaced yet.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - UIActivator:
          uiCanvasLanguageSelect: /LanguageSelect
          startGamePanel: /Start
          changeLanguageButton: /ChangeLanguage#ChangeLanguageButton
          fadePanel: /Fade#FadePanel
      - GOManager: {}
      - SaveGameProgress: {}
      - SaveLoadManager: {}
      - SetContentForDatabase: {}
  - name: LanguageSelect
    children:
      - name: Buttons
  - name: Start
    active: false
  - name: ChangeLanguage
    components:
      - ChangeLanguageButton: {changeLanguageText: ./Label#Text}
    children:
      - name: Label
        components: [{Text: {text: "?"}}]
  - name: Fade
    active: false
    components: [{FadePanel: {}}]
)";

// The parent path must name the Buttons object of kScene. The alias ties the parts together: fr
// gives the button /LanguageSelect/Buttons/fr, the tree "/Course fr" and the progress file
// /ChapterDatafr.json. Only ar sets the arabic flag, so the two languages cover both values of
// GameManager::IsArabic.
constexpr const char* kCourse = R"(
languageButtons: {parent: /LanguageSelect/Buttons}
languages:
  - alias: fr
    label: Français
    changeLanguageText: Changer de langue
    chapters:
      - name: Les bases
        subchapters:
          - name: Premiers pas
            cases: [{title: Bienvenue}]
  - alias: ar
    label: العربية
    arabic: true
    changeLanguageText: تغيير اللغة
    chapters:
      - name: الأساسيات
        subchapters:
          - name: الخطوات الأولى
            cases: [{title: مرحبا}]
)";

class LanguageButtonTest : public test::EngineTest {
 protected:
  // The component types must be registered before Load(), since the scene text names them.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  // Kept out of SetUp() so that a test can first put files into the data folder. A failed ASSERT
  // here returns from Load() only, and the test body goes on.
  void Load() {
    std::string course = test::WriteFile(dataDir.path() / "course" / "course.yaml", kCourse);
    auto errors = test::LoadSceneText(scene(), kScene, course);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
};

TEST_F(LanguageButtonTest, ChoosingSetsTheChangeLanguageLabelBeforeTheCourseStarts) {
  Load();
  EXPECT_FALSE(test::IsOn(scene(), "/Course ar"));
  test::Tap(scene(), "/LanguageSelect/Buttons/ar");
  // The label and the language are set at once; the start panel follows 0.5 s later.
  EXPECT_EQ(test::TextOf(scene(), "/ChangeLanguage/Label"), "تغيير اللغة");
  // No time has run since the tap, so the delayed start panel must still be off while the language
  // state below is already set.
  EXPECT_FALSE(test::IsOn(scene(), "/Start"));
  GameManager* gm = GameManager::Instance();
  EXPECT_TRUE(gm->IsArabic);
  EXPECT_EQ(gm->multiLanguageAlias, "ar");
  EXPECT_TRUE(test::IsOn(scene(), "/Course ar"));
  EXPECT_FALSE(test::IsOn(scene(), "/Course fr"));
  EXPECT_FALSE(test::IsOn(scene(), "/LanguageSelect"));
  // 0.6 s passes the 0.5 s delay with 0.1 s to spare.
  Run(0.6f);
  EXPECT_TRUE(test::IsOn(scene(), "/Start"));
}

// Both progress files exist before the scene loads, and their chapter names differ, so reading the
// file of the wrong alias would show up as "arabic entry".
TEST_F(LanguageButtonTest, ProgressLoadedIsTheOneStoredUnderTheChosenAlias) {
  ASSERT_TRUE(DataFolder::WriteAllText(
      "/ChapterDatafr.json",
      R"([{"chapterName":"Les bases","index":0,"subChapters":[],"chapterComplete":false}])"));
  ASSERT_TRUE(DataFolder::WriteAllText(
      "/ChapterDataar.json",
      R"([{"chapterName":"arabic entry","index":0,"subChapters":[],"chapterComplete":true}])"));
  Load();
  test::Tap(scene(), "/LanguageSelect/Buttons/fr");
  EXPECT_FALSE(GameManager::Instance()->IsArabic);
  EXPECT_EQ(test::TextOf(scene(), "/ChangeLanguage/Label"), "Changer de langue");
  // An assertion, because the next line indexes the first chapter.
  ASSERT_EQ(SaveGameProgress::Instance()->chapters.size(), 1u);
  EXPECT_EQ(SaveGameProgress::Instance()->chapters[0].chapterName, "Les bases");
}

TEST_F(LanguageButtonTest, ButtonLabelsShowTheLanguageShapedWhenArabic) {
  Load();
  EXPECT_EQ(test::TextOf(scene(), "/LanguageSelect/Buttons/fr/Label"), "Français");
  // The Arabic label was shaped once, when the selection screen was created.
  EXPECT_EQ(test::TextOf(scene(), "/LanguageSelect/Buttons/ar/Label"),
            CorrectArabic("العربية", kArabicDigits));
}

TEST_F(LanguageButtonTest, MissingTreeIsLoggedAndTheCourseDoesNotStart) {
  Load();
  auto* button = scene().FindPath("/LanguageSelect/Buttons/fr")->GetComponent<LanguageButton>();
  // Clearing the reference after loading leaves a button that still receives taps but has no
  // course tree to start.
  button->newMainSetter = nullptr;
  test::Tap(scene(), "/LanguageSelect/Buttons/fr");
  // Only the beginning of the message is compared, which leaves its remaining wording free to
  // change.
  EXPECT_TRUE(log.ContainsPrefix("LanguageButton fr: gameManager and newMainSetter"));
  EXPECT_TRUE(test::IsOn(scene(), "/LanguageSelect"));
  // The label is still set first, as the choice does before anything else.
  EXPECT_EQ(test::TextOf(scene(), "/ChangeLanguage/Label"), "Changer de langue");
}

TEST_F(LanguageButtonTest, ChangeLanguageShowsTheFadeCover) {
  Load();
  auto* change = scene().FindPath("/ChangeLanguage")->GetComponent<ChangeLanguageButton>();
  // Calls the handler directly instead of tapping. Fade is inactive in kScene, so finding it on is
  // the result of this call.
  change->OnClick();
  EXPECT_TRUE(test::IsOn(scene(), "/Fade"));
}

// The view is added here because kScene gives the control none. Visibility is read after half a
// second of running time, not right after Hide() or Show(), whereas the object itself must be
// active as soon as Show() returns.
TEST_F(LanguageButtonTest, ShowAndHideUseTheControlsView) {
  Load();
  GameObject* o = scene().FindPath("/ChangeLanguage");
  auto* view = o->AddComponent<UIView>();
  auto* change = o->GetComponent<ChangeLanguageButton>();
  change->Hide();
  Run(0.5f);
  EXPECT_FALSE(view->IsVisible());
  change->Show();
  EXPECT_TRUE(o->activeSelf());
  Run(0.5f);
  EXPECT_TRUE(view->IsVisible());
}

// Needs no scene file or course: each test builds its object in code and then starts the scene,
// which is when the shaping happens.
class ArabicTextComponentsTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
};

TEST_F(ArabicTextComponentsTest, UiTextIsShapedOnceWithArabicDigits) {
  GameObject* o = scene().CreateObject("Label");
  // The wrapped shaping breaks lines to the width of the text's box, so the box gets a width, and
  // 800 leaves room for this short text on one line.
  o->rect.sizeDelta = {800, 100};
  Text* text = o->AddComponent<Text>();
  text->text = "باب 12";
  o->AddComponent<ArabicUiTextShaper>();
  scene().Start();
  // The expected value is computed from the same component, so it uses the same box width and font
  // size as the shaper did.
  EXPECT_EQ(text->text, CorrectArabicWrapped("باب 12", kArabicDigits, *text));
  // Checks the digits apart from the shaping function: 12 must appear as the Arabic-Indic one
  // followed by the two, in that order.
  EXPECT_NE(text->text.find("\u0661\u0662"), std::string::npos);
  // A text set later is left as it is.
  text->text = "باب";
  // Switching the object off and on and then running two frames gives shaping on enable or on
  // update a chance to happen. The plain text must come through unchanged.
  o->SetActive(false);
  o->SetActive(true);
  Frames(2);
  EXPECT_EQ(text->text, "باب");
}

// The mesh text is compared with the unwrapped CorrectArabic, so no box size is set, and its
// digits must stay 12.
TEST_F(ArabicTextComponentsTest, MeshTextIsShapedWithLatinDigits) {
  GameObject* o = scene().CreateObject("Sign");
  Text3D* text = o->AddComponent<Text3D>();
  text->text = "باب 12";
  o->AddComponent<ArabicMeshTextShaper>();
  scene().Start();
  EXPECT_EQ(text->text, CorrectArabic("باب 12", kLatinDigits));
  EXPECT_NE(text->text.find("12"), std::string::npos);
}

}  // namespace
}  // namespace cp
