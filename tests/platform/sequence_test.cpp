// Timed sequences: handles that stop one sequence, children awaited by their
// parent and ended with it, and waits that read their own engine's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Counts how many of its guards are alive, to see a child's frame go away.
struct Guard {
  explicit Guard(int& alive) : alive_(alive) { ++alive_; }
  ~Guard() { --alive_; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  int& alive_;
};

class Steps : public Component {
 public:
  std::vector<std::string> log;
  int guardsAlive = 0;

  Task After(std::string id, float delay) {
    co_await Wait(delay);
    log.push_back(id);
  }
  Task Child(std::string id, float delay) {
    Guard guard(guardsAlive);
    log.push_back(id + " begins");
    co_await Wait(delay);
    log.push_back(id + " waited");
    co_await NextFrame();
    log.push_back(id + " ends");
  }
  Task Parent(float childDelay) {
    log.push_back("parent begins");
    co_await Child("child", childDelay);
    log.push_back("parent after child");
    co_await Grandparent();
    log.push_back("parent ends");
  }
  // Two levels of children, and an empty task that is done at once.
  Task Grandparent() {
    co_await Child("inner", 0);
    co_await Task();
    log.push_back("nested done");
  }
  // Stops itself through its own handle: the step goes on to its next wait.
  Task StopsItself(const SequenceHandle* self) {
    co_await NextFrame();
    log.push_back("stopping");
    self->Stop();
    log.push_back("same step");
    co_await Child("after stop", 0);
    log.push_back("never");
  }
  static void Describe(TypeBuilder&) {}
};

using SequenceTest = test::EngineTest;

TEST_F(SequenceTest, AHandleStopsOneOfTwoSequencesOfTheSameComponent) {
  auto* s = scene().CreateObject("A")->AddComponent<Steps>();
  scene().Start();
  SequenceHandle first = s->StartCoroutine(s->After("first", 0.2f));
  SequenceHandle second = s->StartCoroutine(s->After("second", 0.2f));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first.IsRunning());
  first.Stop();
  EXPECT_FALSE(first.IsRunning());
  EXPECT_TRUE(second.IsRunning());
  Run(0.3f);
  EXPECT_EQ(s->log, (std::vector<std::string>{"second"}));
  EXPECT_FALSE(second.IsRunning());
  // Stopping an ended sequence, or a handle that names none, does nothing.
  second.Stop();
  SequenceHandle().Stop();
  EXPECT_EQ(Engine::Get().scheduler().Count(), 0u);
}

TEST_F(SequenceTest, ASequenceThatStopsItselfEndsAtItsNextWait) {
  auto* s = scene().CreateObject("A")->AddComponent<Steps>();
  scene().Start();
  SequenceHandle self;
  self = s->StartCoroutine(s->StopsItself(&self));
  Frames(3);
  EXPECT_EQ(s->log, (std::vector<std::string>{"stopping", "same step", "after stop begins"}));
  EXPECT_EQ(s->guardsAlive, 0);
  EXPECT_FALSE(self.IsRunning());
}

TEST_F(SequenceTest, AParentAwaitsItsChildrenInTurn) {
  auto* s = scene().CreateObject("A")->AddComponent<Steps>();
  scene().Start();
  SequenceHandle h = s->StartCoroutine(s->Parent(0.5f));
  // The child runs at once, up to its first wait.
  EXPECT_EQ(s->log, (std::vector<std::string>{"parent begins", "child begins"}));
  Run(0.4f);
  Frames(5);
  EXPECT_EQ(s->log.size(), 2u);
  Frames(1);
  EXPECT_EQ(s->log.back(), "child waited");
  Frames(1);
  // The parent goes on in the same turn as its child ends.
  EXPECT_EQ(s->log, (std::vector<std::string>{"parent begins", "child begins", "child waited",
                                              "child ends", "parent after child", "inner begins"}));
  EXPECT_EQ(s->guardsAlive, 1);  // the ended child is gone, the inner one lives
  EXPECT_TRUE(h.IsRunning());
  Frames(2);
  EXPECT_EQ(s->log,
            (std::vector<std::string>{"parent begins", "child begins", "child waited", "child ends",
                                      "parent after child", "inner begins", "inner waited",
                                      "inner ends", "nested done", "parent ends"}));
  EXPECT_EQ(s->guardsAlive, 0);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(SequenceTest, AChildEndsWithItsParent) {
  struct Case {
    const char* name;
    void (*stop)(SequenceHandle&, GameObject*);
  };
  const Case cases[] = {
      {"handle", [](SequenceHandle& h, GameObject*) { h.Stop(); }},
      {"object switched off", [](SequenceHandle&, GameObject* o) { o->SetActive(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* a = scene().CreateObject(c.name);
    auto* s = a->AddComponent<Steps>();
    scene().Start();
    SequenceHandle h = s->StartCoroutine(s->Parent(0.5f));
    Run(0.1f);
    ASSERT_EQ(s->guardsAlive, 1);
    c.stop(h, a);
    EXPECT_EQ(s->guardsAlive, 0);  // the child's frame is destroyed with its parent
    EXPECT_FALSE(h.IsRunning());
    a->SetActive(true);
    Run(2);
    EXPECT_EQ(s->log, (std::vector<std::string>{"parent begins", "child begins"}));
  }
  EXPECT_EQ(Engine::Get().scheduler().Count(), 0u);
}

TEST_F(SequenceTest, WaitsReadTheClockOfTheEngineThatRunsThem) {
  auto* mine = scene().CreateObject("A")->AddComponent<Steps>();
  scene().Start();
  Engine other;
  other.SetScene(std::make_unique<Scene>("other"));
  auto* theirs = other.scene()->CreateObject("B")->AddComponent<Steps>();
  other.scene()->Start();
  // The other engine's clock is well ahead: a wait there is due relative to it.
  other.Run(10);
  mine->StartCoroutine(mine->After("mine", 0.5f));
  theirs->StartCoroutine(theirs->After("theirs", 0.5f));
  Run(1);
  EXPECT_EQ(mine->log, (std::vector<std::string>{"mine"}));
  EXPECT_TRUE(theirs->log.empty());  // its engine has not moved
  EXPECT_EQ(other.scheduler().Count(), 1u);
  other.Run(0.4f);
  EXPECT_TRUE(theirs->log.empty());
  other.Run(0.2f);
  EXPECT_EQ(theirs->log, (std::vector<std::string>{"theirs"}));
  // A child started there reads the same clock, and switching the object off
  // ends the sequence on its own engine.
  SequenceHandle b = theirs->StartCoroutine(theirs->Parent(0.5f));
  Run(1);
  EXPECT_EQ(theirs->log.back(), "child begins");
  other.Run(0.6f);
  EXPECT_EQ(theirs->log.back(), "parent ends");
  theirs->StartCoroutine(theirs->Parent(0.5f));
  theirs->gameObject()->SetActive(false);
  EXPECT_EQ(theirs->guardsAlive, 0);
  EXPECT_EQ(other.scheduler().Count(), 0u);
  EXPECT_FALSE(b.IsRunning());
}

TEST_F(SequenceTest, AHandleOutlivesItsEngine) {
  SequenceHandle h;
  {
    Engine other;
    other.SetScene(std::make_unique<Scene>("other"));
    auto* s = other.scene()->CreateObject("B")->AddComponent<Steps>();
    other.scene()->Start();
    h = s->StartCoroutine(s->After("x", 1));
    EXPECT_TRUE(h.IsRunning());
  }
  EXPECT_FALSE(h.IsRunning());
  h.Stop();
}

}  // namespace
}  // namespace cp
