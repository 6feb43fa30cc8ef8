// The frame loop and the one engine clock.
//
//   Engine& e = Engine::Get();
//   e.SetScene(std::move(scene));   // then e.scene()->Start()
//   while (running) e.Tick(dt);     // tests: fixed steps; the player: real time
//
// One frame: advance the clock, run the frame hooks (HTTP completion), start
// components that are due, update every active component, resume due timed
// sequences in start order, destroy what was destroyed during the frame, and
// load a requested scene.
//
// A requested scene loads on the frame, or (the player) on a thread of its
// own, which ends the old scene and builds the new one. Until the new one is
// ready that thread is the game's: the engine has no scene, its clock stands
// and its frames run nothing; the frame that finds the new scene ready starts
// it.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/task.h"

namespace cp {

class Scene;

class Clock {
 public:
  void Advance(float dt) {
    time_ += dt;
    dt_ = dt;
    ++frame_;
  }
  double Time() const { return time_; }      // seconds since start
  float DeltaTime() const { return dt_; }    // length of the current frame
  uint64_t Frame() const { return frame_; }  // frames since start
  void Reset() { *this = Clock(); }

 private:
  double time_ = 0;
  float dt_ = 0;
  uint64_t frame_ = 0;
};

class Engine {
 public:
  // The engine of the game. Tools and tests may run more engines of their
  // own: each has its own clock, sequences and scene.
  static Engine& Get();
  static constexpr float kFixedStep = 1.0f / 60.0f;

  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  Clock& clock() { return clock_; }
  Scheduler& scheduler() { return scheduler_; }

  Scene* scene() const { return scene_.get(); }
  // Replaces the current scene; the old one is torn down first.
  void SetScene(std::unique_ptr<Scene> scene);
  // Builds a scene by name (loaded and resolved, not started); set by the
  // player and by test harnesses. The engine starts it once it is current.
  using SceneLoader = std::function<std::unique_ptr<Scene>(const std::string& name)>;
  enum class SceneLoading { OnTheFrame, OnAThread };
  // A loader that runs on a thread builds the scene only.
  void SetSceneLoader(SceneLoader loader, SceneLoading where = SceneLoading::OnTheFrame) {
    sceneLoader_ = std::move(loader);
    loadWhere_ = where;
  }
  // Loads the named scene at the end of the current frame.
  void RequestSceneLoad(std::string name) { pendingScene_ = std::move(name); }
  // A scene is loading on a thread.
  [[nodiscard]] bool Loading() const { return loading_.valid(); }
  // Blocks until a scene loading on a thread is ready (the next frame starts
  // it). Fixed-step play (Run, RunFrames, scripts) runs faster than real
  // time and waits so, between two frames.
  void WaitForLoad();
  // Runs `wait` between two frames: a tool's wait for the threads (a load, a
  // save), which the observer set here is told of when it begins (true) and
  // ends (false), so that it can count as no frame.
  void WaitBetweenFrames(const std::function<void()>& wait);
  void SetWaitObserver(std::function<void(bool waiting)> observer) {
    waitObserver_ = std::move(observer);
  }

  // Called once per frame before components update (HTTP completion polling),
  // or at its end, once the components and sequences have run (the writes
  // the frame handed over may go to the disk).
  enum class HookAt { FrameStart, FrameEnd };
  int AddFrameHook(std::function<void()> hook, HookAt at = HookAt::FrameStart);
  void RemoveFrameHook(int id);

  void Tick(float dt);
  // Advances by fixed steps until `seconds` of engine time have passed.
  void Run(float seconds, float step = kFixedStep);
  // Frames run so far: a frame is "one frame" for waits.
  void RunFrames(int frames, float step = kFixedStep);

  // Tears down the scene, sequences, clock and scene loader (tests). Frame
  // hooks stay: services such as the HTTP client register theirs once.
  void Reset();

 private:
  Clock clock_;
  Scheduler scheduler_{clock_};
  std::unique_ptr<Scene> scene_;
  SceneLoader sceneLoader_;
  std::string pendingScene_;
  SceneLoading loadWhere_ = SceneLoading::OnTheFrame;
  std::future<std::unique_ptr<Scene>> loading_;
  std::string loadingName_;
  std::function<void(bool)> waitObserver_;
  void LoadPendingScene();
  void StartLoadedScene();
  void StartScene(std::unique_ptr<Scene> next, const std::string& name);
  // Waits for a load in progress and frees what it built.
  void DropLoad();
  struct Hook {
    int id;  // 0 once removed while the hooks run
    std::function<void()> fn;
    HookAt at;
  };
  void RunFrameHooks(HookAt at);
  // The hooks run in place, so that a frame allocates nothing; hooks added
  // while they run wait in addedHooks_ and run from the next frame on.
  std::vector<Hook> hooks_;
  std::vector<Hook> addedHooks_;
  bool runningHooks_ = false;
  int nextHook_ = 1;
};

}  // namespace cp
