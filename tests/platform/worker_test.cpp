// The worker that takes saves and posts off the frame: jobs in order on a
// thread of their own, finishing steps back on the caller's thread, a queued
// write replaced by a newer one, and real child processes killed at random
// while they save and post: every file keeps its old or its new content and
// the outbox holds every post the worker had written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/outbox.h"
#include "platform/worker.h"
#include "testkit/engine_fixture.h"
#include "testkit/gate.h"
#include "testkit/http_server.h"
#include "testkit/kill_child.h"

namespace cp {
namespace {

namespace fs = std::filesystem;

using test::Gate;

class WorkerTest : public test::EngineTest {
 protected:
  // Everything the jobs and their finishing steps saw, in order.
  std::mutex mutex;
  std::vector<std::string> ran, finished;
  Worker::Job Record(std::string name, Gate* gate = nullptr) {
    return [this, name, gate]() -> Worker::Done {
      if (gate) gate->Pass();
      {
        std::lock_guard lock(mutex);
        ran.push_back(name);
      }
      return [this, name] { finished.push_back(name); };
    };
  }
};

TEST_F(WorkerTest, UntilStartedAJobAndItsFinishingStepRunAtOnceInTheCaller) {
  Worker worker;
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id where;
  const uint64_t number = worker.Queue("", [&]() -> Worker::Done {
    where = std::this_thread::get_id();
    return [this] { finished.push_back("done"); };
  });
  EXPECT_EQ(where, caller);
  EXPECT_EQ(finished, std::vector<std::string>{"done"});
  EXPECT_EQ(worker.Finished(), number);
  EXPECT_FALSE(worker.Busy());
}

TEST_F(WorkerTest, JobsRunInOrderOffTheCallerAndFinishOnItAtPump) {
  Worker worker;
  worker.Start();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> offThread{true};
  Gate gate;
  worker.Queue("", Record("first", &gate));
  for (int i = 0; i < 20; ++i)
    worker.Queue("", [&, i]() -> Worker::Done {
      if (std::this_thread::get_id() == caller) offThread = false;
      std::lock_guard lock(mutex);
      ran.push_back(std::to_string(i));
      return [this, i] { finished.push_back(std::to_string(i)); };
    });
  gate.WaitUntilEntered();
  EXPECT_TRUE(worker.Busy());
  worker.Pump();
  EXPECT_TRUE(finished.empty());  // nothing has finished while the first job is held
  gate.Open();
  ASSERT_TRUE(worker.Wait(30));
  std::vector<std::string> expected{"first"};
  for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(finished, expected);
  EXPECT_TRUE(offThread);
  EXPECT_FALSE(worker.Busy());
  EXPECT_TRUE(worker.Stop(30));
}

TEST_F(WorkerTest, ANewerWriteOfAFileReplacesTheQueuedOneInItsPlace) {
  Worker worker;
  worker.Start();
  Gate gate;
  worker.Queue("file:a", Record("a1", &gate));  // running: it is not replaced
  worker.EndFrame();
  gate.WaitUntilEntered();
  const uint64_t a2 = worker.Queue("file:a", Record("a2"));
  const uint64_t b = worker.Queue("file:b", Record("b"));
  const uint64_t a3 = worker.Queue("file:a", Record("a3"));
  const uint64_t c = worker.Queue("", Record("c"));
  EXPECT_EQ(a3, a2);  // a3 took a2's place and number
  EXPECT_LT(a2, b);
  EXPECT_LT(b, c);
  gate.Open();
  ASSERT_TRUE(worker.Wait(30));
  EXPECT_EQ(ran, (std::vector<std::string>{"a1", "a3", "b", "c"}));
  EXPECT_EQ(finished, ran);
  EXPECT_EQ(worker.Finished(), c);
  EXPECT_TRUE(worker.Stop(30));
}

TEST_F(WorkerTest, TheWritesOfOneFrameWaitForItsEndSoThatAFileIsWrittenOnceInItsPlace) {
  Worker worker;
  worker.SetLongestHold(60);
  worker.Start();
  // The thread is idle: without the hold it would start a1 at once.
  const uint64_t a1 = worker.Queue("file:a", Record("a1"));
  const uint64_t c = worker.Queue("", Record("c"));  // waits behind the held write
  worker.Queue("file:b", Record("b"));
  const uint64_t a2 = worker.Queue("file:a", Record("a2"));
  EXPECT_EQ(a2, a1);
  EXPECT_TRUE(worker.Busy());
  worker.EndFrame();
  ASSERT_TRUE(worker.WaitFor(c + 1, 30));
  worker.Pump();
  EXPECT_EQ(ran, (std::vector<std::string>{"a2", "c", "b"}));
  EXPECT_EQ(finished, ran);
  EXPECT_TRUE(worker.Stop(30));
}

TEST_F(WorkerTest, AHeldWriteGoesToTheDiskWithoutTheFramesEndAfterTheLongestHold) {
  Worker worker;
  worker.Start();
  const uint64_t a = worker.Queue("file:a", Record("a"));
  // No frame ends and nobody waits: the hold's bound lets it run.
  for (int i = 0; i < 3000 && worker.Finished() < a; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(worker.Finished(), a);
  EXPECT_TRUE(worker.Stop(30));
}

TEST_F(WorkerTest, TheProcesssWorkerEndsTheHoldAtTheEndOfAnEngineFrame) {
  Worker::Get().SetLongestHold(60);
  Worker::Get().Start();
  const uint64_t number = DataFolder::WriteLater("/ChapterDatafr.json", [] { return "[1]"; });
  DataFolder::WriteLater("/ChapterDatafr.json", [] { return "[2]"; });
  Engine::Get().Tick(Engine::kFixedStep);
  // Polled, not waited for: a wait would end the hold itself.
  for (int i = 0; i < 30000 && Worker::Get().Finished() < number; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(Worker::Get().Finished(), number);
  EXPECT_EQ(DataFolder::ReadAllText("/ChapterDatafr.json"), "[2]");
  EXPECT_TRUE(Worker::Get().Stop(30));
  Worker::Get().SetLongestHold(Worker::kHoldSeconds);
}

TEST_F(WorkerTest, StoppingRunsWhatIsQueuedAndThenJobsRunInlineAgain) {
  Worker worker;
  worker.Start();
  for (int i = 0; i < 5; ++i) worker.Queue("", Record(std::to_string(i)));
  EXPECT_TRUE(worker.Stop(30));
  EXPECT_EQ(ran.size(), 5u);
  EXPECT_EQ(finished.size(), 5u);  // Stop pumps the finishing steps
  EXPECT_FALSE(worker.Threaded());
  worker.Queue("", Record("inline"));
  EXPECT_EQ(finished.back(), "inline");
}

TEST_F(WorkerTest, AValueLetGoIsFreedOnTheWorkersThread) {
  // Notes where it is freed; a moved-from one notes nothing.
  struct Noted {
    explicit Noted(std::thread::id* where) : freedOn(where) {}
    Noted(Noted&& other) noexcept : freedOn(std::exchange(other.freedOn, nullptr)) {}
    ~Noted() {
      if (freedOn) *freedOn = std::this_thread::get_id();
    }
    std::thread::id* freedOn;
  };
  Worker worker;
  worker.Start();
  std::thread::id freedOn;
  Gate gate;
  worker.Queue("", Record("held", &gate));
  worker.LetGo(Noted(&freedOn));
  EXPECT_EQ(freedOn, std::thread::id());  // not freed by the caller
  gate.Open();
  ASSERT_TRUE(worker.Wait(30));
  EXPECT_NE(freedOn, std::thread::id());
  EXPECT_NE(freedOn, std::this_thread::get_id());
  EXPECT_TRUE(worker.Stop(30));
}

TEST_F(WorkerTest, WritesLaterAreReadBackAtOnceAndTheirOutcomeIsLoggedOnTheFrameLoop) {
  Worker::Get().Start();
  for (int i = 0; i < 50; ++i)
    DataFolder::WriteLater("/ChapterDatafr.json", [i] { return "[" + std::to_string(i) + "]"; });
  // Reading waits for the writes handed over before it.
  EXPECT_EQ(DataFolder::ReadAllText("/ChapterDatafr.json"), "[49]");
  fs::create_directories(dataDir.path() / "taken.json");  // a folder where the file should go
  bool written = true;
  DataFolder::WriteLater(
      "/taken.json", [] { return "{}"; }, FileAccess::Default, [&](bool ok) { written = ok; });
  DataFolder::WaitForWrites();
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.ContainsPrefix("cannot write " + dataDir.str() + "/taken.json: "));
  EXPECT_TRUE(Worker::Get().Stop(30));
}

// Two versions of a large file, saved again and again by a child process
// that also posts; the child is killed at a random point each round.
TEST_F(WorkerTest, KillingAPlayerWhoseWorkerSavesAndPostsLeavesWholeFilesAndEveryWrittenPost) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/admin/json.php";
  const std::string versions[2] = {"[" + std::string(300000, 'a') + "]",
                                   "[" + std::string(200000, 'b') + "]"};
  ASSERT_TRUE(DataFolder::WriteAllText("/ChapterDatafr.json", versions[0]));
  std::mt19937 random(20261224);
  int written = 0;  // posts the child's worker had written to the outbox
  for (int round = 0; round < 40; ++round) {
    const int reported = test::KillMidWay(random, 1000, 30000, [&](int report) {
      Log::SetStderr(false);
      Worker::Get().Start();
      for (int i = 0;; ++i) {
        DataFolder::WriteLater("/ChapterDatafr.json", [text = versions[i % 2]] { return text; });
        (void)Outbox::Get().Post(url, {{"jsonContent", "round " + std::to_string(round) + " post " +
                                                           std::to_string(i)}});
        Engine::Get().Tick(Engine::kFixedStep);  // the frame: finishing steps, the outbox
        if (i % 5 == 4) {
          // One byte per post that the file held when the worker was idle.
          DataFolder::WaitForWrites();
          if (::write(report, "xxxxx", 5) != 5) ::_exit(1);
        }
      }
    });
    ASSERT_GE(reported, 0);
    written += reported;

    std::optional<std::string> text = DataFolder::ReadAllText("/ChapterDatafr.json");
    ASSERT_TRUE(text.has_value()) << "round " << round;
    ASSERT_TRUE(*text == versions[0] || *text == versions[1])
        << "round " << round << ": " << text->size() << " bytes";
    // What the next start sees.
    log.Clear();
    {
      test::TempDir elsewhere;
      DataFolder::SetPath(elsewhere.str());
      (void)Outbox::Get();
      DataFolder::SetPath(dataDir.str());
    }
    EXPECT_FALSE(log.ContainsPrefix("unreadable file")) << "round " << round;
    ASSERT_GE(Outbox::Get().Pending(), size_t(std::min(written, int(Outbox::kMaxEntries))))
        << "round " << round;
    if (Outbox::Get().Pending() > 700) break;  // far enough; the bound is another test's
  }
  for (const auto& entry : fs::directory_iterator(dataDir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos);
  EXPECT_GT(written, 0);
}

}  // namespace
}  // namespace cp
