#include "platform/engine.h"

#include <algorithm>
#include <chrono>

#include "platform/log.h"
#include "platform/scene.h"

namespace cp {

Engine& Engine::Get() {
  static Engine engine;
  return engine;
}

Engine::~Engine() {
  SetScene(nullptr);
}

void Engine::SetScene(std::unique_ptr<Scene> scene) {
  DropLoad();
  if (scene_) {
    scheduler_.StopAll();
    scene_.reset();
  }
  scene_ = std::move(scene);
  if (scene_) scene_->engine_ = this;
}

int Engine::AddFrameHook(std::function<void()> hook, HookAt at) {
  (runningHooks_ ? addedHooks_ : hooks_).push_back({nextHook_, std::move(hook), at});
  return nextHook_++;
}

void Engine::RemoveFrameHook(int id) {
  std::erase_if(addedHooks_, [&](const Hook& h) { return h.id == id; });
  if (!runningHooks_) {
    std::erase_if(hooks_, [&](const Hook& h) { return h.id == id; });
    return;
  }
  // A running hook may remove itself: it is dropped once the hooks are done.
  for (Hook& h : hooks_)
    if (h.id == id) h.id = 0;
}

void Engine::RunFrameHooks(HookAt at) {
  runningHooks_ = true;
  for (Hook& h : hooks_)
    if (h.id != 0 && h.at == at) h.fn();
  runningHooks_ = false;
  std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
  if (!addedHooks_.empty()) {
    for (Hook& h : addedHooks_) hooks_.push_back(std::move(h));
    addedHooks_.clear();
  }
}

void Engine::Tick(float dt) {
  if (loading_.valid()) {
    // While the next scene loads, its thread is the game's: the frames run
    // nothing (not even the hooks, whose callbacks may reach the old scene)
    // and the clock stands. The frame that finds the scene ready starts it.
    if (loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    RunFrameHooks(HookAt::FrameStart);
    StartLoadedScene();
    RunFrameHooks(HookAt::FrameEnd);
    return;
  }
  clock_.Advance(dt);
  RunFrameHooks(HookAt::FrameStart);
  if (scene_) scene_->Update();
  scheduler_.ResumeDue(clock_.Time(), clock_.Frame());
  if (scene_) scene_->FlushDestroyed();
  if (!pendingScene_.empty()) LoadPendingScene();
  RunFrameHooks(HookAt::FrameEnd);
}

void Engine::LoadPendingScene() {
  std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  if (!sceneLoader_) {
    Log::Error("no scene loader: cannot load scene " + name);
    return;
  }
  if (loadWhere_ == SceneLoading::OnAThread) {
    // The thread ends the old scene (its components' disable and destruction
    // steps), then builds the next one.
    scheduler_.StopAll();
    std::unique_ptr<Scene> old = std::move(scene_);
    loadingName_ = name;
    loading_ = std::async(std::launch::async,
                          [old = std::move(old), loader = sceneLoader_, name]() mutable {
                            old.reset();
                            return loader(name);
                          });
    return;
  }
  // The old scene goes first, so that the new scene's managers register fresh.
  SetScene(nullptr);
  StartScene(sceneLoader_(name), name);
}

void Engine::StartLoadedScene() {
  std::unique_ptr<Scene> next = loading_.get();
  StartScene(std::move(next), loadingName_);
}

void Engine::StartScene(std::unique_ptr<Scene> next, const std::string& name) {
  if (!next) Log::Error("scene " + name + " could not be loaded");
  SetScene(std::move(next));
  // Started only once it is the engine's scene, so that creation and start
  // steps can reach it.
  if (scene_) scene_->Start();
}

void Engine::WaitForLoad() {
  if (loading_.valid()) WaitBetweenFrames([this] { loading_.wait(); });
}

void Engine::WaitBetweenFrames(const std::function<void()>& wait) {
  if (waitObserver_) waitObserver_(true);
  wait();
  if (waitObserver_) waitObserver_(false);
}

void Engine::DropLoad() {
  if (loading_.valid()) (void)loading_.get();
}

void Engine::Run(float seconds, float step) {
  double end = clock_.Time() + seconds - 1e-6;
  while (clock_.Time() < end) {
    WaitForLoad();
    Tick(step);
  }
}

void Engine::RunFrames(int frames, float step) {
  for (int i = 0; i < frames; ++i) {
    WaitForLoad();
    Tick(step);
  }
}

void Engine::Reset() {
  SetScene(nullptr);
  scheduler_.StopAll();
  clock_.Reset();
  pendingScene_.clear();
  sceneLoader_ = nullptr;
  loadWhere_ = SceneLoading::OnTheFrame;
  waitObserver_ = nullptr;
}

}  // namespace cp
