// Lifecycle order, weak references, lookups and timed sequences.
#include <gtest/gtest.h>

#include "platform/instance.h"
#include "platform/object.h"
#include "platform/reflection.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Records every lifecycle call it receives, with its object's name.
std::vector<std::string>* journal = nullptr;

// Lifecycle steps go to the shared journal, but updates are only counted on the instance, so
// running frames adds nothing to the lists that tests compare exactly.
class Probe : public Component {
 public:
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnUpdate() override { ++updates; }
  int updates = 0;
  static void Describe(TypeBuilder&) {}

 private:
  // The object's name is read at the moment of the call, giving entries such as "A:create". With
  // no journal set, as before SetUp and after TearDown has begun, the step is dropped.
  void Note(const char* what) {
    if (journal) journal->push_back(gameObject()->name + ":" + what);
  }
};

class LifecycleTest : public test::EngineTest {
 protected:
  // The journal is set once the base fixture is up, so it holds only what happens after that. It
  // points at a member of this fixture and must not outlive it.
  void SetUp() override {
    EngineTest::SetUp();
    journal = &calls;
  }
  void TearDown() override {
    // Cleared before the base class takes the engine down, so steps that run during that teardown
    // are not recorded.
    journal = nullptr;
    EngineTest::TearDown();
  }
  std::vector<std::string> calls;
};

// Adding components before Start runs nothing yet. Start then goes parent first, finishing create
// and enable on A before B, and only then runs the start steps in the same order.
TEST_F(LifecycleTest, CreationStepsOfOneChangeRunBeforeAnyStart) {
  GameObject* a = scene().CreateObject("A");
  a->AddComponent<Probe>();
  GameObject* b = scene().CreateObject("B", a);
  b->AddComponent<Probe>();
  scene().Start();
  EXPECT_EQ(calls, (std::vector<std::string>{"A:create", "A:enable", "B:create", "B:enable",
                                             "A:start", "B:start"}));
}

TEST_F(LifecycleTest, InactiveObjectsRunNothingUntilActivated) {
  GameObject* a = scene().CreateObject("A");
  GameObject* b = scene().CreateObject("B", a);
  b->AddComponent<Probe>();
  b->SetActive(false);
  scene().Start();
  EXPECT_TRUE(calls.empty());
  // No frame runs in this test, so the steps happen inside SetActive itself. The first switch on
  // yields create, enable and start; the second yields only enable, because create and start run
  // once per component.
  b->SetActive(true);
  b->SetActive(false);
  b->SetActive(true);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"B:create", "B:enable", "B:start", "B:disable", "B:enable"}));
}

TEST_F(LifecycleTest, ParentSwitchDisablesChildrenAndDestroyIsDeferred) {
  GameObject* a = scene().CreateObject("A");
  GameObject* b = scene().CreateObject("B", a);
  auto* probe = b->AddComponent<Probe>();
  scene().Start();
  calls.clear();
  a->SetActive(false);
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_TRUE(b->activeSelf());
  // Both references are taken while B is alive and must turn false once it is gone. The raw
  // pointers b and probe dangle after the frame below, so only the references are tested from
  // there on.
  Ref<Probe> ref(probe);
  Ref<GameObject> objectRef(b);
  // Destroying A takes its child B along. B was already disabled through A, so the journal gains a
  // destroy entry but no second disable.
  scene().Destroy(a);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objectRef);
  EXPECT_EQ(calls, (std::vector<std::string>{"B:disable", "B:destroy"}));
}

TEST_F(LifecycleTest, UpdatesOnlyWhileActive) {
  GameObject* a = scene().CreateObject("A");
  auto* probe = a->AddComponent<Probe>();
  scene().Start();
  Frames(3);
  a->SetActive(false);
  Frames(2);
  // Three frames while active count, the two after the switch off do not: 3, not 5.
  EXPECT_EQ(probe->updates, 3);
}

// Registered classes: one without a frame update of its own, one with.
struct Still : Component {
  static void Describe(TypeBuilder&) {}
};
struct Ticker : Component {
  void OnUpdate() override { ++updates; }
  int updates = 0;
  static void Describe(TypeBuilder&) {}
};
// It overrides nothing itself, so its update flag can only come from the OnUpdate it inherits.
struct StillTicker : Ticker {
  static void Describe(TypeBuilder&) {}
};

