// courseplay --check: each typical mistake of a course author gives exactly
// one line, "file:line: error|warning: message", and the exit code says
// whether there was an error. The demo course is clean.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// A small two-language course; the line numbers below count from its first line.
const std::string kBase =
    R"(languageButtons: {parent: /Canvas/LanguageSelect/Buttons, template: languageButton}
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Un
        subchapters:
          - name: A
            cases:
              - title: Bonjour
              - picture: {text: "Un texte.", image: pics/ok.svg}
  - alias: ar
    label: العربية
    arabic: true
    chapters:
      - name: واحد
        subchapters:
          - name: أ
            cases:
              - title: مرحبا
              - picture: {text: "نص.", image: pics/ok.svg}
)";

// One row of the mistake table. The trailing members have empty defaults, so a row that changes
// only the course can stop after `message`; a row that changes only the scene has to pass two
// empty strings first to reach `sceneFind`.
struct Mistake {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits, as GoogleTest requires.
  const char* name;
  // Only the first match of `find` in the course is replaced. It has to match exactly, spaces and
  // line breaks included, or the test stops before the program is run.
  std::string find, replace;  // the change to the base course
  int line;                   // where the one line points
  // Checked twice: as the word in the printed line, and through the exit code, which has to be 1
  // for "error" and 0 for anything else.
  const char* level;          // "error" or "warning"
  const char* message;        // part of the message
  // A second change to the course (the same case in the other language).
  std::string find2 = {}, replace2 = {};
  // A change to a copy of the default scene, checked with --scene.
  std::string sceneFind = {}, sceneReplace = {};
};

// A case added after the French picture, on line 12.
std::string Added(const std::string& kase) {
  return "              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n              - " +
         kase + "\n";
}
const std::string kFrenchPicture =
    "              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n";
// A right answer for rows about something else, such as bets or the number of answers, so that a
// missing right answer does not add a second line to the output.
const std::string kRight = "{text: Oui, correct: true}";
// The Arabic language, left out where a case is added to the French one only
// and checked against the scene (which happens after the trees are compared).
const std::string kArabic = kBase.substr(kBase.find("  - alias: ar\n"));

// Gives 120 times three words, 360 words or 2040 characters, which is too much for the picture's
// text box even before the text size is raised.
std::string LongText() {
  std::string t;
  for (int i = 0; i < 120; ++i) t += "beaucoup de mots ";
  return t;
}

// A text of `n` words.
std::string Words(int n) {
  // The space goes before each word except the first, so `Words(3)` is "mots mots mots" with no
  // space at either end, and `Words(0)` is empty. The overflow tests depend on the exact number of
  // words: 70 are too many at the largest size, while 45 still fit.
  std::string t;
  for (int i = 0; i < n; ++i) t += i ? " mots" : "mots";
  return t;
}

