// The course file's dialog form: the hierarchy it expands into, second-language
// lines, Arabic lines laid out for their boxes, and its messages.
#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "dialog/dialog_panel.h"
#include "platform/text/arabic_shaper.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// The shared panels' texts give the case texts their boxes.
constexpr const char* kScene = test::kCourseScene;

const std::string kHead = R"(languageButtons: {parent: /Select/Buttons}
languages:
  - alias: fr
    label: Français
    chapters:
      - name: A
        subchapters:
          - name: B
            cases:
)";

class DialogCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The files must exist because a missing picture is itself a load error, as the MissingPose
    // row shows. An empty svg element is enough, since the tests compare only paths.
    for (const char* pic : {"a-idle.svg", "a-talk.svg", "b-idle.svg", "b-talk.svg", "bg.svg"})
      test::WriteFile(dataDir.path() / "pics" / pic, "<svg xmlns='http://www.w3.org/2000/svg'/>");
  }
  // Writes the text as course/course.yaml, so that '../pics/' in a course leads to the files made
  // in SetUp. The returned list is empty when the load succeeds, and the file name is kept in path
  // because error messages start with it.
  std::vector<std::string> Load(const std::string& course) {
    path = test::WriteFile(dataDir.path() / "course" / "course.yaml", course);
    return test::LoadSceneText(scene(), kScene, path);
  }
  // Setters hold full paths without '..' steps, so the expected value is normalised too:
  // 'course/../pics/bg.svg' in the data directory has to come out as 'pics/bg.svg'.
  std::string Pic(const char* name) {
    return (dataDir.path() / "pics" / name).lexically_normal().string();
  }
  std::string path;
};

// Only the left bubble has a 'second' line, so one load covers a bubble with a translation and one
// without.
constexpr const char* kDialog = R"(              - dialog:
                  background: ../pics/bg.svg
                  characters:
                    - {idle: ../pics/a-idle.svg, talk: ../pics/a-talk.svg}
                    - {idle: ../pics/b-idle.svg, talk: ../pics/b-talk.svg}
                  bubbles:
                    - {speaker: left, text: "Bonjour !", second: "Hello!"}
                    - {speaker: right, text: "Salut Anna."}
)";

TEST_F(DialogCourseTest, ExpandsIntoASetterWithOneBubbleObjectPerLine) {
  auto errors = Load(kHead + kDialog);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The tree is created when its language is chosen; switch it on here.
  scene().FindPath("/Course fr")->SetActive(true);
  // The alias gives 'Course fr', while chapters, subchapters and cases are numbered from 1 and the
  // case name also carries its kind. The names A and B from the head do not appear in the path.
  const std::string casePath = "/Course fr/Chapter 1/Subchapter 1/Case 1 dialog";
  auto* setter = Get<DialogPanelSetter>(casePath);
  ASSERT_NE(setter, nullptr);
  EXPECT_EQ(setter->idleCharacters,
            (std::vector<Picture>{{Pic("a-idle.svg")}, {Pic("b-idle.svg")}}));
  EXPECT_EQ(setter->talkCharacters,
            (std::vector<Picture>{{Pic("a-talk.svg")}, {Pic("b-talk.svg")}}));
  EXPECT_EQ(setter->background.path, Pic("bg.svg"));
  // Asserted rather than expected, because the next lines index both entries.
  ASSERT_EQ(setter->dialogBubbles.size(), 2u);
  EXPECT_EQ(setter->dialogBubbles[0]->characterType, DialogBubbles::left);
  EXPECT_EQ(setter->dialogBubbles[1]->characterType, DialogBubbles::right);

  // With a second line: the bubble shows the course line, the second line is kept as native.
  auto* translation = Get<DialogTranslationSetter>(casePath + "/Bubble 1");
  ASSERT_NE(translation, nullptr);
  EXPECT_EQ(translation->englishText, "Bonjour !");
  EXPECT_EQ(translation->nativeText, "Hello!");
  EXPECT_EQ(test::TextOf(scene(), casePath + "/Bubble 1"), "Bonjour !");
  // Without a 'second' key the bubble gets no translation component at all, rather than one with
  // an empty line.
  EXPECT_EQ(Get<DialogTranslationSetter>(casePath + "/Bubble 2"), nullptr);
  EXPECT_EQ(test::TextOf(scene(), casePath + "/Bubble 2"), "Salut Anna.");
}

