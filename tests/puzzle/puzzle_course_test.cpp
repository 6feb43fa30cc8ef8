// Word puzzles in course files: what the loader builds, what it refuses, and
// the demo course's puzzle in each language.
#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "puzzle/scrabble.h"
#include "survey/survey_setter.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Writes a course holding a single puzzle case into the data directory, loads it together with the
// demo scene, and checks either the returned errors or the ScrabbleSetter that the load created.
// The last test loads the demo course instead and looks at each language's tree.
class PuzzleCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  // Loads the demo scene with a course of one puzzle case given by `puzzle`.
  std::vector<std::string> LoadPuzzle(const std::string& puzzle, bool arabic = false) {
    const std::string course = test::WriteFile(dataDir.path() / "course.yaml", std::string(R"(
languages:
  - alias: xx
    label: X
    arabic: )") + (arabic ? "true" : "false") + R"(
    chapters:
      - name: C
        subchapters:
          - name: S
            cases:
              - puzzle: )" + puzzle + "\n");
    return test::LoadSceneFiles(scene(), test::SourceDir() + "/content/scene.yaml", course);
  }
  // The path is made of the language alias, positions counted from 1, and the kind of case. The
  // result is null when the object or its setter is absent, so check it before use where the load
  // might have failed.
  ScrabbleSetter* Case() {
    GameObject* o = scene().FindPath("/Course xx/Chapter 1/Subchapter 1/Case 1 puzzle");
    return o ? o->GetComponent<ScrabbleSetter>() : nullptr;
  }
};

TEST_F(PuzzleCourseTest, APuzzleCaseCarriesItsWordLettersAndTexts) {
  auto errors = LoadPuzzle(
      "{word: CHAT, decoys: XY, visible: [0, 2], above: Un animal, below: Il miaule, scatter: "
      "true}");
  ASSERT_TRUE(errors.empty()) << errors.front();
  ScrabbleSetter* c = Case();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Word, "CHAT");
  EXPECT_EQ(c->AditionalLetters, "XY");
  // Positions count from 0, so 0 and 2 show the C and the A of CHAT.
  EXPECT_EQ(c->VisibleLetterIndices, (std::vector<int>{0, 2}));
  EXPECT_EQ(c->UpperText, "Un animal");
  EXPECT_EQ(c->LowerText, "Il miaule");
  EXPECT_TRUE(c->autoArrangeLetters);
  EXPECT_FALSE(c->rightToLeft);
}

TEST_F(PuzzleCourseTest, AnArabicPuzzleReadsRightToLeft) {
  auto errors = LoadPuzzle("{word: شارة, decoys: من, visible: [0, 2]}", true);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The direction comes from the language's arabic flag; the puzzle mapping itself says nothing
  // about it.
  EXPECT_TRUE(Case()->rightToLeft);
  EXPECT_EQ(Case()->Word, "شارة");  // kept as written: one letter per slot
}

TEST_F(PuzzleCourseTest, MistakesAreNamedWithTheirLine) {
  struct Bad {
    const char* puzzle;
    const char* inError;
  };
  // Several rows sit just past a limit: 13 letters where 12 are allowed, position 4 where CHAT
  // ends at 3, and two decoys for one shown letter.
  const Bad cases[] = {
      {"{decoys: XY}", "a puzzle needs a 'word' of 1 to 12 letters"},
      {"{word: ABCDEFGHIJKLM}", "a puzzle word has at most 12 letters; 'ABCDEFGHIJKLM' has 13"},
      {"{word: CHAT, visible: [4]}",
       "a shown letter's position runs from 0 to 3 in 'CHAT', got '4'"},
      {"{word: CHAT, visible: [1, 1]}", "position 1 is given twice"},
      {"{word: CHAT, visible: [0], decoys: XY}",
       "give at most as many decoys as shown letters (1), got 2"},
      {"{word: CHAT, hint: x}", "unknown key 'hint' in a puzzle case"},
  };
  for (const Bad& b : cases) {
    // A new scene for each row keeps objects from the previous load, which would have the same
    // names, out of this one.
    Engine::Get().SetScene(std::make_unique<Scene>());
    auto errors = LoadPuzzle(b.puzzle);
    ASSERT_FALSE(errors.empty()) << b.puzzle;
    // The expected text is searched for within the first error, because the message also carries
    // the file and line.
    EXPECT_NE(errors.front().find(b.inError), std::string::npos) << errors.front();
    EXPECT_NE(errors.front().find("course.yaml:11"), std::string::npos) << errors.front();
  }
}

TEST_F(PuzzleCourseTest, TheDemoCourseHasAPuzzleAndASurveyInEachLanguage) {
  // A fatal assertion inside a helper only returns from that helper. This wrapper ends the test as
  // well, so the lookups below don't run on a half-loaded scene.
  ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
  for (const char* alias : {"fr", "en", "ar"}) {
    GameObject* root = scene().FindPath(std::string("/Course ") + alias);
    ASSERT_NE(root, nullptr) << alias;
    auto puzzles = root->GetComponentsInChildren<ScrabbleSetter>(IncludeInactive::Yes);
    ASSERT_EQ(puzzles.size(), 1u) << alias;
    // The alias is turned into a std::string because comparing two char pointers would compare
    // addresses, not text.
    EXPECT_EQ(puzzles[0]->rightToLeft, std::string(alias) == "ar");
    auto* tree = root->GetComponent<MainSetter>();
    ASSERT_EQ(tree->surveySetters.size(), 1u) << alias;
    EXPECT_EQ(tree->surveySetters[0]->gameObject()->childCount(), 3) << alias;
  }
  auto* arabic =
      scene().FindPath("/Course ar")->GetComponentInChildren<ScrabbleSetter>(IncludeInactive::Yes);
  EXPECT_EQ(arabic->Word, "شارة");
}

}  // namespace
}  // namespace cp
