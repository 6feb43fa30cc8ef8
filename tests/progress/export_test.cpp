// The exporter: user data and start data as exact JSON texts in real files,
// the user id sources, and posts to a real local HTTP server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "account/login_panel.h"
#include "course_fixture.h"
#include "flow/game_data.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform/outbox.h"
#include "platform/preferences.h"
#include "progress/score_manager.h"
#include "quiz/quiz_setters.h"
#include "testkit/http_server.h"

namespace cp::test {
namespace {

// Drives the exporter through the course fixture and compares what it produces: the user data file
// of the language, StartData.json and the form post to the content server. A typical test builds a
// course, starts a language, enters a chapter so that it is registered, records an answer, then
// saves or sends. The tests that post set the content server before Build. The reply comes back
// later, so they wait for the "sent data: " line or drain the outbox before they look at the log
// and the files.
constexpr double kPatience = 20.0;

class ExportTest : public CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    // The expected app name comes from this product name: "Course Play Demo" is lowercased and its
    // spaces become underscores, giving "course_play_demo".
    App::SetProductName("Course Play Demo");
  }
  // The exporter takes the answer as a Text component, so the fixture's shared answerText is
  // overwritten on each call. The answer is held in memory; a test has to call SaveGameProgress or
  // SendCurrentProgress to get it into the file.
  void Record(const std::string& question, const std::string& answer) {
    answerText->text = answer;
    exporter->SetGameProgressQuizes(question, answerText);
  }
  // One chapter entered and one question answered, the content server at `base`.
  void AnswerOneQuestion(const std::string& base) {
    Servers::SetContent(base);
    Build({{1}});
    StartLanguage("en");
    // The exporter drops an answer while no chapter is registered, so the chapter has to be
    // entered before Record.
    Enter(0, 0);
    Record("Q", "A");
  }
  // Matches the level and the whole text of a line. log.Contains also compares whole lines but
  // takes no level, and log.ContainsPrefix compares just the start.
  bool HasLine(LogLevel level, const std::string& text) const {
    for (const auto& line : log.Lines())
      if (line.level == level && line.text == text) return true;
    return false;
  }
};

TEST_F(ExportTest, AnEmptyRecordWritesNullForItsAbsentMembers) {
  // A default record has no app name and no progress list, and both are written as null, not as ""
  // or []. The two numbers are written as 0.
  EXPECT_EQ(ToJson(SetContentForDatabase::UserData{}),
            R"({"AppName":null,"UserId":0,"Score":0,"UserProgress":null})");
  SetContentForDatabase::SetCases loaded;
  // A member missing from the text and a member given as null differ: without "Quizes" the list is
  // present and empty, while an explicit null stays null.
  ASSERT_TRUE(FromJson(R"({"ChapterName":"C","ChapterId":2})", loaded));
  EXPECT_EQ(ToJson(loaded), R"({"ChapterName":"C","ChapterId":2,"Quizes":[]})");
  // The second read goes into the object that still holds ChapterId 2. The 0 written afterwards
  // shows that reading replaces the whole object and does not merge into it.
  ASSERT_TRUE(FromJson(R"({"ChapterName":"C","Quizes":null})", loaded));
  EXPECT_EQ(ToJson(loaded), R"({"ChapterName":"C","ChapterId":0,"Quizes":null})");
  // Nulls read from a file are written back as nulls.
  const std::string nulls =
      R"({"AppName":null,"UserId":3,"Score":0,"UserProgress":[{"ChapterName":null,"ChapterId":1,)"
      R"("Quizes":[{"question":null,"questionId":0,"answers":[{"answerText":null,)"
      R"("isCorrect":false}]},{"question":"Q","questionId":1,"answers":null}]}]})";
  SetContentForDatabase::UserData user;
  ASSERT_TRUE(FromJson(nulls, user));
  EXPECT_EQ(ToJson(user), nulls);
}