// The frame loop skips subtrees known to hold nothing with an update; what
// is added beneath one afterwards, in each way an object or a component
// arrives, still updates from the next frame on.
// A fresh scene with Tree/Mid/Deep, a component without steps or updates on
// Deep: what arrives beneath Deep is what a test looks at.
struct DeepTree {
  Scene& scene;
  GameObject* tree;
  GameObject* deep;
};
// The engine takes ownership of the new scene, so the returned reference and pointers hold only
// until the scene is replaced, as the next call does. The scene is not started here; callers first
// arrange what they need.
DeepTree FreshDeepTree() {
  Engine::Get().Reset();
  Engine::Get().SetScene(std::make_unique<Scene>());
  Scene& s = *Engine::Get().scene();
  GameObject* tree = s.CreateObject("Tree");
  GameObject* deep = s.CreateObject("Deep", s.CreateObject("Mid", tree));
  deep->AddComponent<Still>();
  return {s, tree, deep};
}

TEST_F(LifecycleTest, WhatArrivesBeneathASubtreeWithoutUpdatesIsUpdated) {
  Registry().Add<Still>();
  Registry().Add<Ticker>();
  Registry().Add<StillTicker>();
  EXPECT_FALSE(Registry().Find("Still")->updates);
  EXPECT_TRUE(Registry().Find("Ticker")->updates);
  EXPECT_TRUE(Registry().Find("StillTicker")->updates) << "inherited from its base";

  struct Way {
    const char* name;
    // Each way returns the ticker that ends up beneath Deep, so the loop can count its updates.
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    Ticker* (*arrive)(Scene& scene, GameObject& deep);
  };
  const Way ways[] = {
      {"a component added",
       [](Scene&, GameObject& deep) -> Ticker* { return deep.AddComponent<Ticker>(); }},
      {"a child created",
       [](Scene& scene, GameObject& deep) -> Ticker* {
         return scene.CreateObject("New", &deep)->AddComponent<StillTicker>();
       }},
      {"an object moved in",
       [](Scene& scene, GameObject& deep) -> Ticker* {
         // The ticker is already on the object before it moves, so here it is SetParent that must
         // make Tree's MayUpdate true.
         GameObject* other = scene.CreateObject("Other");
         auto* t = other->AddComponent<Ticker>();
         other->SetParent(&deep);
         return t;
       }},
      {"a template placed",
       [](Scene& scene, GameObject& deep) -> Ticker* {
         GameObject* source = scene.CreateDetached("Source");
         source->AddComponent<Ticker>();
         // The ticker returned belongs to the placed copy, not to the detached source.
         return scene.Instantiate(*source, &deep)->GetComponent<Ticker>();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    auto [s, tree, deep] = FreshDeepTree();
    s.Start();
    // One frame passes with nothing to update, so the arrival below meets a tree the frame loop
    // has already gone through.
    Frames(1);
    EXPECT_FALSE(tree->MayUpdate());
    Ticker* ticker = way.arrive(s, *deep);
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(tree->MayUpdate());
    // No frame has run since the arrival, so a count of exactly 2 shows that the very next frame
    // already reached the ticker.
    Frames(2);
    EXPECT_EQ(ticker->updates, 2);
  }
}

struct Base : Component {
  static void Describe(TypeBuilder&) {}
};
struct Derived : Base {
  static void Describe(TypeBuilder&) {}
};

// Pre-order here is root, x, x1, y. Switching x off also hides x1 from the default lookup, which
// therefore finds y; with inactive objects included, x1 comes first, and its Derived counts as a
// Base.
TEST_F(LifecycleTest, LookupsArePreOrderAndFindDerivedClasses) {
  GameObject* root = scene().CreateObject("root");
  GameObject* x = scene().CreateObject("x", root);
  GameObject* x1 = scene().CreateObject("x1", x);
  GameObject* y = scene().CreateObject("y", root);
  x1->AddComponent<Derived>();
  y->AddComponent<Base>();
  x->SetActive(false);
  scene().Start();
  EXPECT_EQ(root->GetComponentInChildren<Base>()->gameObject(), y);
  EXPECT_EQ(root->GetComponentInChildren<Base>(IncludeInactive::Yes)->gameObject(), x1);
  auto all = root->GetComponentsInChildren<Base>(IncludeInactive::Yes);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->gameObject(), x1);
  // The search upwards begins at the object itself, so x1 finds its own component.
  EXPECT_EQ(x1->GetComponentInParent<Derived>(IncludeInactive::Yes)->gameObject(), x1);
  // A full path reaches an inactive object, while a search by bare name passes over it.
  EXPECT_EQ(scene().FindPath("/root/x/x1"), x1);
  EXPECT_EQ(scene().Find("x1"), nullptr);  // inactive
}

class Sequencer : public Component {
 public:
  std::vector<std::string> steps;
  // The id is taken by value so that the coroutine keeps its own copy. A reference to the caller's
  // temporary string would be dead by the time the wait ends.
  Task Steps(std::string id, float delay) {
    co_await Wait(delay);
    steps.push_back(id);
  }
  // The first entry is written before any wait, so it appears within StartCoroutine itself; the
  // others need a frame and then a further second.
  Task TwoStep() {
    steps.push_back("first");
    co_await NextFrame();
    steps.push_back("second");
    co_await Wait(1.0f);
    steps.push_back("third");
  }
  static void Describe(TypeBuilder&) {}
};

TEST_F(LifecycleTest, SequencesDueTogetherResumeInStartOrder) {
  GameObject* a = scene().CreateObject("A");
  auto* s = a->AddComponent<Sequencer>();
  scene().Start();
  s->StartCoroutine(s->Steps("first request", 0.2f));
  s->StartCoroutine(s->Steps("second request", 0.2f));
  Run(0.1f);
  EXPECT_TRUE(s->steps.empty());
  // The two runs add up to 0.21 s, just past the 0.2 s both sequences wait for, so both have come
  // due and only their start order decides the result.
  Run(0.11f);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"first request", "second request"}));
}

