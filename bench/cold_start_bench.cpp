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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"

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
  cp::bench::ChildProcess child;
  const auto start = std::chrono::steady_clock::now();
  if (!child.Start(args, errFile.string(), error)) return -1;
  const bool shown = child.WaitForLine("first frame");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const int status = child.Wait();
  if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = args[0] + " did not show a first frame (status " + std::to_string(status) +
            "): " + child.Errors();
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
  if (!cp::bench::DisplayOrSkip(state)) return;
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