TEST_F(ExportTest, AFreshLearnerIsWrittenOnlyOnceAChapterIsEntered) {
  Build({{2}, {2}});
  StartLanguage("en");  // the start panel sequence creates fresh user data
  EXPECT_EQ(exporter->userData.AppName, "course_play_demo");
  // No chapter has been entered yet, so the progress list is empty and the save leaves the disk
  // alone.
  exporter->SaveGameProgress();
  EXPECT_FALSE(FileExists("/GameProgressDataen.json"));

  Enter(1, 0);
  Record("Quelle est \nla question ?", "Celle-ci");
  Record("Quelle est la question ?", "Une autre");  // the same question without its line break
  // A trailing "\r\n" is removed as well, and the quotes inside the text have to come out escaped
  // in the JSON.
  Record("Deuxième \"vraie\" question\r\n", "Oui");
  exporter->SaveGameProgress();
  // Line breaks are dropped before questions are compared, so the first two records are one
  // question and its first answer, "Celle-ci", is kept. The third text is new and gets questionId
  // 1, its position in the list. The chapter entered was number 1, hence ChapterId 1 although it
  // is the first entry.
  EXPECT_EQ(
      FileText("/GameProgressDataen.json"),
      R"({"AppName":"course_play_demo","UserId":0,"Score":0,"UserProgress":[{"ChapterName":"Chapter 1 en",)"
      R"("ChapterId":1,"Quizes":[{"question":"Quelle est la question ?","questionId":0,"answers":[)"
      R"({"answerText":"Celle-ci","isCorrect":false}]},{"question":"Deuxième \"vraie\" question",)"
      R"("questionId":1,"answers":[{"answerText":"Oui","isCorrect":false}]}]}]})");
  EXPECT_TRUE(log.Contains("Game saved in : " + dataDir.str() + "/GameProgressDataen.json"));
  EXPECT_TRUE(SetContentForDatabase::NewDataToStore);
}

TEST_F(ExportTest, WithoutARegisteredChapterNothingIsRecorded) {
  Build({{2}});
  StartLanguage("en");
  Record("Q", "A");
  // The list exists but is empty: the fresh user data holds an empty list, and an answer without a
  // chapter adds no entry of its own.
  EXPECT_TRUE(exporter->userData.UserProgress->empty());
  EXPECT_FALSE(SetContentForDatabase::NewDataToStore);
}

TEST_F(ExportTest, AnswersAreFiledUnderTheTutorialChapterOrElseTheFirst) {
  Build({{1}, {1}, {1}});
  StartLanguage("en");
  // Chapters 0 and 2 are registered in this order, so they become entries 0 and 1 of the list.
  // Chapter 1 is left out on purpose, to have a button without an entry.
  Enter(0, 0);
  Enter(2, 0);
  ChapterButton::TutorialCaseButtonComponent = chapterButtons[2];
  Record("for two", "a");
  ChapterButton::TutorialCaseButtonComponent = chapterButtons[1];  // not registered
  Record("for one", "b");
  // Not set: taken from the home panel's button of the current chapter.
  ChapterButton::TutorialCaseButtonComponent.reset();
  GameData::Instance()->ChapterIndex = 2;
  Record("again two", "c");
  // The exporter stores the button it looked up in the shared static, so a later answer is filed
  // by that button until something sets it again.
  EXPECT_EQ(ChapterButton::TutorialCaseButtonComponent.get(), chapterButtons[2]);

  const auto& chapters = *exporter->userData.UserProgress;
  // "for two" goes to entry 1 (chapter 2). "for one" has a button without an entry and falls back
  // to entry 0 (chapter 0). "again two" follows ChapterIndex 2 to entry 1, where it is the second
  // question and so has questionId 1.
  ASSERT_EQ(chapters.size(), 2u);
  ASSERT_EQ(chapters[0].Quizes->size(), 1u);
  EXPECT_EQ(chapters[0].Quizes->at(0).question, "for one");
  ASSERT_EQ(chapters[1].Quizes->size(), 2u);
  EXPECT_EQ(chapters[1].Quizes->at(1).question, "again two");
  EXPECT_EQ(chapters[1].Quizes->at(1).questionId, 1);
}