// Each row has to cause exactly one output line, so a change that would also trip another check
// needs a second change to silence it. Rows with `kArabic` and an empty replacement drop the
// second language for that reason, and the dialog row gives both languages a dialog so that their
// cases still match. The strings used here are defined above the table because globals of one
// source file are initialised in the order they are written.
const Mistake kMistakes[] = {
    {"UnknownKind", "- picture: {text: \"Un", "- pictur: {text: \"Un", 11, "error",
     "unknown case kind 'pictur'"},
    {"MissingPicture", "image: pics/ok.svg}\n  - alias", "image: pics/none.svg}\n  - alias", 11,
     "error", "picture file not found: pics/none.svg"},
    {"BadIndentation", "              - title: Bonjour", "             - title: Bonjour", 11,
     "error", "invalid YAML"},
    {"RepeatedAlias", "alias: ar", "alias: fr", 12, "error", "language alias 'fr' given twice"},
    {"MissingLabel", "    label: Français\n", "", 3, "error", "language 'fr' needs a 'label'"},
    {"MisspeltKey", "        subchapters:\n          - name: A",
     "        subchapter:\n          - name: A", 7, "error",
     "unknown key 'subchapter' in a chapter"},
    {"WrongFlag", "      - name: Un\n", "      - name: Un\n        counted: maybe\n", 7, "error",
     "expected true or false, got 'maybe'"},
    {"EmptySubchapter",
     "            cases:\n              - title: Bonjour\n              - picture: {text: \"Un "
     "texte.\", image: pics/ok.svg}\n",
     "            cases: []\n", 8, "error", "subchapter 1 has no cases"},
    {"EmptyChapter",
     "        subchapters:\n          - name: A\n            cases:\n              - title: "
     "Bonjour\n              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n",
     "        subchapters: []\n", 6, "error", "chapter 1 has no subchapters"},
    {"EmptyLanguage",
     "    chapters:\n      - name: Un\n        subchapters:\n          - name: A\n            "
     "cases:\n              - title: Bonjour\n              - picture: {text: \"Un texte.\", "
     "image: pics/ok.svg}\n",
     "", 3, "error", "language 'fr' has no chapters"},
    {"TextFileNamedPng", "image: pics/ok.svg}\n  - alias", "image: pics/notes.png}\n  - alias", 11,
     "error", "picture notes.png is not a decodable png image"},
    {"TreesDiffer",
     "              - title: مرحبا\n              - picture: {text: \"نص.\", image: pics/ok.svg}\n",
     "              - title: مرحبا\n", 18, "warning",
     "'ar' and 'fr' differ: subchapter 1/1 has the cases [title] against [title, picture]"},
    {"RichTextInArabic", "{text: \"نص.\"", "{text: \"<b>نص</b>.\"", 21, "error",
     "rich-text tags (<b>, <i>, <color>, <size>) break the word order of an Arabic text"},
    {"TextOverflows", "{text: \"Un texte.\"", "{text: \"" + LongText() + "\"", 11, "warning",
     "the text needs"},
    {"TextOverflowsAtTheLargestTextSize", "{text: \"Un texte.\"", "{text: \"" + Words(70) + "\"", 11,
     "warning", "at the text size of 150 % the text needs 18 lines in its box of 760x640, where 15 "
     "fit once it has grown to 760x1080"},
    {"SvgText", "image: pics/ok.svg}\n  - alias", "image: pics/label.svg}\n  - alias", 11,
     "warning", "picture label.svg holds SVG text, which the player does not draw"},
    {"EmptyQuestion", "              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n",
     "              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n"
     "              - quiz: {question: \"\", answers: [{text: Oui, correct: true}, {text: Non}]}\n",
     12, "error", "the 'question' of a quiz case is empty"},
    // Quizzes that can never be answered right.
    {"QuizWithoutARightAnswer", kFrenchPicture,
     Added("quiz: {question: \"Oui ?\", answers: [{text: Oui}, {text: Non}]}"), 12, "error",
     "a quiz case has no right answer, so it can never be answered right"},
    {"StakeChoiceWithoutARightAnswer", kFrenchPicture,
     Added("stakeChoice: {question: \"Oui ?\", answers: [{text: Oui}], bets: [1, 3, 5]}"), 12,
     "error", "a stakeChoice case has no right answer"},
    {"ImageQuizWithoutARightAnswer", kFrenchPicture,
     Added("imageQuiz: {question: \"Laquelle ?\", answers: [{image: pics/ok.svg, text: A}, "
           "{image: pics/ok.svg, text: B}]}"),
     12, "error", "an imageQuiz case has no right answer"},
    {"SliderMarkOffAWholePosition", kFrenchPicture,
     Added("sliderQuiz: {question: \"Combien ?\", marks: [{text: \"un tiers\", at: 33.5, "
           "correct: true}]}"),
     12, "error",
     "the right mark is at 33.5, where the handle snaps but the answer is taken as 33"},
    {"SliderMarkBeyond100", kFrenchPicture,
     Added("sliderQuiz: {question: \"Combien ?\", marks: [{text: trop, at: 120, correct: true}]}"),
     12, "error", "expected a position from 0 to 100, got '120'"},
    // Scores that would go below zero.
    {"NegativeBet", kFrenchPicture,
     Added("stakeChoice: {question: \"Oui ?\", answers: [" + kRight + "], bets: [1, -3, 5]}"), 12,
     "error", "a bet must not be negative: a right answer would take the score below zero"},
    {"NegativeStakePoints", kFrenchPicture,
     Added("stake: {question: \"Oui ?\", answers: [" + kRight + "], points: -2}"), 12, "error",
     "the points of a stake case must not be negative"},
    // Cases the default scene cannot show.
    {"FewerBetsThanBetButtons", kFrenchPicture,
     Added("stakeChoice: {question: \"Oui ?\", answers: [" + kRight + "], bets: [1, 3]}"), 12,
     "error", "a stakeChoice case needs a bet for each of the scene's 3 bet buttons, got 2",
     kArabic, ""},
    {"MoreAnswersThanAnswerButtons", kFrenchPicture,
     Added("quiz: {question: \"Oui ?\", answers: [" + kRight +
           ", {text: B}, {text: C}, {text: D}, {text: E}]}"),
     12, "error", "a quiz case has 5 answers, but the scene's panel /Canvas/QuizPanel has 4 answer",
     kArabic, ""},
    {"MorePicturesThanAContainerHolds", kFrenchPicture,
     Added("imageQuiz: {question: \"Laquelle ?\", answers: [{image: pics/ok.svg, text: A, "
           "correct: true}, {image: pics/ok.svg, text: B}, {image: pics/ok.svg, text: C}, "
           "{image: pics/ok.svg, text: D}, {image: pics/ok.svg, text: E}]}"),
     12, "error", "an imageQuiz case has 5 pictures, but no container of the scene's panel",
     kArabic, ""},
    // A survey entry whose panel, in the scene given with --scene, has nowhere to type.
    {"SurveyEntryThePanelCannotTake", "    label: Français\n",
     "    label: Français\n    surveys: [{entries: [{input: {}}]}]\n", 5, "error",
     "an input entry cannot be answered: the input panel /Canvas/SurveyInput has no input field",
     "", "", ", inputField: ./Card/Field#InputField", ""},
    // Warnings.
    {"DialogWithTheSecondLineInPart", kFrenchPicture,
     "              - dialog: {characters: [{idle: pics/ok.svg, talk: pics/ok.svg}], bubbles: "
     "[{speaker: left, text: Bonjour, second: Hello}, {speaker: left, text: Salut}]}\n",
     11, "warning", "bubble 2 of this dialog has no 'second' line while 1 have one",
     "              - picture: {text: \"نص.\", image: pics/ok.svg}\n",
     "              - dialog: {characters: [{idle: pics/ok.svg, talk: pics/ok.svg}], bubbles: "
     "[{speaker: left, text: مرحبا, second: Bonjour}]}\n"},
    // (The second language made left to right: a right-to-left one's labels are
    // checked with its mirrored screens.)
    {"LabelsLeavingSceneTextsUntranslated", "    arabic: true\n",
     "    labels: {\"Continuer\": \"متابعة\"}\n", 14, "warning",
     "the labels of language 'ar' leave"},
    // Messages.
    {"TabInTheIndentation", "              - title: Bonjour", "\t             - title: Bonjour", 10,
     "error", "invalid YAML: a tab in the indentation; YAML indents with spaces only"},
};

