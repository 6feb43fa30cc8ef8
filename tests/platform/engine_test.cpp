// The frame loop: scene loading by name, frame hooks and the clock.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Counts the scenes it has seen start; the count is process-wide, like the
// system's static values, and survives a reload.
class StartCounter : public Component {
 public:
  static inline int starts = 0;
  static inline Scene* seenScene = nullptr;
  void OnStart() override {
    ++starts;
    seenScene = Engine::Get().scene();
  }
  static void Describe(TypeBuilder&) {}
};

using EngineLoopTest = test::EngineTest;

TEST_F(EngineLoopTest, LoadSceneByNameReplacesTheSceneAtTheEndOfTheFrame) {
  Engine::Get().SetSceneLoader([](const std::string& name) {
    auto next = std::make_unique<Scene>(name);
    next->CreateObject("Counter")->AddComponent<StartCounter>();
    return next;
  });
  App::LoadScene("course");
  EXPECT_EQ(App::ActiveSceneName(), "test");
  Frames(1);
  EXPECT_EQ(App::ActiveSceneName(), "course");
  EXPECT_EQ(StartCounter::starts, 1);
  // The new scene is already the engine's when its components start.
  EXPECT_EQ(StartCounter::seenScene, Engine::Get().scene());
  App::LoadScene(App::ActiveSceneName());
  Frames(1);
  EXPECT_EQ(StartCounter::starts, 2);
}

TEST_F(EngineLoopTest, FrameHooksRunEveryFrameUntilRemoved) {
  int calls = 0;
  int id = Engine::Get().AddFrameHook([&] { ++calls; });
  Frames(3);
  Engine::Get().RemoveFrameHook(id);
  Frames(2);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Engine::Get().clock().Frame(), 5u);
  EXPECT_NEAR(Engine::Get().clock().Time(), 5 * Engine::kFixedStep, 1e-6);
}

TEST_F(EngineLoopTest, HooksAddedOrRemovedByAHookTakeEffectFromTheNextFrame) {
  std::vector<std::string> calls;
  int second = 0;
  int added = 0;
  int first = Engine::Get().AddFrameHook([&] {
    calls.push_back("first");
    if (!added) added = Engine::Get().AddFrameHook([&] { calls.push_back("added"); });
    // Removes itself once the added hook exists, and the hook after it.
    if (calls.size() > 1) {
      Engine::Get().RemoveFrameHook(first);
      Engine::Get().RemoveFrameHook(second);
    }
  });
  second = Engine::Get().AddFrameHook([&] { calls.push_back("second"); });
  Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first", "added", "added"}));
  Engine::Get().RemoveFrameHook(added);
}

TEST_F(EngineLoopTest, LoadingWithoutALoaderIsLoggedAndKeepsTheScene) {
  Scene* before = Engine::Get().scene();
  App::LoadScene("missing");
  Frames(1);
  EXPECT_EQ(Engine::Get().scene(), before);
  EXPECT_TRUE(log.Contains("no scene loader: cannot load scene missing"));
}

// Notes its destruction step, as a panel of the old scene would.
class DestroyNote : public Component {
 public:
  static inline int destroyed = 0;
  void OnDestroy() override { ++destroyed; }
  static void Describe(TypeBuilder&) {}
};

// A scene loaded on a thread: the loader waits at a gate the test opens, so
// that the frames in between can be looked at.
class ThreadLoadTest : public test::EngineTest {
 protected:
  void SetUp() override {
    test::EngineTest::SetUp();
    StartCounter::starts = 0;
    DestroyNote::destroyed = 0;
    scene().CreateObject("Old")->AddComponent<DestroyNote>();
    scene().Start();
    Engine::Get().SetSceneLoader(
        [this](const std::string& name) -> std::unique_ptr<Scene> {
          oldSceneEnded = DestroyNote::destroyed == 1;
          gate.get_future().wait();
          if (name == "broken") return nullptr;
          auto next = std::make_unique<Scene>(name);
          next->CreateObject("Counter")->AddComponent<StartCounter>();
          return next;
        },
        Engine::SceneLoading::OnAThread);
  }
  void TearDown() override {
    if (!opened) gate.set_value();
    test::EngineTest::TearDown();
  }
  void Open() {
    gate.set_value();
    opened = true;
  }
  std::promise<void> gate;
  bool opened = false;
  bool oldSceneEnded = false;
};

