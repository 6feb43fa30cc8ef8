// The course loader: the hierarchy it builds, the language buttons it adds,
// Arabic texts, and its messages with file and line.
#include "loader/course_loader.h"

#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "dialog/picture_panels.h"
#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "language/language_button.h"
#include "platform/text/arabic_shaper.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Loads small YAML courses into a test scene and checks the objects, language buttons and error
// messages that result. Most tests go through the fixture's Load, which writes the text to a file,
// keeps its path and returns the errors; the tree is then looked up by object paths such as
// "/Course fr/Chapter 1". The parameterised tests reuse the fixture with faulty courses and
// compare messages built from the kept path and a line number. The last tests cover folder names,
// the limit on expanded aliases and a missing file.
constexpr const char* kScene = test::kCourseScene;

class CourseLoaderTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The loader reports a picture file it cannot find, so the two pictures the courses name must
    // exist before loading. They sit in pics beside the course folder, which is why the courses
    // write ../pics/a.svg.
    for (const char* pic : {"a.svg", "b.svg"})
      test::WriteFile(dataDir.path() / "pics" / pic, "<svg xmlns='http://www.w3.org/2000/svg'/>");
  }
  // Writes the course as course/course.yaml and loads it with the scene above.
  std::vector<std::string> Load(const std::string& course) {
    path = test::WriteFile(dataDir.path() / "course" / "course.yaml", course);
    return test::LoadSceneText(scene(), kScene, path);
  }
  std::string path;
};

// Holds the forms the first test tells apart: counted given and left out, an empty and a written
// title, a picture without text or without image, and pictureOnly as a bare path and as a mapping.
constexpr const char* kCourse = R"(languageButtons: {parent: /Select/Buttons}
languages:
  - alias: fr
    label: Français
    changeLanguageText: Changer
    chapters:
      - name: Intro
        counted: false
        subchapters:
          - name: Bonjour
            badges: [{text: Bien, image: ../pics/a.svg}]
            cases:
              - title: ""
              - picture: {text: "Texte un", image: ../pics/a.svg}
      - name: Bases
        trophy: {empty: ../pics/b.svg}
        badges: [{text: Fini, image: ../pics/a.svg, trophy: ../pics/b.svg, maxPercentage: 50}]
        subchapters:
          - name: Un
            customBadge: ../pics/b.svg
            cases:
              - title: Mon titre
              - picture: {text: "Sans image"}
              - pictureLink: {text: Lien, image: ../pics/b.svg, link: true, linkText: Ouvrir}
              - pictureOnly: ../pics/b.svg
              - pictureOnly: {image: ../pics/a.svg}
          - name: Deux
            cases: [{picture: {image: ../pics/a.svg}}]
  - alias: en
    label: English
    chapters:
      - name: Basics
        subchapters: [{name: One, cases: [{title: Hello}]}]
)";

