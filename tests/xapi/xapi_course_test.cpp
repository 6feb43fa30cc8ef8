// The course's learning-record settings (xapi.activityBase) and the names of
// its activities: each in every language of the course, as written.
#include <gtest/gtest.h>

#include <fstream>

#include "content/course_test_support.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "platform/worker.h"
#include "language/language_button.h"
#include "platform/outbox.h"
#include "registration.h"
#include "testkit/engine_fixture.h"
#include "xapi/learning_record.h"
#include "xapi/lrs.h"

namespace cp {
namespace {

// The third line is a mark that Load() replaces with the settings under test. Both languages have
// the same shape, one chapter with one subchapter and two cases, so the same indices name the same
// activity in each.
constexpr const char* kCourse = R"(id: vocab
languageButtons: {parent: /Select/Buttons}
XAPI
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Les bases
        subchapters:
          - name: Premiers pas
            cases:
              - title: Un titre
              - picture: {text: "Bonjour tout le monde"}
  - alias: ar
    label: العربية
    arabic: true
    chapters:
      - name: الأساسيات
        subchapters:
          - name: الخطوات الأولى
            cases:
              - title: عنوان
              - picture: {text: "مرحبا بالجميع"}
)";

class XapiCourseTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  void TearDown() override {
    // The LRS set up by one test would otherwise still be configured in the next; it is dropped
    // while the engine and the data folder still exist.
    ResetLrs();
    EngineTest::TearDown();
  }
  std::vector<std::string> Load(const std::string& xapi) {
    std::string course = kCourse;
    // An empty text leaves a blank line, so the lines after it keep their numbers. The path is
    // kept because error messages begin with it.
    course.replace(course.find("XAPI"), 4, xapi);
    path = test::WriteFile(dataDir.path() / "course" / "course.yaml", course);
    return test::LoadSceneText(scene(), test::kCourseScene, path);
  }
  XapiCourse* Course() { return Get<XapiCourse>("/GameManager"); }
  std::string path;
};

TEST_F(XapiCourseTest, TheActivityBaseComesFromTheCourseOrItsId) {
  ASSERT_TRUE(Load("xapi: {activityBase: 'https://school.example.org/courses/vocab/'}").empty());
  ASSERT_NE(Course(), nullptr);
  EXPECT_EQ(Course()->courseId, "vocab");
  // Indices count from 0 and the ids from 1, so (1, 0, 1) is chapter 2, subchapter 1, case 2. The
  // slash that ends the base is not doubled.
  EXPECT_EQ(xapi::ActivityId(1, 0, 1), "https://school.example.org/courses/vocab/chapter/2/subchapter/1/case/2");
}

TEST_F(XapiCourseTest, WithoutSettingsTheActivitiesAreNamedBelowTheCourseId) {
  ASSERT_TRUE(Load("").empty());
  EXPECT_EQ(Course()->activityBase, "");
  EXPECT_EQ(xapi::ActivityId(), "urn:courseplay:vocab");
  EXPECT_EQ(xapi::ActivityId(0), "urn:courseplay:vocab/chapter/1");
}

TEST_F(XapiCourseTest, ABadActivityBaseIsReportedWithItsLine) {
  for (const char* bad : {"not an iri", "no-scheme", "https://a.example/x?y=1", "https://a/#top"}) {
    const auto errors = Load(std::string("xapi: {activityBase: '") + bad + "'}");
    ASSERT_EQ(errors.size(), 1u) << bad;
    EXPECT_NE(errors[0].find(path + ":3:"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("is not an absolute IRI"), std::string::npos) << errors[0];
  }
  // An unknown key is an error too, and the message names it.
  const auto errors = Load("xapi: {base: x}");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("base"), std::string::npos) << errors[0];
}

TEST_F(XapiCourseTest, AnActivityIsNamedInEveryLanguageAsWritten) {
  ASSERT_TRUE(Load("").empty());
  std::ofstream(dataDir.str() + "/lrs.key") << "k:s\n";
  std::filesystem::permissions(dataDir.path() / "lrs.key", std::filesystem::perms::owner_read);
  std::string why;
  // No reply from this address is needed: the checks read the log and the outbox file.
  ASSERT_TRUE(ConfigureLrs("http://127.0.0.1:9/xapi", dataDir.str() + "/lrs.key", why)) << why;
  LanguageButton* ar = Get<LanguageButton>("/Select/Buttons/ar");
  ASSERT_NE(ar, nullptr);
  ar->OnClick();
  Run(1);
  ASSERT_TRUE(log.ContainsPrefix("xapi: initialized urn:courseplay:vocab "));
  // The outbox file is written by the worker, so its jobs must be finished before the file is
  // read.
  ASSERT_TRUE(Worker::Get().Wait(5));
  std::ifstream in(dataDir.path() / "Outbox.json");
  // A statement is stored as a JSON string inside the JSON file, which is why the patterns below
  // contain backslashes before their quotes.
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  // The course's names; then the case's, through a case shown.
  EXPECT_NE(file.find(R"(\"context\":{\"registration\":\")" + xapi::Registration() +
                      R"(\",\"language\":\"ar\"})"),
            std::string::npos)
      << file;
  MainSetter* tree = ar->newMainSetter.get();
  ASSERT_NE(tree, nullptr);
  // Index 1 is the picture; index 0 is the title. The tree is the Arabic one, yet the name checked
  // below must hold the French text as well.
  ContentSetter* picture = tree->CaseAt(0, 0, 1);
  ASSERT_NE(picture, nullptr);
  xapi::CaseShown(*picture, 0, 0, 1);
  ASSERT_TRUE(Worker::Get().Wait(5));
  // Showing the case adds a statement, so the file is read afresh once the worker is done.
  std::ifstream again(dataDir.path() / "Outbox.json");
  const std::string after((std::istreambuf_iterator<char>(again)), {});
  EXPECT_NE(after.find(R"(\"name\":{\"fr\":\"Bonjour tout le monde\",\"ar\":\"مرحبا بالجميع\"})"),
            std::string::npos)
      << after;
  // A case's parent is its subchapter: indices 0, 0 become chapter/1/subchapter/1.
  EXPECT_NE(after.find(R"(\"parent\":[{\"objectType\":\"Activity\",\"id\":\"urn:courseplay:vocab/chapter/1/subchapter/1\"}])"),
            std::string::npos);
}

}  // namespace
}  // namespace cp