TEST_F(ExportTest, TheProductNameBecomesTheAppName) {
  // Hyphens and spaces both become underscores, and capitals become small letters: "Ab-C D" gives
  // "ab_c_d".
  App::SetProductName("Ab-C D");
  EXPECT_EQ(SetContentForDatabase::AppNameFromProduct(), "ab_c_d");
  // Lowercasing has to cover accented letters too, so "É" becomes "é" and is not left as it was or
  // broken into bytes.
  App::SetProductName("ÉTÉ-Ski Club");
  EXPECT_EQ(SetContentForDatabase::AppNameFromProduct(), "été_ski_club");
}

// One row of the user id table: the two places an id can come from, and the number that must end
// up in the user data.
struct UserIdCase {
  const char* loginId;   // nullptr: no login in this run
  const char* storedId;  // nullptr: no "USER_ID" key
  int expected;
};

class UserIdTest : public ExportTest, public ::testing::WithParamInterface<UserIdCase> {};

TEST_P(UserIdTest, ComesFromTheLoginThenTheStoreElseZero) {
  const UserIdCase& c = GetParam();
  // A nullptr leaves its source untouched, which differs from storing an empty text. Both sources
  // have to be in place before SetStartDataForUserProgress reads them.
  if (c.loginId) LoginPanel::UserId = c.loginId;
  if (c.storedId) Prefs().SetString("USER_ID", c.storedId);
  Build({{1}});
  exporter->SetStartDataForUserProgress();
  EXPECT_EQ(exporter->userData.UserId, c.expected);
  EXPECT_EQ(exporter->userData.Score, 0);
  // Fresh user data has a list that is present and empty, unlike a default UserData, whose list is
  // absent and would be written as null.
  EXPECT_TRUE(exporter->userData.UserProgress && exporter->userData.UserProgress->empty());
}

// The login id wins over the stored one, so "42" beats "7". Blanks around the number and a leading
// sign are accepted. "12a" gives 0 and not the stored 7: a login id that cannot be read does not
// fall back to the store. 99999999999 does not fit a 32-bit int and gives 0, as does "-", which
// has no digits.
INSTANTIATE_TEST_SUITE_P(
    Sources, UserIdTest,
    ::testing::Values(UserIdCase{"42", "7", 42}, UserIdCase{" -17 ", nullptr, -17},
                      UserIdCase{"+8", nullptr, 8}, UserIdCase{"12a", "7", 0},
                      UserIdCase{"99999999999", nullptr, 0}, UserIdCase{nullptr, "\t15\n", 15},
                      UserIdCase{nullptr, "abc", 0}, UserIdCase{nullptr, nullptr, 0},
                      UserIdCase{nullptr, "-", 0}));

TEST_F(ExportTest, AStoredFileIsLoadedWithItsScore) {
  // "Extra" is a member the record does not know; it is skipped and does not make the file
  // unreadable. The file's Score of 12 must also reach ScoreManager::TotalScore.
  WriteFile("/GameProgressDataen.json", R"({"AppName":"x","UserId":9,"Score":12,"Extra":true})");
  Build({{1}});
  StartLanguage("en");
  EXPECT_EQ(exporter->userData.UserId, 9);
  EXPECT_EQ(ScoreManager::TotalScore, 12);
  ASSERT_TRUE(exporter->userData.UserProgress.has_value());  // a missing list becomes empty
  EXPECT_TRUE(exporter->userData.UserProgress->empty());
}