TEST_F(DialogCourseTest, ArabicLinesAreLaidOutForTheBubbleAndTheSecondLineForTheTranslationBox) {
  // The sentence has to be too wide for one line of the bubble, since the newline check at the end
  // depends on it.
  const std::string line = "مرحبا يا عمر، كيف حالك اليوم؟ هل انتهيت من العمل الذي بدأناه أمس معا؟";
  const std::string course = R"(languageButtons: {parent: /Select/Buttons}
languages:
  - alias: ar
    label: العربية
    arabic: true
    chapters:
      - name: أ
        subchapters:
          - name: ب
            cases:
              - dialog:
                  characters: [{idle: ../pics/a-idle.svg, talk: ../pics/a-talk.svg}]
                  bubbles:
                    - {speaker: left, text: ")" +
                             line + R"(", second: "Bonjour 12"}
)";
  auto errors = Load(course);
  ASSERT_TRUE(errors.empty()) << errors.front();
  scene().FindPath("/Course ar")->SetActive(true);
  const std::string bubble = "/Course ar/Chapter 1/Subchapter 1/Case 1 dialog/Bubble 1";
  auto* translation = Get<DialogTranslationSetter>(bubble);
  ASSERT_NE(translation, nullptr);
  // A French second line stays as written, digits included.
  EXPECT_EQ(translation->nativeText, "Bonjour 12");
  // A separate text, 620 by 200 with font size 38, repeats the wrapping outside the course. The
  // strings match only while these numbers give the same line breaks as the bubble's box in the
  // shared scene, so a change there has to be repeated here.
  GameObject* box = scene().CreateObject("Box");
  box->rect.sizeDelta = {620, 200};
  Text* boxText = box->AddComponent<Text>();
  boxText->size = 38;
  EXPECT_EQ(translation->englishText, CorrectArabicWrapped(line, kArabicDigits, *boxText));
  // Without this check the comparison above would also pass for a line that was never wrapped.
  EXPECT_NE(translation->englishText.find('\n'), std::string::npos);
}

// The table's cases: test::CourseFormError (name, course text, message after "course.yaml:").
using ErrorCase = test::CourseFormError;

class DialogCourseErrorsTest : public DialogCourseTest,
                               public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DialogCourseErrorsTest, NamesFileAndLine) {
  auto errors = Load(kHead + GetParam().course);
  ASSERT_FALSE(errors.empty());
  // Load has to run first because it sets path. For the first row the expected start is the course
  // path followed by ':12: a dialog bubble needs'. Only the start of a message is compared, and
  // other messages may stand beside it.
  const std::string expected = path + ":" + GetParam().expected;
  EXPECT_TRUE(test::HasMessageStartingWith(errors, expected));
}

const std::string kOneCharacter =
    "              - dialog:\n"
    "                  characters: [{idle: ../pics/a-idle.svg, talk: ../pics/a-talk.svg}]\n";

// The number in a row is the line of the node at fault: a bad bubble gives 12, missing 'bubbles'
// gives 11, where the dialog's content begins, and the one-line dialog without characters gives
// 10. Row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogCourseErrorsTest,
    ::testing::Values(
        ErrorCase{"UnknownSpeaker",
                  kOneCharacter + "                  bubbles: [{speaker: top, text: T}]\n",
                  "12: a dialog bubble needs a 'speaker': left, right or middle, got 'top'"},
        ErrorCase{"SpeakerWithoutCharacter",
                  kOneCharacter + "                  bubbles: [{speaker: right, text: T}]\n",
                  "12: speaker 'right' has no character (the dialog has 1)"},
        ErrorCase{"BubbleWithoutText",
                  kOneCharacter + "                  bubbles: [{speaker: left}]\n",
                  "12: a dialog bubble needs a 'text'"},
        ErrorCase{"NoBubbles", kOneCharacter, "11: a dialog needs 'bubbles'"},
        ErrorCase{"NoCharacters", "              - dialog: {bubbles: [{speaker: left, text: T}]}\n",
                  "10: a dialog needs 'characters'"},
        ErrorCase{"CharacterWithoutTalkPose",
                  "              - dialog:\n"
                  "                  characters: [{idle: ../pics/a-idle.svg}]\n"
                  "                  bubbles: [{speaker: left, text: T}]\n",
                  "11: a dialog character needs an 'idle' and a 'talk' picture"},
        ErrorCase{
            "MissingPose",
            "              - dialog:\n"
            "                  characters: [{idle: ../pics/a-idle.svg, talk: ../pics/no.svg}]\n"
            "                  bubbles: [{speaker: left, text: T}]\n",
            "11: picture file not found: ../pics/no.svg"},
        ErrorCase{
            "UnknownBubbleKey",
            kOneCharacter + "                  bubbles: [{speaker: left, text: T, voice: x}]\n",
            "12: unknown key 'voice' in a dialog bubble (keys: speaker, text, second)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cp