// The outcome of one run of the program. The code starts at -1, which matches neither expected
// exit code, so a run that did not exit normally cannot pass for a good one.
struct CheckRun {
  int code = -1;
  std::vector<std::string> lines;  // standard output
};

// Serves both the table-driven test and the plain `TEST_F` tests. The plain ones have no
// parameter, so `SetUp` and the helpers must not call `GetParam`; only the `TEST_P` body does.
class CourseCheckTest : public testing::TestWithParam<Mistake> {
 protected:
  // Lays out the pictures the courses name by relative path. The folder is made first because
  // opening a file for writing does not create its directory. `notes.png` holds plain text under a
  // picture's extension, and `label.svg` is a valid SVG with a text element; each serves one row
  // of the table.
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "pics");
    Write("pics/ok.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    Write("pics/notes.png", "not a picture, just notes\n");
    Write("pics/label.svg",
          "<svg xmlns='http://www.w3.org/2000/svg'><text x='1' y='9'>Hello</text></svg>");
  }
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the program is started to read it. Binary mode writes the bytes as given, which keeps
  // the UTF-8 text and the line breaks unchanged.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  }
  // A copy of the default scene with one change, beside the scene's pictures.
  std::string EditedScene(const std::string& find, const std::string& replace) {
    std::ifstream in(test::SourceDir() + "/content/scene.yaml", std::ios::binary);
    std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = scene.find(find);
    // Marks the test as failed but lets it go on, since `ASSERT_NE` cannot be used in a function
    // that returns a value. The check below then skips the replacement, which would throw for a
    // position of `npos`.
    EXPECT_NE(at, std::string::npos) << "the change is not in the default scene";
    if (at != std::string::npos) scene.replace(at, find.size(), replace);
    std::filesystem::create_directories(dir.path() / "scene");
    // The link's target is made absolute because a relative one would be resolved from the folder
    // holding the link, not from the directory the test runs in.
    std::filesystem::create_symlink(std::filesystem::absolute(test::SourceDir() + "/content/pics"),
                                    dir.path() / "scene" / "pics");
    Write("scene/scene.yaml", scene);
    return (dir.path() / "scene" / "scene.yaml").string();
  }
  // Writes the course, runs the real program on it through the shell and collects what it prints.
  // An empty `scene` leaves out the `--scene` option. The single quotes keep paths with spaces in
  // one piece, and standard error is thrown away so that only standard output is counted as lines.
  CheckRun Check(const std::string& course, const std::string& scene = "") {
    Write("course.yaml", course);
    std::string out = (dir.path() / "out.txt").string();
    std::string cmd = "'" CP_COURSEPLAY "' --check '" + (dir.path() / "course.yaml").string() +
                      "'" + (scene.empty() ? "" : " --scene '" + scene + "'") + " >'" + out +
                      "' 2>/dev/null";
    int status = std::system(cmd.c_str());
    CheckRun r;
    // `std::system` returns a wait status, not the exit code, so it has to be unpacked; on Linux
    // an exit code of 1 arrives as 256.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    // A line break at the end of the output adds no empty entry, so the size of `lines` is the
    // number of printed lines.
    for (std::string l; std::getline(in, l);) r.lines.push_back(l);
    return r;
  }
  // GoogleTest builds a new fixture object for each test, so each table row works in a directory
  // of its own and the fixed file names do not collide.
  test::TempDir dir;
};