TEST_F(ExportTest, AnUnreadableUserDataFileIsMovedAsideAndReplacedByFreshData) {
  // The text breaks off before its closing brace and has a text where UserId needs a number, so it
  // cannot be read as user data.
  WriteFile("/GameProgressDataen.json", R"({"AppName":"x","UserId":"nine")");
  LoginPanel::UserId = "31";
  // The score starts at 40 so that the reset to 0 can be seen. Together with the id 31 taken from
  // the login, it shows that fresh data was made and that nothing came from the broken file.
  ScoreManager::TotalScore = 40;
  Build({{1}});
  StartLanguage("en");
  EXPECT_EQ(exporter->userData.UserId, 31);
  EXPECT_EQ(ScoreManager::TotalScore, 0);
  EXPECT_EQ(FileText("/GameProgressDataen.json.corrupt"), R"({"AppName":"x","UserId":"nine")");
  // The fresh data is not written at once; with no chapter entered there is nothing to save, so
  // the old name stays free.
  EXPECT_FALSE(FileExists("/GameProgressDataen.json"));
  EXPECT_TRUE(log.ContainsPrefix("unreadable file " + dataDir.str() +
                                 "/GameProgressDataen.json moved aside"));
}

TEST_F(ExportTest, TheStartDataDescribesTheMultipleChoiceContent) {
  Build({{1, 1}, {1}});
  // Two quizzes on the subchapters' own objects; the second chapter has none.
  auto addQuiz = [&](SubChapterSetter* sub, const std::string& question,
                     std::vector<std::pair<std::string, bool>> answers) {
    // Builds the object shape the exporter walks: a QuizPanelSetter on the subchapter's own
    // object, a Text for the question, and one Text per answer listed in answersSetter. The
    // verdict sits in a QuizAnswerSetter on the same object as the answer's Text.
    auto* setter = sub->gameObject()->AddComponent<QuizPanelSetter>();
    setter->questionSetter =
        scene().CreateObject("Question", sub->gameObject())->AddComponent<Text>();
    setter->questionSetter->text = question;
    for (auto& [text, correct] : answers) {
      GameObject* o = scene().CreateObject("Answer", sub->gameObject());
      Text* t = o->AddComponent<Text>();
      t->text = text;
      o->AddComponent<QuizAnswerSetter>()->isCorrect = correct;
      setter->answersSetter.push_back(t);
    }
  };
  StartLanguage("en");
  MainSetter* tree = Tree("en");
  addQuiz(tree->SubChapterAt(0, 0), "Deux\r\n+ deux ?", {{"4", true}, {"5", false}});
  addQuiz(tree->SubChapterAt(0, 1), "Capitale ?", {{"Paris", true}});
  log.Clear();
  exporter->SendStartData();
  // The quizzes of both subchapters of chapter 0 form one list, and questionId runs on across
  // them: 0, then 1. The line break in "Deux\r\n+ deux ?" is dropped without a space in its place.
  // The chapter without quizzes is still listed, with [] and not null.
  EXPECT_EQ(
      FileText("/StartData.json"),
      R"({"AppName":"course_play_demo","StartChapters":[{"ChapterName":"Chapter 0 en","ChapterId":0,)"
      R"("Quizes":[{"question":"Deux+ deux ?","questionId":0,"answers":[{"answerText":"4","isCorrect":true},)"
      R"({"answerText":"5","isCorrect":false}]},{"question":"Capitale ?","questionId":1,"answers":[)"
      R"({"answerText":"Paris","isCorrect":true}]}]},{"ChapterName":"Chapter 1 en","ChapterId":0,)"
      R"("Quizes":[]}]})");
  EXPECT_TRUE(log.Contains("Saved in : " + dataDir.str()));
}

TEST_F(ExportTest, DeleteDataClearsTheFileAndEveryKey) {
  Build({{1}});
  StartLanguage("en");
  // An entered chapter is enough for the save to write a file, even without an answer; without it
  // there would be no file to delete.
  Enter(0, 0);
  exporter->SaveGameProgress();
  ASSERT_TRUE(FileExists("/GameProgressDataen.json"));
  // The keys are given values first, since a key that was not set would pass the HasKey check
  // below whatever DeleteData does.
  for (const char* key : {"LEFT_CASES", "TELEPORT_INDEX", "LOGGED", "SURVEY_PASSED", "Tuto intro"})
    Prefs().SetInt(key, 1);
  for (const char* key : {"USER_NAME", "USER_ID", "FIRST_LOGIN_DATE_SAVED"})
    Prefs().SetString(key, "x");
  exporter->DeleteData();
  EXPECT_FALSE(FileExists("/GameProgressDataen.json"));
  for (const char* key : {"LEFT_CASES", "TELEPORT_INDEX", "LOGGED", "SURVEY_PASSED", "Tuto intro",
                          "USER_NAME", "USER_ID", "FIRST_LOGIN_DATE_SAVED"})
    EXPECT_FALSE(Prefs().HasKey(key)) << key;
}

