// Windowed cold start: the time from starting the process to its first
// presented frame, for the courseplay program (the default scene and the demo
// course, a fresh data folder each run, --exit-after-first-frame) against the
// bare SDL program bare_window (a window of the same size presenting one
// cleared frame). Both print "first frame" once it is presented; the clock
// runs from the spawn to that line on the pipe, so the programs' own quitting
// is not counted.
//
// Runs are paired (the order alternates from pair to pair, after one warm-up
// pair that fills the disk cache); the counters are the medians, in
// milliseconds, and their ratio "ratio" (the goal is at most 1.2).
//
// It needs a display (DISPLAY, for example an Xvfb server); without one it
// says it is skipped.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

#ifndef CP_BARE_WINDOW
#define CP_BARE_WINDOW ""
#endif
#ifndef CP_COURSEPLAY
#define CP_COURSEPLAY ""
#endif

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kPairs = 15;

// Milliseconds from the spawn of `args` to the line "first frame" on its
// standard output; negative with the reason in `error` when it never came.
double TimeToFirstFrame(const std::vector<std::string>& args, const fs::path& errFile,
                        std::string& error) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return error = "no pipe", -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  std::vector<std::string> storage = args;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return error = "cannot start " + args[0], -1;
  }
  std::string seen;
  double ms = -1;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("first frame\n") != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count();
      break;
    }
  }
  // The rest of its output, then its end.
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (ms < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    error = args[0] + " did not show a first frame (status " + std::to_string(status) +
            "): " + text.str();
    return -1;
  }
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("skipped: no display (set DISPLAY, for example to an Xvfb server)");
    return;
  }
  std::random_device rd;
  const fs::path root = fs::temp_directory_path() / ("cp-cold-start-" + std::to_string(rd()));
  fs::create_directories(root);
  const fs::path errFile = root / "stderr.txt";
  const std::vector<std::string> bare = {CP_BARE_WINDOW, std::to_string(kWidth),
                                         std::to_string(kHeight)};
  int run = 0;
  auto player = [&] {
    // A fresh data folder: no preferences, records or outbox yet.
    return std::vector<std::string>{CP_COURSEPLAY,
                                    "--window",
                                    std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                    "--exit-after-first-frame",
                                    "--data-dir",
                                    (root / ("data-" + std::to_string(run++))).string()};
  };

  std::vector<double> players, bares;
  std::string error;
  for (auto _ : state) {
    players.clear();
    bares.clear();
    for (int pair = -1; pair < kPairs && error.empty(); ++pair) {
      double p = 0, b = 0;
      if (pair % 2 == 0) {
        p = TimeToFirstFrame(player(), errFile, error);
        if (error.empty()) b = TimeToFirstFrame(bare, errFile, error);
      } else {
        b = TimeToFirstFrame(bare, errFile, error);
        if (error.empty()) p = TimeToFirstFrame(player(), errFile, error);
      }
      if (pair < 0) continue;  // the warm-up pair
      players.push_back(p);
      bares.push_back(b);
    }
    if (!error.empty()) break;
    state.SetIterationTime(Median(players) / 1000);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double playerMs = Median(players), bareMs = Median(bares);
  state.counters["player_ms"] = playerMs;
  state.counters["bare_ms"] = bareMs;
  state.counters["ratio"] = playerMs / bareMs;
}

BENCHMARK(BM_ColdStartToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
