// Heap allocations of an idle frame: the default scene and the demo course,
// started and settled, with the HTTP client's frame hook present, then one
// engine tick per iteration. Allocations are counted by the replaced global
// operator new below (C++ allocations of the game and the engine; libcurl's
// own malloc calls are not ours to count).
//
//   BM_IdleFrame                    no request pending
//   BM_IdleFrameWithPendingRequest  one GET to a server that never answers,
//                                   awaited by a timed sequence
//   BM_IdleFrameAfterAPost          one answer post handed to the outbox (and
//                                   written to its file), in flight to a
//                                   server that never answers
// Each reports "allocs_per_frame"; the goal is 0 for both.
//
//   BM_WindowedPlayerAtRest         the courseplay program itself in a window
//                                   (DISPLAY, for example Xvfb) on the demo's
//                                   first screen, left alone: after a second to
//                                   settle, over three seconds of rest, the CPU
//                                   time of the whole process ("cpu_percent", of
//                                   one core) and the wake-ups of all its threads
//                                   ("wakeups_per_s", their voluntary context
//                                   switches; "main_wakeups_per_s", the main
//                                   thread's, and "threads", how many it has
//                                   then); the goal is 0 for both. "frames"
//                                   is what its --frame-stats line counted over
//                                   the whole run. Without a display it says it
//                                   is skipped.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "loader/scene_loader.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/outbox.h"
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

#ifndef CP_COURSEPLAY
#define CP_COURSEPLAY ""
#endif

// CPU time (user and system, all threads) of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's name, which ends at the last ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Times a thread of a process has gone to sleep (each wake-up ends in one);
// -1 when it cannot be read.
long long ThreadSleeps(pid_t pid, const std::string& task) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + task + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stoll(line.substr(24));
  return -1;
}

// The sleeps of each thread of a process, by thread id.
std::map<std::string, long long> SleepsOfEveryThread(pid_t pid) {
  std::map<std::string, long long> sleeps;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const std::string id = task.path().filename().string();
    if (const long long n = ThreadSleeps(pid, id); n >= 0) sleeps[id] = n;
  }
  return sleeps;
}

// The wake-ups between two looks, over every thread: a thread started
// meanwhile counts from 0, one that ended counts up to the first look.
long long WakeUpsBetween(const std::map<std::string, long long>& before,
                         const std::map<std::string, long long>& after) {
  long long total = 0;
  for (const auto& [id, n] : after) {
    const auto it = before.find(id);
    total += n - (it == before.end() ? 0 : it->second);
  }
  return total;
}

void BM_WindowedPlayerAtRest(benchmark::State& state) {
  if (!bench::DisplayOrSkip(state)) return;
  std::random_device rd;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("cp-at-rest-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(root);
  constexpr double kSettle = 1.0, kRest = 3.0;
  double cpuPercent = 0, wakeUps = 0, mainWakeUps = 0, threads = 0;
  std::string error, stats;
  for (auto _ : state) {
    bench::ChildProcess player;
    if (!player.Start({CP_COURSEPLAY, "--frame-stats", "--data-dir", (root / "data").string()},
                      (root / "stderr.txt").string(), error))
      break;
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettle));
    const std::string main = std::to_string(player.pid());
    const double cpu0 = CpuSeconds(player.pid());
    const std::map<std::string, long long> sleeps0 = SleepsOfEveryThread(player.pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(kRest));
    const double cpu1 = CpuSeconds(player.pid());
    const std::map<std::string, long long> sleeps1 = SleepsOfEveryThread(player.pid());
    // SDL turns the signal into a quit, as if the window were closed.
    player.Signal(SIGTERM);
    const int status = player.Wait();
    if (!sleeps0.contains(main) || !sleeps1.contains(main) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      error = "the player did not run to its end (status " + std::to_string(status) +
              "): " + player.Errors();
      break;
    }
    cpuPercent = 100 * (cpu1 - cpu0) / kRest;
    wakeUps = static_cast<double>(WakeUpsBetween(sleeps0, sleeps1)) / kRest;
    mainWakeUps = static_cast<double>(sleeps1.at(main) - sleeps0.at(main)) / kRest;
    threads = static_cast<double>(sleeps1.size());
    stats = player.output();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::smatch frames;
  if (error.empty() && !std::regex_search(stats, frames, std::regex(R"(frames: (\d+))")))
    error = "no --frame-stats line: " + stats;
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.counters["cpu_percent"] = cpuPercent;
  state.counters["wakeups_per_s"] = wakeUps;
  state.counters["main_wakeups_per_s"] = mainWakeUps;
  state.counters["threads"] = threads;
  state.counters["frames"] = std::stod(frames[1]);
}

void BM_IdleFrameAfterAPost(benchmark::State& state) {
  if (!LoadDemo(state)) return;
  SilentServer server;
  if (!server.ok()) {
    state.SkipWithError("no local port");
    return;
  }
  // An outbox of its own: no post of an earlier round (whose server is gone)
  // retries during this one.
  static int round = 0;
  DataFolder::SetPath(DataFolder::Path() + "/post-" + std::to_string(++round));
  std::filesystem::create_directories(DataFolder::Path());
  auto request = Outbox::Get().Post(server.Url(), {{"jsonContent", "{\"answer\":1}"}});
  Engine::Get().RunFrames(10);  // written, sent, and waiting for the reply
  CountFrames(state);
  if (request->IsDone()) state.SkipWithError(("the post ended: " + request->error).c_str());
  Engine::Get().Reset();
}

BENCHMARK(BM_IdleFrame);
BENCHMARK(BM_IdleFrameWithPendingRequest);
BENCHMARK(BM_IdleFrameAfterAPost);
BENCHMARK(BM_WindowedPlayerAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cp
