// Right-to-left languages in course files: the direction and digits a language
// gives its screens, the course's text boxes honoured by the panel texts that
// show them, and the checker's warnings about right-to-left screens.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/course_test_support.h"
#include "language/language_button.h"
#include "platform/ui/elements.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Writes a small course as YAML, loads it over the shared course scene and checks what the engine
// or the checker makes of it. Tests build the text from kHead and Language (or a hand-written
// language entry) and pass it to Load, which returns the errors and keeps the path and the
// warnings in the fixture for Warned and the expected messages. Load always works on the engine's
// current scene, so a test that loads again first gives the engine a new Scene.
class DirectionCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  // Loads `course` (as course/course.yaml) with the course scene and `more`
  // scene objects; the warnings land in `warnings`.
  std::vector<std::string> Load(const std::string& course, const std::string& more = "") {
    path = test::WriteFile(dataDir.path() / "course" / "course.yaml", course);
    SceneLoader loader(scene());
    loader.LoadText(std::string(test::kCourseScene) + more, "scene.yaml", "");
    LoadCourseFile(loader, path);
    // Start runs only after a load that finished well; a faulty course leaves the scene unstarted,
    // and Load still hands back its errors.
    if (loader.Finish()) scene().Start();
    warnings = loader.Warnings();
    return loader.Errors();
  }
  // Matches a part anywhere in a warning, so a test that expects false rules out all warnings that
  // mention the part.
  bool Warned(const std::string& part) const {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
  }
  std::string path;
  std::vector<std::string> warnings;
};

// `more` goes in verbatim between label and chapters, so it must be whole lines, indented by four
// spaces and ending in a newline, or empty.
std::string Language(const std::string& alias, const std::string& more) {
  return "  - alias: " + alias + "\n    label: " + alias + "\n" + more +
         "    chapters: [{name: A, subchapters: [{name: B, cases: [{title: T}]}]}]\n";
}
const std::string kHead = "languageButtons: {parent: /Select/Buttons}\nlanguages:\n";

TEST_F(DirectionCourseTest, ALanguageGivesItsScreensADirectionAndDigits) {
  struct Case {
    const char* name;
    const char* keys;
    LayoutDirection direction;
    DigitStyle digits;
  };
  // `arabic` sets both values, and `digits` overrides its digits; `direction: rtl` alone keeps
  // Latin digits, and `digits` alone keeps left to right.
  const Case cases[] = {
      {"French", "", LayoutDirection::LeftToRight, DigitStyle::Latin},
      {"Arabic", "    arabic: true\n", LayoutDirection::RightToLeft, DigitStyle::ArabicIndic},
      {"Arabic with Latin digits", "    arabic: true\n    digits: latin\n",
       LayoutDirection::RightToLeft, DigitStyle::Latin},
      {"another right-to-left script", "    direction: rtl\n", LayoutDirection::RightToLeft,
       DigitStyle::Latin},
      {"Latin with Arabic-Indic digits", "    digits: arabic-indic\n", LayoutDirection::LeftToRight,
       DigitStyle::ArabicIndic},
  };
  for (const Case& c : cases) {
    // Without a new scene, the course and the button of the previous case would still be there
    // under the same paths.
    Engine::Get().SetScene(std::make_unique<Scene>());
    auto errors = Load(kHead + Language("xx", c.keys));
    // The streamed part is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(errors.empty()) << c.name << ": " << errors.front();
    auto* button = Get<LanguageButton>("/Select/Buttons/xx");
    ASSERT_NE(button, nullptr) << c.name;
    button->OnClick();
    EXPECT_EQ(scene().direction, c.direction) << c.name;
    EXPECT_EQ(scene().digits, c.digits) << c.name;
  }
}

TEST_F(DirectionCourseTest, WrongDirectionsAndDigitsNameTheirLine) {
  auto errors = Load(kHead + Language("xx", "    direction: right\n    digits: hindi\n"));
  // Both faults come out of one load, in file order: a wrong direction does not keep the digits
  // from being checked.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], path + ":5: expected ltr or rtl, got 'right'");
  EXPECT_EQ(errors[1], path + ":6: expected arabic-indic or latin, got 'hindi'");
}

TEST_F(DirectionCourseTest, APanelTextShowsItsCasesInTheCoursesTextBox) {
  const std::string course = "textBoxes:\n  picture: {size: [380, 640]}\n" + kHead +
                             "  - alias: ar\n    label: ar\n    arabic: true\n"
                             "    chapters: [{name: A, subchapters: [{name: B, cases: "
                             "[{picture: {text: \"سلام باب سلام باب\"}}]}]}]\n";
  auto errors = Load(course);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The loader names the objects it makes by the alias, by a count from 1 and, for the case, by
  // its kind as well.
  GameObject* caseText = scene().FindPath("/Course ar/Chapter 1/Subchapter 1/Case 1 picture/Text");
  ASSERT_NE(caseText, nullptr);
  EXPECT_EQ(caseText->Size(), (Vec2{380, 640}));
  // The panel keeps its rectangle and lays the texts out in the box.
  Text* panel = Get<Text>("/Panels/Dessin/Text");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->gameObject()->Size(), (Vec2{760, 640}));
  EXPECT_EQ(panel->textBox, (Vec2{380, 640}));
}

