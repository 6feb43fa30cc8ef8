// The progress record and the user data keep each chapter's text from one
// save to the next. Whatever changed them (answers, scores, completion marks,
// a language choice, a load, a reset, an edit told to the owner), each file
// holds exactly what writing the whole record afresh gives, and so does the
// post; inline, and with the worker writing while the game goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "course_fixture.h"
#include "flow/game_data.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/outbox.h"
#include "platform/worker.h"
#include "testkit/http_server.h"

namespace cp::test {
namespace {

// Runs a chain of changes over the progress record and the user data, and after each one compares
// both files with a full ToJson of what is in memory. A chapter text that was kept although its
// chapter had changed shows up as a difference at the step that caused it. The steps share one
// course and build on each other, so their order matters. A second test does the same for the
// posted texts. Both run with writes done inline and with writes done on the worker.
struct Step {
  const char* label;
  std::function<void()> act;
};

// The parameter says whether the worker runs: false writes inline, true starts it after the
// fixture is set up and stops it before the fixture is taken down.
class RecordTextTest : public CourseTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    if (GetParam()) Worker::Get().Start();
  }
  void TearDown() override {
    if (GetParam()) {
      // Stop must report success, so a worker that does not finish in time fails the test.
      EXPECT_TRUE(Worker::Get().Stop(30));
    }
    CourseTest::TearDown();
  }

  void At(int index) { GameData::Instance()->ContentPanelIndex = index; }
  // One answer as a multiple-choice panel keeps it: in both records.
  void Both(const std::string& question, const std::string& answer, bool correct = true) {
    Answer(question, answer, correct);
    answerText->text = answer;
    exporter->SetGameProgressQuizes(question, answerText);
  }

  // Both files of the current language against a whole fresh serialization
  // of what is in memory. The user data is saved first (the progress record
  // saves itself on every change).
  void ExpectFilesWrittenWhole(const std::string& step) {
    exporter->SaveGameProgress();
    // With the worker running, a save can return before the file is written; reading without this
    // wait could find the previous text.
    DataFolder::WaitForWrites();
    const std::string& alias = flow->multiLanguageAlias;
    const std::string progressFile = "/ChapterData" + alias + ".json";
    // A file that does not exist is skipped, so this helper checks the content of files and not
    // that they were written.
    if (FileExists(progressFile))
      EXPECT_EQ(FileText(progressFile), ToJson(progress->chapters)) << step;
    const std::string userFile = "/GameProgressData" + alias + ".json";
    if (FileExists(userFile)) EXPECT_EQ(FileText(userFile), ToJson(exporter->userData)) << step;
  }
};