TEST_F(CourseCheckTest, TheBaseCourseAndTheDemoAreClean) {
  CheckRun r = Check(kBase);
  EXPECT_EQ(r.code, 0);
  // The message after `<<` is evaluated only when the check fails, so `front()` is not called on
  // an empty list.
  EXPECT_TRUE(r.lines.empty()) << r.lines.front();
  std::string cmd = "'" CP_COURSEPLAY "' --check '" + test::SourceDir() +
                    "/content/demo/course.yaml' >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  // `WEXITSTATUS` has a meaning only after a normal exit, so `WIFEXITED` is tested first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A text that needs more room than its box at the largest text size, but
// no more than the player grows the box to, is no mistake; nor is any text
// of the demo.
TEST_F(CourseCheckTest, ATextWhoseBoxGrowsToHoldItAtTheLargestSizeIsClean) {
  std::string course = kBase;
  const std::string text = "{text: \"Un texte.\"";
  // 45 words lie between the two limits: too many for the box as designed at the largest size, few
  // enough for the grown box. The row with 70 words covers the other side, needing 18 lines where
  // 15 fit.
  course.replace(course.find(text), text.size(), "{text: \"" + Words(45) + "\"");
  CheckRun r = Check(course);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.lines.empty()) << r.lines.front();
  const std::string out = (dir.path() / "demo.txt").string();
  const std::string cmd = "'" CP_COURSEPLAY "' --check '" + test::SourceDir() +
                          "/content/demo/course.yaml' >'" + out + "' 2>/dev/null";
  // A raw status of 0 already means a normal exit with code 0, so nothing has to be unpacked.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  // Looks only for the wording of the text size warning. The row
  // `TextOverflowsAtTheLargestTextSize` expects the same words, so if the message is reworded that
  // row fails and shows that this search needs changing too.
  for (std::string line; std::getline(in, line);)
    EXPECT_EQ(line.find("at the text size of"), std::string::npos) << line;
}

