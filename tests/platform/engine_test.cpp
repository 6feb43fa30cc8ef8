// The frame loop: scene loading by name, frame hooks and the clock.
#include <gtest/gtest.h>

#include <string>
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