TEST_P(RecordTextTest, EveryChangeReachesTheFilesAsAWholeFreshWrite) {
  Build({{3, 3}, {3}}, {"en", "fr"});
  StartLanguage("en");
  // Differs from what the game would have written: nulls, an escaped name and a subchapter at
  // index 1. The step that loads it enters subchapter 1, so the new answer goes into this entry.
  const std::string edited =
      R"([{"chapterName":"Edited \"outside\"","index":0,"subChapters":[{"subChapterName":null,)"
      R"("playedScore":1,"totalScore":2,"index":1,"lastPlayedIndex":0,"totalQuizNo":2,)"
      R"("completedQuizesNo":1,"questions":null,"completed":false}],"chapterComplete":false}])";
  const std::string editedUser =
      R"({"AppName":"edited","UserId":7,"Score":3,"UserProgress":[{"ChapterName":"Edited",)"
      R"("ChapterId":0,"Quizes":null}]})";

  const std::vector<Step> steps = {
      {"the first answer creates chapter 0",
       [&] {
         Enter(0, 0);
         At(0);
         Both("Q1 \"quoted\"", "A1 é \\ \t");
       }},
      {"an answer in chapter 1",
       [&] {
         Enter(1, 0);
         At(0);
         Both("Q2 مرحبا", "A2\n");
       }},
      {"a new question in chapter 0",
       [&] {
         Enter(0, 0);
         At(1);
         Both("Q3", "A3");
       }},
      {"a new subchapter in chapter 0",
       [&] {
         Enter(0, 1);
         At(0);
         Both("Q4", "A4");
       }},
      {"a repeated question takes the button's new score",
       [&] {
         Enter(0, 0);
         // The question is already recorded, so no question is added and just the played score
         // changes. The chapter's kept text still has to be renewed.
         subButtons[0]->SubChapterPlayedScore = 9;
         At(0);
         Both("Q1 \"quoted\"", "again");
       }},
      {"a wrong answer scores nothing",
       [&] {
         At(2);
         Both("Q5", "wrong", false);
       }},
      {"the subchapter is marked complete",
       [&] { progress->SetSubChapterParameterAsComplete(true); }},
      {"the chapter is marked complete", [&] { progress->SetChapterParameterAsComplete(true); }},
      {"another language starts empty",
       [&] {
         StartLanguage("fr");
         Enter(0, 0);
         At(0);
         Both("Qf", "Af");
       }},
      {"the first language is read back",
       [&] {
         StartLanguage("en");
         Enter(1, 0);
         At(1);
         Both("Q6", "A6");
       }},
      {"files changed outside are read on the next language choice",
       [&] {
         // Written behind the records' backs. The language choice that follows has to drop the
         // texts kept from before, even though it is the same language.
         WriteFile("/ChapterDataen.json", edited);
         WriteFile("/GameProgressDataen.json", editedUser);
         StartLanguage("en");
         Enter(0, 1);
         At(1);
         Both("Q7", "A7");
       }},
      {"entries changed in place and told",
       [&] {
         // The lists are public and can be edited without the owner noticing. ChapterChanged names
         // the entry whose kept text is out of date; without the call, the next save could write
         // the old name.
         progress->chapters.at(0).chapterName = "Renamed";
         progress->ChapterChanged(0);
         exporter->userData.UserProgress->at(0).ChapterName = "Renamed";
         exporter->ChapterChanged(0);
         Enter(1, 0);
         At(2);
         Both("Q8", "A8");
       }},
      {"lists replaced and told",
       [&] {
         // When the whole list is replaced, no kept text matches its position any more, so
         // ChaptersChanged and UserProgressChanged tell the owner about the list as a whole.
         progress->chapters = {{"Replaced", 1, {}, true}};
         progress->ChaptersChanged();
         exporter->userData.UserProgress = {{"Replaced", 1, {}}};
         exporter->UserProgressChanged();
         Enter(0, 0);
         At(0);
         Both("Q9", "A9");
       }},
      {"fresh user data",
       [&] {
         exporter->SetStartDataForUserProgress();
         Enter(1, 0);
         At(0);
         Both("Q10", "A10");
       }},
      {"a deleted progress file is written again whole",
       [&] {
         progress->DeleteFile();
         Enter(0, 1);
         At(2);
         Both("Q11", "A11");
       }},
  };
  for (const Step& step : steps) {
    step.act();
    ExpectFilesWrittenWhole(step.label);
  }
  // The replaced progress list had one chapter and got chapter 0 as its second; DeleteFile removes
  // the file and leaves the list. The user data was started afresh after that and got chapters 1
  // and 0.
  EXPECT_EQ(progress->chapters.size(), 2u);
  ASSERT_TRUE(exporter->userData.UserProgress);
  EXPECT_EQ(exporter->userData.UserProgress->size(), 2u);
}

TEST_P(RecordTextTest, EachPostCarriesTheUserDataAsAWholeFreshWrite) {
  TestHttpServer server;
  std::mutex mutex;
  std::vector<std::string> received;
  server.Handle("/admin/json.php", [&](const ReceivedRequest& r) {
    std::lock_guard lock(mutex);
    received.push_back(r.form.at(0).second);
    return ServerReply(200, "stored");
  });
  Servers::SetContent(server.Url(""));
  Build({{3}, {3}});
  StartLanguage("en");
  std::vector<std::string> sent;
  // Sends, notes the expected text at once, and waits until the outbox is empty. Without the wait,
  // a newer snapshot could replace a queued one and the server would receive fewer than were sent.
  const auto post = [&] {
    exporter->SendCurrentProgress();
    sent.push_back(ToJson(exporter->userData));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Outbox::Get().Pending() > 0 && std::chrono::steady_clock::now() < end) {
      DataFolder::WaitForWrites();  // the post goes out once the outbox holds it
      Engine::Get().Tick(Engine::kFixedStep);
      Http().Drain(0.01);
    }
  };
  Enter(0, 0);
  Both("Q1", "A1");
  post();
  Enter(1, 0);
  Both("Q2", "A2");
  post();
  Enter(0, 0);
  At(1);
  Both("Q3", "A3");
  post();
  // Drops the chapters sent so far, so the last post must hold chapter 1 with Q4 alone and no text
  // kept from earlier.
  exporter->SetStartDataForUserProgress();
  Enter(1, 0);
  Both("Q4", "A4");
  post();

  std::lock_guard lock(mutex);
  // Compares number, order and content: four posts, each with its own snapshot.
  EXPECT_EQ(received, sent);
}

INSTANTIATE_TEST_SUITE_P(Writes, RecordTextTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnTheWorker" : "Inline"; });

}  // namespace
}  // namespace cp::test