// The leading newline and the two-space indent let this text continue the object list of the
// course scene. Logo has to stay ahead of Board, as a later test removes the first `mirror: false`
// it finds.
const std::string kScreens = R"(
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Continue
        components: [{Text: {text: "Continuer"}}]
      - name: Score
        components: [{Text: {text: "12"}}]
      - name: Logo
        mirror: false
        children:
          - name: Caption
            components: [{Text: {text: "Course Play"}}]
      - name: Board
        mirror: false
        children:
          - name: Cell
            components: [{Text: {text: ""}}]
)";

TEST_F(DirectionCourseTest, TheCheckerWarnsOfUntranslatedTextsAndOfTextsThatAreNotMirrored) {
  auto errors = Load(kHead + Language("fr", "") +
                         Language("ar", "    arabic: true\n    labels: {Bonjour: مرحبا}\n"),
                     kScreens);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(Warned(path +
                     ":6: language 'ar' reads right to left, but its labels leave 2 of the "
                     "screens' texts as the scene writes them, shown so on its mirrored screens: "
                     "\"Continuer\", \"Course Play\" (give each under labels)"))
      << ::testing::PrintToString(warnings);
  EXPECT_TRUE(Warned(path + ":6: the scene's object /Canvas/Logo is not mirrored (mirror: false) "
                            "but holds the text \"Course Play\" (/Canvas/Logo/Caption)"))
      << ::testing::PrintToString(warnings);
  // A cell filled at run time, and digits, are nothing to translate or align.
  EXPECT_FALSE(Warned("/Canvas/Board")) << ::testing::PrintToString(warnings);
  // The quotes are part of the search, so a 12 inside a path or a number cannot match.
  EXPECT_FALSE(Warned("\"12\"")) << ::testing::PrintToString(warnings);
  EXPECT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
}

TEST_F(DirectionCourseTest, NoWarningWithoutARightToLeftLanguageOrOnceEveryTextIsTranslated) {
  auto errors = Load(kHead + Language("fr", ""), kScreens);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);

  // A language without labels keeps the scene's texts on purpose.
  Engine::Get().SetScene(std::make_unique<Scene>());
  errors = Load(kHead + Language("ar", "    arabic: true\n"), kScreens);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(Warned("reads right to left")) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(Warned("not mirrored")) << ::testing::PrintToString(warnings);

  Engine::Get().SetScene(std::make_unique<Scene>());
  // Works on a copy, so kScreens stays whole. Taking out the first `mirror: false` makes Logo
  // mirrored, while Board keeps its own.
  errors = Load(kHead + Language("he", "    direction: rtl\n    labels: {Continuer: המשך}\n"),
                std::string(kScreens).replace(kScreens.find("        mirror: false\n"),
                                              std::string("        mirror: false\n").size(), ""));
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The logo's caption, mirrored now, still reads as the scene writes it.
  EXPECT_TRUE(Warned("\"Course Play\" (give each under labels)"))
      << ::testing::PrintToString(warnings);
  // Board is still not mirrored, but its cell is empty and so gives no warning.
  EXPECT_FALSE(Warned("not mirrored")) << ::testing::PrintToString(warnings);
}

TEST_F(DirectionCourseTest, TheOverflowWarningSaysWhetherTheTextIsDrawnSmallerOrCut) {
  // `words` is too long for the box at size 40 but fits at some smaller size; `many` does not fit
  // even at the smallest, so the two reach different warnings.
  std::string words, many;
  for (int i = 0; i < 16; ++i) words += "mot" + std::to_string(i) + " ";
  for (int i = 0; i < 400; ++i) many += "mot" + std::to_string(i) + " ";
  auto course = [&](const std::string& text) {
    return "textBoxes:\n  picture: {size: [760, 100], fontSize: 40}\n" + kHead +
           "  - alias: fr\n    label: fr\n    chapters: [{name: A, subchapters: [{name: B, "
           "cases: [{picture: {text: \"" +
           text + "\"}}]}]}]\n";
  };
  auto errors = Load(course(words));
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(Warned("the player draws it smaller, at size")) << ::testing::PrintToString(warnings);
  Engine::Get().SetScene(std::make_unique<Scene>());
  errors = Load(course(many));
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(Warned("even at size 28, the smallest the player draws it at, it needs"))
      << ::testing::PrintToString(warnings);
  EXPECT_TRUE(Warned("so its end is cut with an ellipsis")) << ::testing::PrintToString(warnings);
}

}  // namespace
}  // namespace cp