TEST_F(LifecycleTest, WaitOfZeroWaitsOneFrame) {
  GameObject* a = scene().CreateObject("A");
  auto* s = a->AddComponent<Sequencer>();
  scene().Start();
  s->StartCoroutine(s->Steps("x", 0));
  EXPECT_TRUE(s->steps.empty());
  Frames(1);
  EXPECT_EQ(s->steps.size(), 1u);
}

TEST_F(LifecycleTest, SequenceEndsWhenItsObjectIsSwitchedOff) {
  GameObject* a = scene().CreateObject("A");
  auto* s = a->AddComponent<Sequencer>();
  scene().Start();
  s->StartCoroutine(s->TwoStep());
  EXPECT_EQ(s->steps, (std::vector<std::string>{"first"}));
  Frames(1);
  // The sequence is now in its one-second wait. Switching off ends it for good, and switching on
  // again does not revive it: the 2 s run below would otherwise add "third".
  a->SetActive(false);
  a->SetActive(true);
  Run(2);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Engine::Get().scheduler().Count(), 0u);
}

// Starts a sequence in its creation step, as a component may.
class EarlyStarter : public Sequencer {
 public:
  // This runs inside the scene's Start, before the component's own start step could run. The
  // result is kept because StartCoroutine returns false when it refuses.
  void OnCreate() override { started = StartCoroutine(Steps("early", 0.1f)); }
  bool started = false;
};

TEST_F(LifecycleTest, SequenceCanStartInTheCreationStep) {
  auto* s = scene().CreateObject("A")->AddComponent<EarlyStarter>();
  scene().Start();
  EXPECT_TRUE(s->started);
  Run(0.2f);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"early"}));
}

TEST_F(LifecycleTest, SequenceCannotStartOnInactiveObject) {
  GameObject* a = scene().CreateObject("A");
  auto* s = a->AddComponent<Sequencer>();
  a->SetActive(false);
  scene().Start();
  // A refused sequence does not run even up to its first wait, otherwise "first" would be in the
  // list.
  EXPECT_FALSE(s->StartCoroutine(s->TwoStep()));
  EXPECT_TRUE(s->steps.empty());
}