TEST_F(CourseLoaderTest, ExpandsIntoTheContentTreeHierarchy) {
  auto errors = Load(kCourse);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Course paths are relative to the course file, so ../pics/a.svg is stored as the normalised
  // full path. The comparison is on strings, and a leftover "course/.." would make it fail.
  auto pic = [&](const char* name) {
    return (dataDir.path() / "pics" / name).lexically_normal().string();
  };

  // One inactive root per language, under the scene.
  GameObject* fr = scene().FindPath("/Course fr");
  ASSERT_NE(fr, nullptr);
  // A root stays off until its language is chosen; the button test below taps en and expects only
  // that tree on.
  EXPECT_FALSE(fr->activeSelf());
  EXPECT_NE(fr->GetComponent<MainSetter>(), nullptr);
  EXPECT_NE(Get<MainSetter>("/Course en"), nullptr);
  ASSERT_EQ(fr->childCount(), 2);

  auto* intro = Get<ChapterSetter>("/Course fr/Chapter 1");
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->caseName, "Intro");
  EXPECT_FALSE(intro->count);
  auto* bases = Get<ChapterSetter>("/Course fr/Chapter 2");
  EXPECT_TRUE(bases->count);
  EXPECT_EQ(bases->emptyTrophyImage.path, pic("b.svg"));
  ASSERT_EQ(bases->chapterBadgeContent.size(), 1u);
  EXPECT_EQ(bases->chapterBadgeContent[0].infoText, "Fini");
  EXPECT_EQ(bases->chapterBadgeContent[0].badgeImage.path, pic("a.svg"));
  EXPECT_EQ(bases->chapterBadgeContent[0].winTrophyImage.path, pic("b.svg"));
  EXPECT_EQ(bases->chapterBadgeContent[0].maxPercentage, 50);

  auto* bonjour = Get<SubChapterSetter>("/Course fr/Chapter 1/Subchapter 1");
  ASSERT_NE(bonjour, nullptr);
  EXPECT_EQ(bonjour->subChapterName, "Bonjour");
  ASSERT_EQ(bonjour->subChapterBadgeContent.size(), 1u);
  EXPECT_EQ(bonjour->subChapterBadgeContent[0].infoText, "Bien");
  EXPECT_EQ(Get<SubChapterSetter>("/Course fr/Chapter 2/Subchapter 1")->customBadge.path,
            pic("b.svg"));

  // Cases: one object each with its setter, the text in a "Text" child.
  const std::string un = "/Course fr/Chapter 2/Subchapter 1/";
  auto* chapterTitle = Get<TitleSetter>("/Course fr/Chapter 1/Subchapter 1/Case 1 title");
  ASSERT_NE(chapterTitle, nullptr);
  EXPECT_TRUE(chapterTitle->isTitle);  // empty: shows the chapter's name
  auto* ownTitle = Get<TitleSetter>(un + "Case 1 title");
  EXPECT_FALSE(ownTitle->isTitle);
  EXPECT_EQ(test::TextOf(scene(), un + "Case 1 title/Text"), "Mon titre");
  EXPECT_EQ(test::TextOf(scene(), un + "Case 2 picture/Text"), "Sans image");
  EXPECT_TRUE(Get<DessinPanelSetter>(un + "Case 2 picture")->infoImage.empty());
  auto* link = Get<DessinPanelSetterBis>(un + "Case 3 pictureLink");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->activateHtmlLinkButton);
  EXPECT_EQ(link->clickHereText, "Ouvrir");
  EXPECT_EQ(link->infoImage.path, pic("b.svg"));
  EXPECT_EQ(Get<DessinPanelV2Setter>(un + "Case 4 pictureOnly")->infoImage.path, pic("b.svg"));
  EXPECT_EQ(Get<DessinPanelV2Setter>(un + "Case 5 pictureOnly")->infoImage.path, pic("a.svg"));
  // A picture case without text has no text object (the panel keeps its text).
  EXPECT_EQ(scene().FindPath("/Course fr/Chapter 2/Subchapter 2/Case 1 picture")->childCount(), 0);

  // The case texts are laid out like the panel text that shows them.
  GameObject* textObject = scene().FindPath(un + "Case 2 picture/Text");
  // The course has no textBoxes entry, so the size comes from the scene's panel text; an entry
  // would replace it, as the template test shows with 500 by 300.
  EXPECT_EQ(textObject->Size(), (Vec2{760, 640}));

  // Switched on, the tree numbers itself in the file's order.
  fr->SetActive(true);
  auto* root = fr->GetComponent<MainSetter>();
  ASSERT_EQ(root->chapterSetters.size(), 2u);
  // Ids and indexes count from 0 while the object names count from 1, so "Chapter 1" has ChapterId
  // 0 and "Case 3 pictureLink" is contentPanels[2].
  EXPECT_EQ(root->chapterSetters[0]->ChapterId, 0);
  EXPECT_EQ(root->chapterSetters[1]->ChapterId, 1);
  ASSERT_EQ(bases->subChapters.size(), 2u);
  auto* subUn = bases->subChapters[0].get();
  ASSERT_EQ(subUn->contentPanels.size(), 5u);
  EXPECT_EQ(subUn->contentPanels[2].get(), link);
  EXPECT_EQ(subUn->contentPanels[4]->LocalContentIndex, 4);
  EXPECT_EQ(ownTitle->titleText, "Mon titre");
}