TEST_F(ExportTest, APostCarriesTheUserDataAndItsReplyIsLogged) {
  TestHttpServer server;
  server.Reply("/admin/json.php", 200, "stored");
  Servers::SetContent(server.Url(""));
  Build({{1}});
  StartLanguage("en");
  Enter(0, 0);
  Record("Q é", "A");
  exporter->SendCurrentProgress();
  // The request checks make sense only once the reply is in, so the test stops here if the line
  // does not appear in time.
  ASSERT_TRUE(WaitForLog("sent data: "));

  ASSERT_EQ(server.Requests().size(), 1u);
  const ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/admin/json.php");
  ASSERT_EQ(request.form.size(), 1u);
  EXPECT_EQ(request.form[0].first, "jsonContent");
  // The posted text, the record in memory and the file must be the same text. No test step saves
  // here, so the file shows that SendCurrentProgress writes it as well as posting.
  EXPECT_EQ(request.form[0].second, ToJson(exporter->userData));
  EXPECT_EQ(request.form[0].second, FileText("/GameProgressDataen.json"));
  EXPECT_TRUE(log.Contains("sent data: stored"));
  // The reply is logged twice: in the "sent data: " line and in this line, which adds the outcome
  // and is at Error level for a success too.
  EXPECT_TRUE(HasLine(LogLevel::Error, "Success:\nstored"));
}

TEST_F(ExportTest, ARefusedPostIsLoggedAndLosesNothingLocally) {
  TestHttpServer server;
  server.Reply("/admin/json.php", 500, "database down");
  AnswerOneQuestion(server.Url(""));
  exporter->SendCurrentProgress();
  // Taken after the send, which writes the file, and before the reply is handled, so the
  // comparison below shows whether the refusal touched the file.
  const std::string saved = FileText("/GameProgressDataen.json");
  ASSERT_TRUE(WaitForLog("sent data: "));

  EXPECT_TRUE(log.Contains("sent data: database down"));
  EXPECT_TRUE(log.ContainsPrefix("Fail error:\n"));
  EXPECT_FALSE(log.Contains("Fail error:\n"));  // the error text follows
  EXPECT_TRUE(HasLine(LogLevel::Error, "Fail content:\ndatabase down"));
  EXPECT_FALSE(log.ContainsPrefix("Success:"));
  EXPECT_EQ(FileText("/GameProgressDataen.json"), saved);
  EXPECT_EQ(exporter->userData.UserProgress->at(0).Quizes->size(), 1u);
}