// Switches its own object on again when it is switched off.
class Stubborn : public Component {
 public:
  // This calls SetActive(true) from within the SetActive(false) that is still running.
  void OnDisable() override { gameObject()->SetActive(true); }
  static void Describe(TypeBuilder&) {}
};

TEST_F(LifecycleTest, ADisableStepThatSwitchesTheObjectOnLeavesItsComponentsEnabled) {
  GameObject* a = scene().CreateObject("A");
  // Stubborn is added before Probe, so the object has a second component whose state must also be
  // right once the nested switch is over.
  a->AddComponent<Stubborn>();
  auto* probe = a->AddComponent<Probe>();
  scene().Start();
  a->SetActive(false);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_TRUE(probe->IsActiveAndEnabled());
  Frames(1);
  EXPECT_EQ(probe->updates, 1);
}

TEST_F(LifecycleTest, DestroyingAnObjectDisablesEveryComponentFirst) {
  GameObject* a = scene().CreateObject("A");
  a->AddComponent<Probe>();
  scene().Start();
  calls.clear();
  scene().Destroy(a);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:disable", "A:destroy"}));
}

class Waiter : public Sequencer {
 public:
  // Waits on a condition that itself starts another sequence, once.
  Task WaitOnBusyCondition() {
    // The flag limits the condition to one extra sequence however often it is checked. The inner
    // StartCoroutine runs while the condition is being evaluated, so whatever holds the waiting
    // sequences must bear an addition at that point.
    co_await WaitUntil([this] {
      if (!spawned) {
        spawned = true;
        StartCoroutine(Steps("spawned", 0));
      }
      return true;
    });
    steps.push_back("condition met");
  }
  bool spawned = false;
};

TEST_F(LifecycleTest, AWaitConditionMayStartSequencesWhileItIsChecked) {
  auto* w = scene().CreateObject("A")->AddComponent<Waiter>();
  scene().Start();
  w->StartCoroutine(w->WaitOnBusyCondition());
  Frames(2);
  // The spawned sequence waits one frame even with a delay of 0, so it reports after the sequence
  // whose condition started it.
  EXPECT_EQ(w->steps, (std::vector<std::string>{"condition met", "spawned"}));
}

class Manager : public Component {
 public:
  // Registering in the constructor makes the instance available as soon as AddComponent returns,
  // before any lifecycle step.
  Manager() { InstanceSlot<Manager>::Register(this); }
  static Manager* Instance() { return InstanceSlot<Manager>::Get(); }
  static void Describe(TypeBuilder&) {}
};

TEST_F(LifecycleTest, InstanceRegistersOnConstructionOrIsBuiltBare) {
  // Nothing has been added to the scene yet, so this call has to build the instance itself, and
  // the next call returns the same one. A component constructed later takes its place.
  Manager* bare = Manager::Instance();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(Manager::Instance(), bare);
  GameObject* o = scene().CreateObject("GameManager");
  auto* real = o->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), real);
}

// Registered, with no lifecycle step of its own (as a text or a marker is):
// the scene keeps no lifecycle state for it.
struct StillSequencer : Sequencer {
  static void Describe(TypeBuilder&) {}
};

TEST_F(LifecycleTest, AComponentWithoutStepsFollowsItsObjectAndItsSequencesEndWithIt) {
  Registry().Add<StillSequencer>();
  EXPECT_FALSE(Registry().Find("StillSequencer")->hasSteps);
  GameObject* a = scene().CreateObject("A");
  // The component sits on the child while the switching is done on the parent, so its state must
  // follow the whole hierarchy and not just its own object.
  auto* s = scene().CreateObject("B", a)->AddComponent<StillSequencer>();
  a->SetActive(false);
  scene().Start();
  EXPECT_FALSE(s->IsActiveAndEnabled());
  a->SetActive(true);
  EXPECT_TRUE(s->IsActiveAndEnabled());
  EXPECT_TRUE(s->IsStarted());
  s->StartCoroutine(s->TwoStep());
  // The sequence has written "first" and waits for the next frame. It must end here although the
  // component has no disable step to trigger that.
  a->SetActive(false);
  EXPECT_FALSE(s->IsActiveAndEnabled());
  Run(2);
  EXPECT_EQ(s->steps, (std::vector<std::string>{"first"}));
  EXPECT_EQ(Engine::Get().scheduler().Count(), 0u);
  a->SetActive(true);
  scene().Destroy(s->gameObject());
  Frames(1);
  EXPECT_FALSE(a->FindChild("B"));
}

