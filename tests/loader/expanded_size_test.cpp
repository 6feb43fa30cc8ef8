// The alias-expansion guard: it bounds what aliases add to a document, never
// the document as written.
#include <gtest/gtest.h>

#include <string>

#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "loader/yaml_values.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// `levels` levels of `width` aliases of the level below.
std::string Laughs(int levels, int width) {
  // The lowest level is a list of one text. Laughs(2, 3) adds l1 with three aliases of l0 and l2
  // with three aliases of l1, so l2 reaches l0 3 * 3 = 9 times.
  std::string yaml = "l0: &l0 [lol]\n";
  // Levels are written from the bottom up because a YAML alias may only refer to an anchor that
  // stands before it.
  for (int level = 1; level <= levels; ++level) {
    yaml += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    for (int i = 0; i < width; ++i) yaml += (i ? ", *l" : "*l") + std::to_string(level - 1);
    yaml += "]\n";
  }
  return yaml;
}

struct GuardCase {
  const char* name;
  std::string yaml;
  bool within;
};

// GoogleTest picks this up for failure messages, so a failing case prints its name and not its
// YAML, which can exceed 1 MB.
void PrintTo(const GuardCase& c, std::ostream* os) {
  *os << c.name;
}

class ExpandedSizeTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ExpandedSizeTest, BoundsWhatAliasesAdd) {
  const GuardCase& c = GetParam();
  // Load throws on malformed YAML, so the cases have to be valid documents, including those that
  // the guard must refuse.
  const YAML::Node root = YAML::Load(c.yaml);
  EXPECT_EQ(yamlv::WithinExpandedSize(c.yaml, root), c.within);
}

// Stars and ampersands inside quotes, block text, comments and plain text must not count as
// aliases. Laughs(5, 9) is the counterpart of the refused six levels: 9^5 = 59,049 copies stay
// within the limit. An alias inside its own anchor has no finite expansion and must be refused
// however short the file is.
const GuardCase kGuardCases[] = {
    {"Empty", "", true},
    {"StarsThatAreNoAliases",
     "a: \"5 *x* 3\"\nb: '**bold**'\nc: |\n  *free text\n# *comment\nd: a * b\n", true},
    {"StarsAndAmpersandsThatAreNoAliases", "a: \"R&D *x*\"\nb: '&y'\n# *z\n", true},
    {"AliasesWithinTheLimit", "a: &x [1, 2, 3]\nb: [*x, *x, *x]\nc: &s text\nd: *s\n", true},
    // 9^6 = 531,441 copies of the innermost list from a file of about 200 bytes.
    {"AliasesOfAliasesPastTheLimit", Laughs(6, 9), false},
    {"AliasesOfAliasesJustWithin", Laughs(5, 9), true},
    {"AliasInsideItsOwnAnchor", "a: &a [x, *a]\n", false},
    {"AliasInsideItsOwnMapping", "a: &a {x: 1, y: *a}\n", false},
    // 70 copies of 1 MB: more text than the limit, in few values.
    {"TextMultipliedByAliases",
     "t: &t " + std::string(1 << 20, 'x') + "\nc: [" +
         [] {
           // 70 aliases of 1,048,576 characters add 73,400,320 characters, above 64 MB
           // (67,108,864), though they add only 70 values.
           std::string list;
           for (int i = 0; i < 70; ++i) list += i ? ", *t" : "*t";
           return list;
         }() +
         "]\n",
     false},
};

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Documents, ExpandedSizeTest, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LargeCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
};

// 200,000 cases (800,000 values), more than any alias may add: a course as
// written loads whatever its size, and is numbered through.
TEST_F(LargeCourseTest, APlainCourseOfAnySizeLoads) {
  constexpr int kChapters = 20, kSubchapters = 100, kCases = 100;
  test::WriteFile(dataDir.path() / "pic.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  std::string course =
      "languageButtons: {parent: /Select/Buttons}\n"
      "languages:\n  - alias: fr\n    label: F\n    chapters:\n";
  for (int ch = 0; ch < kChapters; ++ch) {
    course += "      - name: C\n        subchapters:\n";
    for (int sub = 0; sub < kSubchapters; ++sub) {
      course += "          - name: S\n            cases:\n";
      // The cases share one picture file, so the course grows in values without needing more files
      // on disk.
      for (int k = 0; k < kCases; ++k) course += "              - pictureOnly: pic.svg\n";
    }
  }
  const std::string path = test::WriteFile(dataDir.path() / "course.yaml", course);
  ASSERT_EQ(test::LoadSceneText(scene(), test::kCourseScene, path), std::vector<std::string>{});
  GameObject* root = scene().FindPath("/Course fr");
  ASSERT_NE(root, nullptr);
  // No language button is tapped here, so the tree is switched on by hand before its numbering is
  // read.
  root->SetActive(true);
  auto* tree = root->GetComponent<MainSetter>();
  ASSERT_EQ(tree->chapterSetters.size(), static_cast<size_t>(kChapters));
  // Following the last entry at each level shows that the numbering reached the end. Chapters and
  // subchapters count from 1 and cases from 0, giving 20, 100 and 99. The subchapter number starts
  // again in each chapter, or it would be 2,000 here.
  ChapterSetter* last = tree->chapterSetters.back().get();
  ASSERT_EQ(last->subChapters.size(), static_cast<size_t>(kSubchapters));
  EXPECT_EQ(last->ChapterId, kChapters);
  SubChapterSetter* sub = last->subChapters.back().get();
  EXPECT_EQ(sub->SubChapterId, kSubchapters);
  ASSERT_EQ(sub->contentPanels.size(), static_cast<size_t>(kCases));
  EXPECT_EQ(sub->contentPanels.back()->LocalContentIndex, kCases - 1);
}

}  // namespace
}  // namespace cp