TEST_F(CourseLoaderTest, AddsOneLanguageButtonPerLanguageInTheSelectionScreen) {
  auto errors = Load(kCourse);
  ASSERT_TRUE(errors.empty()) << errors.front();
  GameObject* buttons = scene().FindPath("/Select/Buttons");
  ASSERT_EQ(buttons->childCount(), 2);
  // Buttons follow the order of the languages in the file and take the alias as their object name,
  // which the paths further down depend on.
  EXPECT_EQ(buttons->GetChild(0)->name, "fr");
  EXPECT_EQ(buttons->GetChild(1)->name, "en");
  auto* fr = buttons->GetChild(0)->GetComponent<LanguageButton>();
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->languageAlias, "fr");
  EXPECT_FALSE(fr->isArabic);
  EXPECT_EQ(fr->changeLanguageText, "Changer");
  // The button must hold the very MainSetter in its language's tree: tapping en below is expected
  // to switch on that tree and leave fr off.
  EXPECT_EQ(fr->newMainSetter.get(), Get<MainSetter>("/Course fr"));
  EXPECT_EQ(fr->gameManager.get(), Get<GameManager>("/GameManager"));
  EXPECT_EQ(test::TextOf(scene(), "/Select/Buttons/en/Label"), "English");

  test::Tap(scene(), "/Select/Buttons/en");
  EXPECT_TRUE(test::IsOn(scene(), "/Course en"));
  EXPECT_FALSE(test::IsOn(scene(), "/Course fr"));
}

TEST_F(CourseLoaderTest, UsesTheScenesButtonTemplateAndTextBoxes) {
  // Appended to the shared scene as a further top-level key. The local name hides the fixture's
  // scene(), hence this->scene() below.
  const std::string scene = std::string(kScene) + R"(
templates:
  pill:
    rect: {size: [300, 90]}
    components: [{Image: {color: "#FF0000"}}]
    children: [{name: Caption, components: [{Text: {size: 20}}]}]
)";
  const std::string course = R"(languageButtons: {parent: /Select/Buttons, template: pill}
textBoxes:
  picture: {size: [500, 300], fontSize: 28}
languages:
  - alias: fr
    label: Français
    chapters: [{name: A, subchapters: [{name: B, cases: [{picture: {text: T}}]}]}]
)";
  path = test::WriteFile(dataDir.path() / "course" / "course.yaml", course);
  auto errors = test::LoadSceneText(this->scene(), scene, path);
  ASSERT_TRUE(errors.empty()) << errors.front();
  GameObject* button = this->scene().FindPath("/Select/Buttons/fr");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->rect.sizeDelta, (Vec2{300, 90}));
  // The pill template has no Button of its own, so the loader has to add it; the label likewise
  // goes into the template's Text although that child is called Caption.
  EXPECT_NE(button->GetComponent<Button>(), nullptr);
  EXPECT_EQ(test::TextOf(this->scene(), "/Select/Buttons/fr/Caption"), "Français");
  GameObject* text =
      this->scene().FindPath("/Course fr/Chapter 1/Subchapter 1/Case 1 picture/Text");
  EXPECT_EQ(text->Size(), (Vec2{500, 300}));
  EXPECT_EQ(text->GetComponent<Text>()->size, 28);
}

TEST_F(CourseLoaderTest, ArabicTextsAreShapedForTheirBoxes) {
  const std::string course = R"(languageButtons: {parent: /Select/Buttons}
languages:
  - alias: ar
    label: العربية
    arabic: true
    changeLanguageText: تغيير اللغة
    chapters:
      - name: الفصل 1
        badges: [{text: ممتاز, image: ../pics/a.svg}]
        subchapters:
          - name: مرحبا
            cases:
              - title: ""
              - picture: {text: "سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب 12"}
)";
  auto errors = Load(course);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Names, badge texts and button texts are compared in the order they were written, so shaping
  // them at load time would break these checks.
  EXPECT_EQ(Get<ChapterSetter>("/Course ar/Chapter 1")->caseName, "الفصل 1");
  EXPECT_EQ(Get<ChapterSetter>("/Course ar/Chapter 1")->chapterBadgeContent[0].infoText, "ممتاز");
  EXPECT_EQ(Get<SubChapterSetter>("/Course ar/Chapter 1/Subchapter 1")->subChapterName, "مرحبا");
  Text* text = Get<Text>("/Course ar/Chapter 1/Subchapter 1/Case 2 picture/Text");
  const std::string logical = "سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب 12";
  // Texts stay as written; what is drawn is shaped and wrapped for the box.
  EXPECT_EQ(text->text, logical);
  // The wrapping takes the Text itself so that it can wrap for that object's box. The written text
  // has no newline, so one found here can only come from wrapping.
  EXPECT_NE(CorrectArabicWrapped(text->text, kArabicDigits, *text).find('\n'), std::string::npos)
      << "wrapped to the 760 wide box";
  EXPECT_EQ(Get<LanguageButton>("/Select/Buttons/ar")->changeLanguageText, "تغيير اللغة");
  EXPECT_TRUE(Get<LanguageButton>("/Select/Buttons/ar")->isArabic);
}

