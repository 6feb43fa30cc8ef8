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

struct Mistake {
  const char* name;
  std::string find, replace;  // the change to the base course
  int line;                   // where the one line points
  const char* level;          // "error" or "warning"
  const char* message;        // part of the message
};

std::string LongText() {
  std::string t;
  for (int i = 0; i < 120; ++i) t += "beaucoup de mots ";
  return t;
}

// A text of `n` words.
std::string Words(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += i ? " mots" : "mots";
  return t;
}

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
    {"TextOverflowsAtTheLargestTextSize", "{text: \"Un texte.\"", "{text: \"" + Words(45) + "\"", 11,
     "warning", "at the text size of 150 % the text needs"},
    {"SvgText", "image: pics/ok.svg}\n  - alias", "image: pics/label.svg}\n  - alias", 11,
     "warning", "picture label.svg holds SVG text, which the player does not draw"},
    {"EmptyQuestion", "              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n",
     "              - picture: {text: \"Un texte.\", image: pics/ok.svg}\n"
     "              - quiz: {question: \"\", answers: [{text: Oui, correct: true}, {text: Non}]}\n",
     12, "error", "the 'question' of a quiz case is empty"},
};

struct CheckRun {
  int code = -1;
  std::vector<std::string> lines;  // standard output
};

class CourseCheckTest : public testing::TestWithParam<Mistake> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "pics");
    Write("pics/ok.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>");
    Write("pics/notes.png", "not a picture, just notes\n");
    Write("pics/label.svg",
          "<svg xmlns='http://www.w3.org/2000/svg'><text x='1' y='9'>Hello</text></svg>");
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  }
  CheckRun Check(const std::string& course) {
    Write("course.yaml", course);
    std::string out = (dir.path() / "out.txt").string();
    std::string cmd = "'" CP_COURSEPLAY "' --check '" + (dir.path() / "course.yaml").string() +
                      "' >'" + out + "' 2>/dev/null";
    int status = std::system(cmd.c_str());
    CheckRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) r.lines.push_back(l);
    return r;
  }
  test::TempDir dir;
};

TEST_F(CourseCheckTest, TheBaseCourseAndTheDemoAreClean) {
  CheckRun r = Check(kBase);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.lines.empty()) << r.lines.front();
  std::string cmd = "'" CP_COURSEPLAY "' --check '" + test::SourceDir() +
                    "/content/demo/course.yaml' >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_P(CourseCheckTest, GivesOneLineWithFileLineAndLevel) {
  const Mistake& m = GetParam();
  std::string course = kBase;
  size_t at = course.find(m.find);
  ASSERT_NE(at, std::string::npos) << "the case's text is not in the base course";
  course.replace(at, m.find.size(), m.replace);
  CheckRun r = Check(course);
  ASSERT_EQ(r.lines.size(), 1u) << [&] {
    std::string all;
    for (auto& l : r.lines) all += l + "\n";
    return all;
  }();
  const std::string prefix =
      (dir.path() / "course.yaml").string() + ":" + std::to_string(m.line) + ": " + m.level + ": ";
  EXPECT_EQ(r.lines[0].rfind(prefix, 0), 0u) << r.lines[0];
  EXPECT_NE(r.lines[0].find(m.message), std::string::npos) << r.lines[0];
  EXPECT_EQ(r.code, std::string(m.level) == "error" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mistakes, CourseCheckTest, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace cp