// The scene writes French: a French language's labels may change a few of
// its texts without a warning for the others.
TEST_F(CourseCheckTest, AFrenchLanguageMayChangeAFewLabels) {
  std::string course = kBase;
  const std::string label = "    label: Français\n";
  // Keeps the label and adds the `labels` key below it with the same indentation, so both belong
  // to the French language. The table's row for untranslated scene texts also gives a single
  // label, but to the second language, and gets a warning.
  course.replace(course.find(label), label.size(),
                 label + "    labels: {\"Jouer\": \"Commencer\"}\n");
  CheckRun r = Check(course);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.lines.empty()) << r.lines.front();
}

// Applies one row to a fresh copy of the base course, runs the check, then compares the number of
// lines, the start of the line, the message and the exit code.
TEST_P(CourseCheckTest, GivesOneLineWithFileLineAndLevel) {
  const Mistake& m = GetParam();
  std::string course = kBase;
  size_t at = course.find(m.find);
  ASSERT_NE(at, std::string::npos) << "the case's text is not in the base course";
  course.replace(at, m.find.size(), m.replace);
  if (!m.find2.empty()) {
    // The search runs on the course as already changed, so `find2` must not also match text that
    // the first change put in earlier, or the wrong place would be replaced.
    at = course.find(m.find2);
    ASSERT_NE(at, std::string::npos) << "the second change is not in the base course";
    course.replace(at, m.find2.size(), m.replace2);
  }
  // The edited scene is built only for rows that ask for one; the others run without `--scene`.
  CheckRun r = Check(course, m.sceneFind.empty() ? "" : EditedScene(m.sceneFind, m.sceneReplace));
  // Has to be an `ASSERT`, because the checks below read `lines[0]`. The lambda joins the printed
  // lines for the failure message and runs only on failure.
  ASSERT_EQ(r.lines.size(), 1u) << [&] {
    std::string all;
    for (auto& l : r.lines) all += l + "\n";
    return all;
  }();
  const std::string prefix =
      (dir.path() / "course.yaml").string() + ":" + std::to_string(m.line) + ": " + m.level + ": ";
  // `rfind` with position 0 can match only at the very start, so this tests that the line begins
  // with the prefix, for example the course's path followed by ":11: error: ".
  EXPECT_EQ(r.lines[0].rfind(prefix, 0), 0u) << r.lines[0];
  EXPECT_NE(r.lines[0].find(m.message), std::string::npos) << r.lines[0];
  EXPECT_EQ(r.code, std::string(m.level) == "error" ? 1 : 0);
}

// Makes each row a test of its own, named like
// `Mistakes/CourseCheckTest.GivesOneLineWithFileLineAndLevel/UnknownKind`, so a single mistake can
// be run with a filter. A new row in `kMistakes` is picked up without further changes.
INSTANTIATE_TEST_SUITE_P(Mistakes, CourseCheckTest, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace cp