TEST_F(ThreadLoadTest, FramesRunNothingWhileTheSceneLoadsAndTheFrameThatFindsItReadyStartsIt) {
  int hookCalls = 0;
  const int hook = Engine::Get().AddFrameHook([&] { ++hookCalls; });
  Frames(2);
  App::LoadScene("course");
  Frames(1);  // the request's frame hands the load to the thread
  EXPECT_TRUE(Engine::Get().Loading());
  EXPECT_EQ(Engine::Get().scene(), nullptr);
  const double time = Engine::Get().clock().Time();
  const uint64_t frame = Engine::Get().clock().Frame();
  const int callsBefore = hookCalls;
  for (int i = 0; i < 5; ++i) Engine::Get().Tick(Engine::kFixedStep);
  // The clock stands and the hooks (whose callbacks may reach the old scene) wait.
  EXPECT_EQ(Engine::Get().clock().Time(), time);
  EXPECT_EQ(Engine::Get().clock().Frame(), frame);
  EXPECT_EQ(hookCalls, callsBefore);
  EXPECT_EQ(StartCounter::starts, 0);
  Open();
  Engine::Get().WaitForLoad();
  EXPECT_TRUE(oldSceneEnded);  // the thread ended the old scene before building the new one
  Engine::Get().Tick(Engine::kFixedStep);
  EXPECT_FALSE(Engine::Get().Loading());
  ASSERT_NE(Engine::Get().scene(), nullptr);
  EXPECT_EQ(App::ActiveSceneName(), "course");
  EXPECT_EQ(StartCounter::starts, 1);
  EXPECT_EQ(StartCounter::seenScene, Engine::Get().scene());
  EXPECT_EQ(hookCalls, callsBefore + 1);
  Frames(1);  // then the frames go on as before
  EXPECT_EQ(Engine::Get().clock().Frame(), frame + 1);
  Engine::Get().RemoveFrameHook(hook);
}

TEST_F(ThreadLoadTest, FixedStepPlayWaitsForTheLoadAndSeesTheSameEngineTimeAsALoadOnTheFrame) {
  App::LoadScene("course");
  std::thread opener([this] { Open(); });
  Frames(1);
  // Run waits for the thread between two frames: half a second of engine
  // time is played by the new scene, as when the load happened on the frame.
  Run(0.5f);
  opener.join();
  EXPECT_EQ(StartCounter::starts, 1);
  EXPECT_EQ(App::ActiveSceneName(), "course");
  EXPECT_EQ(Engine::Get().clock().Frame(), 1u + 30u);
}

TEST_F(ThreadLoadTest, ASceneThatCannotBeLoadedIsLoggedAndLeavesNoScene) {
  App::LoadScene("broken");
  Frames(1);
  Open();
  Frames(1);
  EXPECT_EQ(Engine::Get().scene(), nullptr);
  EXPECT_TRUE(log.Contains("scene broken could not be loaded"));
}

TEST_F(ThreadLoadTest, ASceneSetWhileOneLoadsReplacesIt) {
  App::LoadScene("course");
  Frames(1);
  Open();
  Engine::Get().SetScene(std::make_unique<Scene>("other"));
  EXPECT_FALSE(Engine::Get().Loading());
  Frames(2);
  EXPECT_EQ(App::ActiveSceneName(), "other");
  EXPECT_EQ(StartCounter::starts, 0);
}

// Removes another sink when it receives a line.
class RemovingSink : public LogSink {
 public:
  LogSink* victim = nullptr;
  void Write(LogLevel, std::string_view) override {
    if (victim) Log::RemoveSink(victim);
  }
};

TEST_F(EngineLoopTest, ASinkRemovedByAnotherDuringALineReceivesNothingMore) {
  RemovingSink remover;
  auto* removed = new LogCapture();  // registers itself after `log` and `remover`
  Log::AddSink(&remover);
  Log::RemoveSink(removed);
  Log::AddSink(removed);  // now after the remover
  remover.victim = removed;
  Log::Info("first line");
  EXPECT_TRUE(removed->Lines().empty());
  delete removed;  // safe: no longer registered
  Log::RemoveSink(&remover);
  EXPECT_TRUE(log.Contains("first line"));
}

}  // namespace
}  // namespace cp
