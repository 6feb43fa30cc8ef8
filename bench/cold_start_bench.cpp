// Windowed cold start: the time from starting the process to its first
// presented frame, for the courseplay program (the default scene and the demo
// course, a fresh data folder each run, --exit-after-first-frame) against the
// bare SDL program bare_window (a window of the same size presenting one
// cleared frame). Both print "first frame" once it is presented; one clock
// runs from the spawn to that line on the pipe ("player_ms", "bare_ms",
// "ratio"), another from the spawn to the process's end, its quitting
// included ("player_whole_ms", "bare_whole_ms", "whole_ratio"): what a
// learner waits for, and what the machine spends.
//
// Runs are paired (the order alternates from pair to pair, after one warm-up
// pair that fills the disk cache); the counters are the medians, in
// milliseconds, and the ratios of the medians (the goal is at most 1.2).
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

struct Start {
  double firstFrameMs = -1;  // the spawn to the line "first frame"
  double wholeMs = -1;       // the spawn to the process's end
};

// One run of `args`; the reason in `error` when it showed no first frame or
// failed.
Start TimeOneStart(const std::vector<std::string>& args, const fs::path& errFile,
                   std::string& error) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  cp::bench::ChildProcess child;
  Start s;
  const auto start = Clock::now();
  if (!child.Start(args, errFile.string(), error)) return s;
  const bool shown = child.WaitForLine("first frame");
  s.firstFrameMs = ms(Clock::now() - start);
  const int status = child.Wait();
  s.wholeMs = ms(Clock::now() - start);
  if (!shown || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    error = args[0] + " did not show a first frame (status " + std::to_string(status) +
            "): " + child.Errors();
  return s;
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

  std::vector<double> players, bares, playersWhole, baresWhole;
  std::string error;
  for (auto _ : state) {
    players.clear();
    bares.clear();
    playersWhole.clear();
    baresWhole.clear();
    for (int pair = -1; pair < kPairs && error.empty(); ++pair) {
      Start p, b;
      if (pair % 2 == 0) {
        p = TimeOneStart(player(), errFile, error);
        if (error.empty()) b = TimeOneStart(bare, errFile, error);
      } else {
        b = TimeOneStart(bare, errFile, error);
        if (error.empty()) p = TimeOneStart(player(), errFile, error);
      }
      if (pair < 0) continue;  // the warm-up pair
      players.push_back(p.firstFrameMs);
      bares.push_back(b.firstFrameMs);
      playersWhole.push_back(p.wholeMs);
      baresWhole.push_back(b.wholeMs);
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
  const double playerWholeMs = Median(playersWhole), bareWholeMs = Median(baresWhole);
  state.counters["player_whole_ms"] = playerWholeMs;
  state.counters["bare_whole_ms"] = bareWholeMs;
  state.counters["whole_ratio"] = playerWholeMs / bareWholeMs;
}

BENCHMARK(BM_ColdStartToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