TEST_F(ExportTest, TwoSnapshotsQueuedWhileTheServerIsDownSendOnlyTheNewer) {
  TestHttpServer server;
  // The flag is atomic and the list is kept under a mutex because the handler can run while the
  // test thread goes on.
  std::atomic<bool> down{true};
  std::mutex mutex;
  std::vector<std::string> stored;
  server.Handle("/admin/json.php", [&](const ReceivedRequest& r) {
    // Refused posts are not recorded, so the list holds just the bodies the server accepted.
    if (down) return ServerReply(503, "down");
    std::lock_guard lock(mutex);
    stored.push_back(r.form.at(0).second);
    return ServerReply(200, "stored");
  });
  Servers::SetContent(server.Url(""));
  Build({{3}});
  StartLanguage("en");
  Enter(0, 0);
  Record("Q1", "A1");
  exporter->SendCurrentProgress();
  // Waits until the first snapshot has been tried and refused with 503. It then stays queued,
  // which is the state the next two sends have to replace.
  ASSERT_TRUE(WaitForLog("sent data: "));
  EXPECT_TRUE(log.Contains("sent data: down"));
  EXPECT_FALSE(log.ContainsPrefix("Success:"));
  Record("Q2", "A2");
  exporter->SendCurrentProgress();  // replaces the first while the server rests
  Record("Q3", "A3");
  exporter->SendCurrentProgress();  // replaces the second
  const std::string newest = ToJson(exporter->userData);

  down = false;
  // Each round moves the engine on by half a second, so a delay counted in engine time passes much
  // faster than real time. The steady clock ends the loop after 20 real seconds if the outbox does
  // not empty.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Outbox::Get().Pending() > 0 && std::chrono::steady_clock::now() < end) {
    Engine::Get().Tick(0.5f);
    Http().Drain(0.01);
  }
  EXPECT_EQ(Outbox::Get().Pending(), 0u);
  std::lock_guard lock(mutex);
  // Exactly one body is accepted, and it holds Q1, Q2 and Q3. An extra entry would mean that an
  // older snapshot was still sent.
  EXPECT_EQ(stored, std::vector<std::string>{newest});
}

TEST_F(ExportTest, AtQuitThePostInFlightIsWaitedForAndItsReplyLogged) {
  TestHttpServer server;
  server.Reply("/admin/json.php", 200, "stored");
  AnswerOneQuestion(server.Url(""));
  exporter->SendCurrentProgress();
  // The drain gets a time limit and a callback that keeps the engine ticking while it waits.
  // WaitForLog is not used here, so the reply's line has to come from the drain and the one frame
  // after it.
  Outbox::Get().Drain(kPatience, [] { Engine::Get().Tick(Engine::kFixedStep); });
  Frames(1);
  EXPECT_TRUE(log.Contains("sent data: stored"));
  EXPECT_EQ(Outbox::Get().Pending(), 0u);
}

TEST_F(ExportTest, AHugeReplyIsLoggedOnceAndCut) {
  TestHttpServer server;
  const std::string huge(2 * 1024 * 1024, 'z');
  server.Reply("/admin/json.php", 200, huge);
  AnswerOneQuestion(server.Url(""));
  exporter->SendCurrentProgress();
  ASSERT_TRUE(WaitForLog("sent data: "));
  size_t logged = 0;
  for (const auto& line : log.Lines()) logged += line.text.size();
  // Adds up the text of the whole log. The 4096 is room for the other lines; the uncut reply alone
  // would add 2,097,152 characters.
  EXPECT_LT(logged, kMaxReplyBody + 4096);
  EXPECT_TRUE(log.ContainsPrefix("sent data: zzz"));
  // The outcome line points back to the "sent data: " line and does not repeat a large body.
  EXPECT_TRUE(HasLine(LogLevel::Error, "Success:\n(the reply above)"));
}

TEST_F(ExportTest, APostToAClosedPortIsLoggedAndLosesNothingLocally) {
  AnswerOneQuestion("http://127.0.0.1:" + std::to_string(ClosedPort()));
  exporter->SendCurrentProgress();
  const std::string saved = FileText("/GameProgressDataen.json");
  ASSERT_TRUE(WaitForLog("sent data: "));

  // Contains compares whole lines, so nothing may follow "sent data: ": without a connection there
  // is no reply body.
  EXPECT_TRUE(log.Contains("sent data: "));
  bool failLogged = false;
  // "Fail error:\n" is 12 characters long, so a size above 12 means that an error text follows the
  // label. Its wording is left open.
  for (const auto& line : log.Lines())
    if (line.level == LogLevel::Error && line.text.starts_with("Fail error:\n") &&
        line.text.size() > 12)
      failLogged = true;
  EXPECT_TRUE(failLogged);
  EXPECT_TRUE(HasLine(LogLevel::Error, "Fail content:\n"));
  EXPECT_EQ(FileText("/GameProgressDataen.json"), saved);
  // Without this check, two empty texts would also count as an unchanged file.
  EXPECT_FALSE(saved.empty());
}

}  // namespace
}  // namespace cp::test
