// The course file's free-text and rating forms: the setters they expand into,
// their database ids, Arabic questions laid out for the panel, and messages.
#include <gtest/gtest.h>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "content/course_test_support.h"
#include "platform/text/arabic_shaper.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Loads small course files with free-text and rating cases and checks what they turn into, or
// which error message they give. Course wraps the case lines in a complete course text, Load
// writes it to disk and reads it together with this bare scene, and the tests then look up the
// created objects by path. The error tests reuse the same two helpers with a table of faulty cases
// and compare the message with the file's path and line.
constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components: [{GameManager: {}}, {UIActivator: {}}, {GOManager: {}}]
  - name: Select
    children:
      - name: Buttons
)";

std::string Course(const std::string& cases, bool arabic = false) {
  return std::string(
             "languageButtons: {parent: /Select/Buttons}\n"
             "languages:\n"
             "  - alias: xx\n"
             "    label: X\n") +
         (arabic ? "    arabic: true\n" : "    arabic: false\n") +
         "    chapters:\n"
         "      - name: A\n"
         "        subchapters:\n"
         "          - name: B\n"
         "            cases:\n" +
         cases;
}

// Keeps the path of the written course file, because error messages begin with it.
class AnswersCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    // The picture has to exist, since a course that names a missing file is reported as an error.
    test::WriteFile(dataDir.path() / "pics" / "bg.svg",
                    "<svg xmlns='http://www.w3.org/2000/svg'/>");
  }
  // The file goes into a course folder beside pics, so that "../pics/bg.svg" is found relative to
  // the course file. The returned list is empty when the course was read without errors.
  std::vector<std::string> Load(const std::string& course) {
    path = test::WriteFile(dataDir.path() / "course" / "course.yaml", course);
    return test::LoadSceneText(scene(), kScene, path);
  }
  std::string path;
};

TEST_F(AnswersCourseTest, FreeTextAndRatingExpandIntoTheirSettersNumberedForTheServer) {
  // The title is case 1 in the object names, so the free text is found as case 2 and the ratings
  // as cases 3 and 4.
  auto errors = Load(Course(
      "              - title: T\n"
      "              - freeText: {question: \"Qu'en pensez-vous ?\", background: ../pics/bg.svg}\n"
      "              - rating: {question: Notez, expected: 4}\n"
      "              - rating: {question: Encore, wideId: true}\n"));
  ASSERT_TRUE(errors.empty()) << errors.front();
  scene().FindPath("/Course xx")->SetActive(true);
  const std::string sub = "/Course xx/Chapter 1/Subchapter 1/";
  auto* text = Get<FreeTextSetter>(sub + "Case 2 freeText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->question, "Qu'en pensez-vous ?");
  // The expected path is normalised because the course writes it with "..", and the setter holds
  // the resolved form.
  EXPECT_EQ(text->backgroundImage.path,
            (dataDir.path() / "pics" / "bg.svg").lexically_normal().string());
  EXPECT_FALSE(text->GetIsQuiz());
  auto* rate = Get<FiveStarsSetter>(sub + "Case 3 rating");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->questionText, "Notez");
  EXPECT_EQ(rate->correctStarNo, 4);
  // The first server-numbered case of the subchapter is the free text; the
  // ratings follow its id.
  EXPECT_TRUE(text->isFirst);
  // Chapter 1, subchapter 1, first numbered case gives 111. The title before it takes no number,
  // and the two ratings continue with 112 and 113.
  EXPECT_EQ(text->GetId(), 111);
  EXPECT_EQ(rate->GetId(), 112);
  EXPECT_EQ(Get<FiveStarsSetter>(sub + "Case 4 rating")->GetId(), 113);
  // The wideId key of the course file ends up in this flag; the id itself is still the next in the
  // row.
  EXPECT_TRUE(Get<FiveStarsSetter>(sub + "Case 4 rating")->extraNumericId);
}

TEST_F(AnswersCourseTest, AnArabicQuestionIsLaidOutForThePanelsQuestionBox) {
  // A long sentence ending in Latin digits: a text that had been reordered or broken into lines
  // while loading would no longer equal it.
  const std::string question =
      "ماذا تنتظر من هذا المسار الطويل الذي يضم فصولا كثيرة ومراحل عديدة وأسئلة؟ 12";
  auto errors = Load(Course("              - freeText: {question: \"" + question + "\"}\n", true));
  ASSERT_TRUE(errors.empty()) << errors.front();
  Text* box = Get<Text>("/Course xx/Chapter 1/Subchapter 1/Case 1 freeText/Question");
  ASSERT_NE(box, nullptr);
  // Kept as written: the text is shaped and wrapped for the box when drawn.
  EXPECT_EQ(box->text, question);
  EXPECT_EQ(Get<FreeTextSetter>("/Course xx/Chapter 1/Subchapter 1/Case 1 freeText")->question,
            box->text);
}

// The table's cases: test::CourseFormError (name, course text, message after "course.yaml:").
using ErrorCase = test::CourseFormError;

// Adds the table parameter to the fixture, so the error cases share its Load and path.
class AnswersCourseErrorsTest : public AnswersCourseTest,
                                public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(AnswersCourseErrorsTest, NamesFileAndLine) {
  auto errors = Load(Course(GetParam().course));
  ASSERT_FALSE(errors.empty());
  // The table text starts with the line number, so the whole expectation reads path, colon, 11,
  // colon, message. The comparison covers the beginning of the message only.
  const std::string expected = path + ":" + GetParam().expected;
  EXPECT_TRUE(test::HasMessageStartingWith(errors, expected));
}

// The last argument names each test after its table entry, so the names must be unique and fit
// into a C++ identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswersCourseErrorsTest,
    ::testing::Values(
        ErrorCase{"FreeTextWithoutQuestion",
                  "              - freeText: {background: ../pics/bg.svg}\n",
                  "11: a freeText case needs a 'question'"},
        ErrorCase{"RatingWithoutQuestion", "              - rating: {expected: 3}\n",
                  "11: a rating needs a 'question'"},
        ErrorCase{"TooManyStars", "              - rating: {question: Q, expected: 6}\n",
                  "11: expected a number of stars from 0 to 5, got '6'"},
        ErrorCase{"ExpectedOnAFreeText", "              - freeText: {question: Q, expected: 2}\n",
                  "11: unknown key 'expected' in a freeText case (keys: question, background, "
                  "wideId)"},
        ErrorCase{"MissingBackground",
                  "              - rating: {question: Q, background: ../pics/none.svg}\n",
                  "11: picture file not found"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cp