// The table's cases: test::CourseFormError (name, course text, message after "course.yaml:").
using ErrorCase = test::CourseFormError;

// Inherits SetUp and Load, so each row runs as its own test with the two pictures in place;
// MissingPicture therefore fails on none.svg alone.
class CourseErrorsTest : public CourseLoaderTest,
                         public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CourseErrorsTest, NamesFileAndLine) {
  auto errors = Load(GetParam().course);
  ASSERT_FALSE(errors.empty());
  // A row's expected text begins with the line number, so the full start reads like
  // "course.yaml:10: unknown key" with the folder in front.
  const std::string expected = path + ":" + GetParam().expected;
  // Only the start is compared, which lets a row stop early, as UnknownKind does after "dialog".
  // The same start must also be in the log.
  EXPECT_TRUE(test::HasMessageStartingWith(errors, expected));
  EXPECT_TRUE(log.ContainsPrefix(expected));
}

// The three lines every case below starts with.
const std::string kHead = "languageButtons: {parent: /Select/Buttons}\nlanguages:\n  - alias: fr\n";
const std::string kTree = kHead +
                          "    label: F\n"
                          "    chapters:\n"
                          "      - name: A\n"
                          "        subchapters:\n"
                          "          - name: B\n"
                          "            cases:\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CourseErrorsTest,
    ::testing::Values(
        ErrorCase{"UnknownKind", kTree + "              - title: T\n              - quizz: {}\n",
                  "11: unknown case kind 'quizz' (kinds: title, picture, pictureLink, pictureOnly, "
                  "dialog"},
        ErrorCase{"UnknownCaseKey", kTree + "              - picture: {text: T, colour: red}\n",
                  "10: unknown key 'colour' in a picture case (keys: text, image)"},
        ErrorCase{"TwoKindsInOneCase", kTree + "              - {title: T, picture: {}}\n",
                  "10: expected one case like"},
        ErrorCase{"UnknownChapterKey",
                  kHead + "    label: F\n    chapters:\n      - name: A\n        count: true\n",
                  "7: unknown key 'count' in a chapter (keys: name, counted, trophy, badges, "
                  "subchapters)"},
        ErrorCase{"UnknownTopKey", "langs: []\n", "1: unknown key 'langs' in a course"},
        ErrorCase{"UnknownLanguageKey", kHead + "    label: F\n    rtl: true\n",
                  "5: unknown key 'rtl' in a language"},
        ErrorCase{"CasesNotAList", kTree + "              title: T\n",
                  "10: expected a list of cases"},
        ErrorCase{"NoLanguage", "languages: []\n", "1: a course needs at least one language"},
        ErrorCase{"MissingAlias", "languages:\n  - label: F\n", "2: a language needs an 'alias'"},
        ErrorCase{"LabelsNotAMapping", kHead + "    label: F\n    labels: [Continuer]\n",
                  "5: expected the screens' labels as a mapping of the scene's texts"},
        ErrorCase{"RepeatedAlias", kHead + "    label: F\n  - alias: fr\n    label: G\n",
                  "5: language alias 'fr' given twice"},
        ErrorCase{"WrongFlag",
                  kHead + "    label: F\n    chapters:\n      - name: A\n        counted: maybe\n",
                  "7: expected true or false, got 'maybe'"},
        ErrorCase{"MissingPicture", kTree + "              - picture: {image: ../pics/none.svg}\n",
                  "10: picture file not found: ../pics/none.svg"},
        ErrorCase{"UnknownBadgeKey",
                  kTree + "              - title: T\n            badges: [{text: X, picture: a}]\n",
                  "11: unknown key 'picture' in a subchapter badge (keys: text, image)"},
        ErrorCase{"MissingButtonsParent",
                  "languageButtons: {parent: /Nowhere}\nlanguages:\n  - {alias: fr, label: F}\n",
                  "1: the scene has no object /Nowhere for the language buttons"},
        ErrorCase{"InvalidYaml", kTree + "              - title: [unclosed\n", "11: invalid YAML"},
        ErrorCase{"AliasWithSlashes", "languages:\n  - {label: F, alias: ../../etc}\n",
                  "2: language alias '../../etc' cannot be part of a file name"},
        ErrorCase{"AliasWithAHash", "languages:\n  - label: F\n    alias: 'fr#1'\n",
                  "3: language alias 'fr#1' cannot be part of a file name"},
        ErrorCase{"AliasWithAControlCharacter", "languages:\n  - label: F\n    alias: \"f\\tr\"\n",
                  "3: language alias 'f\\x09r' cannot be part of a file name"},
        ErrorCase{"UnsafeCourseId", "id: ../other\nlanguages:\n  - {alias: fr, label: F}\n",
                  "1: course id '../other' cannot name a folder"},
        ErrorCase{"HiddenCourseId", "id: .hidden\nlanguages:\n  - {alias: fr, label: F}\n",
                  "1: course id '.hidden' cannot name a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CourseLoaderTest, TheCourseFolderIsTheIdOrTheFileName) {
  struct Case {
    std::string file, text, folder;
  };
  // The id wins if it is a valid folder name. Otherwise the file name without its last extension
  // is used, with some characters replaced: "a.b.yaml" gives a.b, then a_b, and the # of "Mon
  // cours #1" becomes an underscore while its spaces stay. Dots are therefore kept in an id only.
  // YAML that cannot be parsed also falls back to the file name.
  const std::vector<Case> cases = {
      {"course.yaml", "id: demo-2024_fr.v2\n", "demo-2024_fr.v2"},
      {"course.yaml", "product: P\n", "course"},
      {"Mon cours #1.yaml", "product: P\n", "Mon cours _1"},
      {"a.b.yaml", "id: ../x\n", "a_b"},  // an unsafe id is the loader's error
      {"broken.yaml", "id: [unclosed\n", "broken"},
  };
  for (const Case& c : cases) {
    const std::string file = test::WriteFile(dataDir.path() / "ids" / c.file, c.text);
    EXPECT_EQ(CourseFolderName(file), c.folder) << c.file;
  }
}

// Sixty chapters of sixty subchapters of sixty cases, through aliases, from a
// file of 1 kB: refused before anything is built.
TEST_F(CourseLoaderTest, AliasesThatExpandPastTheLimitAreRefused) {
  // The first item anchored, then 59 aliases of it.
  auto sixty = [](const std::string& anchor, const std::string& first) {
    // An anchor has to come before its aliases, so the first item carries it and the loop starts
    // at 1: one item and 59 aliases make sixty.
    std::string list = "[&" + anchor + " " + first;
    for (int i = 1; i < 60; ++i) list += ", *" + anchor;
    return list + "]";
  };
  // Built from the inside out, with each list placed in the first item of the next. That gives 60
  // * 60 * 60 = 216,000 cases; with a mapping, a key and a value for each, they come to 648,000
  // nodes, above the 500,000 in the message.
  const std::string cases = sixty("case", "{title: T}");
  const std::string subchapters = sixty("sub", "{name: B, cases: " + cases + "}");
  const std::string chapters = sixty("chapter", "{name: A, subchapters: " + subchapters + "}");
  auto errors = Load(kHead + "    label: F\n    chapters: " + chapters + "\n");
  // Exactly one error: the refusal ends the load, so no follow-up messages about the content may
  // appear.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], path +
                           ": the file is too large once its aliases are expanded (more than "
                           "500000 values or 64 MB of text)");
  EXPECT_EQ(scene().FindPath("/Course fr"), nullptr);
}

TEST_F(CourseLoaderTest, UnreadableFileIsAnError) {
  SceneLoader loader(scene());
  // The failure must show twice: as a false return and as one message kept in the loader.
  EXPECT_FALSE(LoadCourseFile(loader, (dataDir.path() / "missing.yaml").string()));
  ASSERT_EQ(loader.Errors().size(), 1u);
  EXPECT_NE(loader.Errors()[0].find("cannot read the course file"), std::string::npos);
}

}  // namespace
}  // namespace cp
