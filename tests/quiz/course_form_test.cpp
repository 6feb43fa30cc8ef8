// The course file's compact forms of the quiz kinds: the hierarchy each one
// expands into, and the messages for a wrong form.
#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "quiz/quiz_setters.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// The shared panels' texts give the case texts their boxes.
constexpr const char* kScene = test::kCourseScene;

const std::string kTree =
    "languageButtons: {parent: /Select/Buttons}\n"
    "languages:\n"
    "  - alias: fr\n"
    "    label: F\n"
    "    chapters:\n"
    "      - name: A\n"
    "        subchapters:\n"
    "          - name: B\n"
    "            cases:\n";

// The tests append their cases to kTree and read the result either as objects in the scene or as
// messages that start with `path`.
class QuizCourseFormTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  // Returns the loader's messages instead of asserting on them, so the same helper serves both
  // valid and wrong forms. `cases` must be indented deeper than the "cases:" key to become its
  // list.
  std::vector<std::string> Load(const std::string& cases) {
    path = test::WriteFile(dataDir.path() / "course" / "course.yaml", kTree + cases);
    return test::LoadSceneText(scene(), kScene, path);
  }
  // Counts from 1 and ends with the kind's key: Case(1, "quiz") looks for "/Course fr/Chapter
  // 1/Subchapter 1/Case 1 quiz".
  GameObject* Case(int n, const std::string& kind) {
    return scene().FindPath("/Course fr/Chapter 1/Subchapter 1/Case " + std::to_string(n) + " " +
                            kind);
  }
  std::string path;
};

TEST_F(QuizCourseFormTest, AQuizExpandsIntoTheAuthoredLayout) {
  auto errors = Load(
      "              - quiz:\n"
      "                  question: Q?\n"
      "                  answers: [{text: a}, {text: b, correct: true}]\n"
      "                  debrief: D\n"
      "                  expert: E\n"
      "                  goodText: G\n"
      "                  badText: X\n");
  // errors.front() is evaluated only when the assertion fails, that is, when the list holds at
  // least one message.
  ASSERT_TRUE(errors.empty()) << errors.front();
  GameObject* c = Case(1, "quiz");
  ASSERT_NE(c, nullptr);
  // One question, two answers, one debrief and one expert make five children. goodText and badText
  // add none. The checks below rely on this order of the children.
  ASSERT_EQ(c->childCount(), 5);
  EXPECT_NE(c->GetChild(0)->GetComponent<QuizQuestionSetter>(), nullptr);
  // The first answer gives no `correct` key, so this pins the default to false.
  EXPECT_FALSE(c->GetChild(1)->GetComponent<QuizAnswerSetter>()->isCorrect);
  EXPECT_TRUE(c->GetChild(2)->GetComponent<QuizAnswerSetter>()->isCorrect);
  EXPECT_NE(c->GetChild(3)->GetComponent<QuizDebrief>(), nullptr);
  EXPECT_NE(c->GetChild(4)->GetComponent<ExpertSetter>(), nullptr);
  EXPECT_NE(c->GetChild(4)->GetComponent<RichText>(), nullptr);

  // The setter finds what the panel needs when its tree is created.
  scene().FindPath("/Course fr")->SetActive(true);
  auto* setter = c->GetComponent<QuizPanelSetter>();
  EXPECT_TRUE(setter->GetIsQuiz());
  ASSERT_TRUE(setter->questionSetter);
  EXPECT_EQ(setter->questionSetter->text, "Q?");
  // The size is asserted before index 1 is read, because a shorter vector would make that read
  // undefined.
  ASSERT_EQ(setter->answersSetter.size(), 2u);
  EXPECT_EQ(setter->answersSetter[1]->text, "b");
  EXPECT_EQ(setter->debriefSetter->text, "D");
  EXPECT_TRUE(setter->CheckForExpert());
}

// Inherits the loading fixture, so each wrong form goes through the same Load and the same nine
// lines of tree as a valid one.
class QuizFormErrorsTest : public QuizCourseFormTest,
                           public ::testing::WithParamInterface<test::CourseFormError> {};

TEST_P(QuizFormErrorsTest, NamesFileAndLine) {
  // Load has to run before the expected text is built, since `path` is still empty until then. The
  // text then reads as the course file's path, a colon and "10: ...".
  const auto errors = Load(GetParam().course);  // sets `path`
  EXPECT_TRUE(test::HasMessageStartingWith(errors, path + ":" + GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuizFormErrorsTest,
    ::testing::Values(
        test::CourseFormError{
            "UnknownQuizKey",
            "              - quiz: {question: Q, answers: [{text: a}], hint: h}\n",
            "10: unknown key 'hint' in a quiz case (keys: question, answers, debrief, "
            "expert, goodText, badText)"},
        test::CourseFormError{"NoQuestion", "              - quiz: {answers: [{text: a}]}\n",
                              "10: a quiz case needs a 'question'"},
        test::CourseFormError{"NoAnswers", "              - quiz: {question: Q}\n",
                              "10: a quiz case needs 'answers'"},
        test::CourseFormError{"AnswerWithoutText",
                              "              - quiz: {question: Q, answers: [{correct: true}]}\n",
                              "10: an answer needs a 'text'"},
        test::CourseFormError{
            "WrongCorrectFlag",
            "              - quiz: {question: Q, answers: [{text: a, correct: yes please}]}\n",
            "10: expected true or false, got 'yes please'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cp
