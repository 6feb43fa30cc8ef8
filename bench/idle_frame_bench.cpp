// Heap allocations of an idle frame: the default scene and the demo course,
// started and settled, with the HTTP client's frame hook present, then one
// engine tick per iteration. Allocations are counted by the replaced global
// operator new below (C++ allocations of the game and the engine; libcurl's
// own malloc calls are not ours to count).
//
//   BM_IdleFrame                    no request pending
//   BM_IdleFrameWithPendingRequest  one GET to a server that never answers,
//                                   awaited by a timed sequence
// Each reports "allocs_per_frame"; the goal is 0 for both.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "loader/scene_loader.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "registration.h"

namespace {
std::atomic<long long> allocations{0};

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace cp {
namespace {

// A port that accepts connections (the kernel's backlog) and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len))
      return;
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }
  bool ok() const { return port_ != 0; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Awaits one request in a timed sequence, as the answer posts do.
class RequestWaiter : public Component {
 public:
  Task WaitFor(std::shared_ptr<HttpRequest> request) {
    co_await WaitUntilDone(std::move(request));
    done = true;
  }
  bool done = false;
  static void Describe(TypeBuilder&) {}
};

// The default scene and the demo course, started and settled for two seconds.
bool LoadDemo(benchmark::State& state) {
  static std::filesystem::path data;
  if (data.empty()) {
    std::random_device rd;
    data = std::filesystem::temp_directory_path() / ("cp-idle-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(data);
  }
  Log::SetStderr(false);
  RegisterAllComponents();
  DataFolder::SetPath(data.string());
  Engine::Get().Reset();
  std::vector<std::string> errors;
  const std::string root = CP_SOURCE_DIR;
  auto scene =
      LoadSceneAndCourse(root + "/content/scene.yaml", root + "/content/demo/course.yaml", errors);
  if (!scene) {
    state.SkipWithError(errors.empty() ? "the demo could not be loaded" : errors[0].c_str());
    return false;
  }
  Engine::Get().SetScene(std::move(scene));
  Engine::Get().scene()->Start();
  Http();  // the client adds its frame hook on first use
  Engine::Get().Run(2);
  return true;
}

void CountFrames(benchmark::State& state) {
  const long long before = allocations.load();
  for (auto _ : state) Engine::Get().Tick(Engine::kFixedStep);
  const long long count = allocations.load() - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(count) / static_cast<double>(state.iterations());
}

void BM_IdleFrame(benchmark::State& state) {
  if (!LoadDemo(state)) return;
  CountFrames(state);
  Engine::Get().Reset();
}

void BM_IdleFrameWithPendingRequest(benchmark::State& state) {
  if (!LoadDemo(state)) return;
  SilentServer server;
  if (!server.ok()) {
    state.SkipWithError("no local port");
    return;
  }
  auto* waiter = Engine::Get().scene()->CreateObject("Waiter")->AddComponent<RequestWaiter>();
  auto request = Http().Get(server.Url());
  waiter->StartCoroutine(waiter->WaitFor(request));
  Engine::Get().RunFrames(10);  // connected and waiting for the reply
  CountFrames(state);
  if (request->IsDone() || waiter->done)
    state.SkipWithError(("the request ended: " + request->error).c_str());
  Engine::Get().Reset();
}

BENCHMARK(BM_IdleFrame);
BENCHMARK(BM_IdleFrameWithPendingRequest);

}  // namespace
}  // namespace cp