// Switching on a prepared subtree walks only where components with steps
// are; what arrives beneath after the scene was prepared still runs its steps.
TEST_F(LifecycleTest, StepsArrivingBeneathAPreparedSubtreeWithoutStepsRun) {
  Registry().Add<Still>();
  struct Way {
    const char* name;
    void (*arrive)(Scene& scene, GameObject& deep);
  };
  const Way ways[] = {
      {"a component added", [](Scene&, GameObject& deep) { deep.AddComponent<Probe>(); }},
      {"a child created",
       [](Scene& scene, GameObject& deep) {
         scene.CreateObject("New", &deep)->AddComponent<Probe>();
       }},
      {"an object moved in",
       [](Scene& scene, GameObject& deep) {
         GameObject* other = scene.CreateObject("Other");
         // Switched off before the probe is added, so its steps do not run at the top level of the
         // started scene. Had they run there, switching Tree on would no longer give create and
         // start.
         other->SetActive(false);
         other->AddComponent<Probe>();
         other->SetParent(&deep);
         // The object is on by itself again but still under the inactive Tree, so its steps wait
         // for Tree.
         other->SetActive(true);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    auto [s, tree, deep] = FreshDeepTree();
    s.CreateObject("Side", tree)->AddComponent<Still>();
    tree->SetActive(false);
    s.Prepare();
    s.Start();
    EXPECT_FALSE(tree->MayHaveSteps());
    way.arrive(s, *deep);
    EXPECT_TRUE(tree->MayHaveSteps());
    // Drops anything logged during the arrival, so the three entries counted below come from
    // switching Tree on.
    calls.clear();
    tree->SetActive(true);
    ASSERT_EQ(calls.size(), 3u);
    // The probe's object is named Deep, New or Other depending on the way, so only the part from
    // the colon is compared: "New:create" gives ":create".
    EXPECT_EQ(calls[0].substr(calls[0].find(':')), ":create");
    EXPECT_EQ(calls[2].substr(calls[2].find(':')), ":start");
  }
}

// A second base after Component: a cast to it moves the pointer.
struct Extra {
  virtual ~Extra() = default;
  // Read through the looked-up pointer to show that it really lands on the Extra part; an
  // unadjusted Component pointer would read other memory.
  int mark = 7;
};
struct WithExtra : Component, Extra {
  static void Describe(TypeBuilder&) {}
};

// A cast remembers its answer for the class it looked at, not for the class
// it looked for, and a found base at its own place in the object.
TEST_F(LifecycleTest, ACastThatFoundNothingOnOneClassStillFindsTheOther) {
  Registry().Add<WithExtra>();
  auto* both = scene().CreateObject("C")->AddComponent<WithExtra>();
  // The second round repeats the lookup so that a remembered answer is checked as well as a fresh
  // one.
  for (int i = 0; i < 2; ++i) {
    Extra* extra = both->gameObject()->GetComponent<Extra>();
    EXPECT_EQ(extra, static_cast<Extra*>(both));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->mark, 7);
  }
  Registry().Add<Still>();
  Registry().Add<Base>();
  Registry().Add<Derived>();
  GameObject* a = scene().CreateObject("A");
  a->AddComponent<Still>();
  GameObject* b = scene().CreateObject("B");
  auto* derived = b->AddComponent<Derived>();
  for (int i = 0; i < 2; ++i) {
    // A miss for Base on Still must not spoil the search for Base on Derived in the next line, nor
    // may that hit make Still seem present on B.
    EXPECT_EQ(a->GetComponent<Base>(), nullptr);
    EXPECT_EQ(b->GetComponent<Base>(), derived);
    EXPECT_EQ(b->GetComponent<Still>(), nullptr);
  }
}

}  // namespace
}  // namespace cp
