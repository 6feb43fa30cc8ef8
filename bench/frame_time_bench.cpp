// Frame times of the tour: the courseplay program plays the content's tour
// script off screen with --frame-stats, once with a large record (10,000
// answered questions in the progress record and the user data of each
// language) and once with a fresh one, and reports the longest frame and the
// 99th percentile of each run ("longest_ms", "p99_ms"), the median over the
// runs. The frame budget is 16.7 ms.
//
//   BM_TourFramesBigRecord    the record files written before the start
//   BM_TourFramesFreshRecord  an empty data folder (the baseline)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kChapters = 100, kSubChapters = 10, kQuestions = 10;

std::string Label(const char* what, int a, int b = -1, int c = -1) {
  std::string s = what;
  for (int v : {a, b, c})
    if (v >= 0) s += " " + std::to_string(v);
  return s + " — une réponse \\\"typique\\\" de longueur moyenne";
}

// Chapters numbered from 1000, so that the tour's own chapters stay fresh
// and it plays as it always does, only with the large files to rewrite.
void WriteBigRecord(const fs::path& folder, const std::string& alias) {
  fs::create_directories(folder);
  std::string progress = "[", user =
                                  "{\"AppName\":\"courseplay\",\"UserId\":0,\"Score\":0,"
                                  "\"UserProgress\":[";
  for (int c = 0; c < kChapters; ++c) {
    progress += (c ? ",{" : "{") + std::string("\"chapterName\":\"") + Label("Chapitre", c) +
                "\",\"index\":" + std::to_string(1000 + c) + ",\"subChapters\":[";
    user += (c ? ",{" : "{") + std::string("\"ChapterName\":\"") + Label("Chapitre", c) +
            "\",\"ChapterId\":" + std::to_string(1000 + c) + ",\"Quizes\":[";
    for (int s = 0; s < kSubChapters; ++s) {
      progress +=
          (s ? ",{" : "{") + std::string("\"subChapterName\":\"") + Label("Sous-chapitre", c, s) +
          "\",\"playedScore\":10,\"totalScore\":20," + "\"index\":" + std::to_string(s) +
          ",\"lastPlayedIndex\":3,\"totalQuizNo\":10,\"completedQuizesNo\":10," + "\"questions\":[";
      for (int q = 0; q < kQuestions; ++q) {
        progress += (q ? ",{" : "{") + std::string("\"questionText\":\"") +
                    Label("Question", c, s, q) + "\",\"selectedAnswer\":\"" + Label("Réponse", q) +
                    "\"}";
        const int id = s * kQuestions + q;
        user += (id ? ",{" : "{") + std::string("\"question\":\"") + Label("Question", c, s, q) +
                "\",\"questionId\":" + std::to_string(id) + ",\"answers\":[{\"answerText\":\"" +
                Label("Réponse", q) + "\",\"isCorrect\":false}]}";
      }
      progress += "],\"completed\":true}";
    }
    progress += "],\"chapterComplete\":true}";
    user += "]}";
  }
  progress += "]";
  user += "]}";
  std::ofstream(folder / ("ChapterData" + alias + ".json")) << progress;
  std::ofstream(folder / ("GameProgressData" + alias + ".json")) << user;
}

struct Frames {
  double longest = -1, p99 = -1;
};

// Plays the tour in `data` and reads the --frame-stats line.
Frames PlayTour(const fs::path& data, std::string& error) {
  const std::string out = (data / "stats.txt").string();
  const std::string cmd = "'" CP_COURSEPLAY "' --offscreen --seed 1 --frame-stats --data-dir '" +
                          (data / "data").string() +
                          "' --script '" CP_SOURCE_DIR "/content/scripts/tour.txt' >'" + out +
                          "' 2>/dev/null";
  Frames f;
  if (std::system(cmd.c_str()) != 0) {
    error = "the tour failed: " + cmd;
    return f;
  }
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(longest ([0-9.]+) ms, p99 ([0-9.]+) ms)"))) {
    error = "no frame-stats line in: " + text;
    return f;
  }
  f.longest = std::stod(m[1]);
  f.p99 = std::stod(m[2]);
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void TourFrames(benchmark::State& state, bool bigRecord) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("cp-frame-bench-" + std::to_string(rd()));
  std::vector<double> longest, p99;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    if (bigRecord)
      for (const char* alias : {"fr", "ar"}) WriteBigRecord(dir / "data" / "demo", alias);
    state.ResumeTiming();
    std::string error;
    Frames f = PlayTour(dir, error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    longest.push_back(f.longest);
    p99.push_back(f.p99);
  }
  fs::remove_all(dir);
  state.counters["longest_ms"] = Median(longest);
  state.counters["p99_ms"] = Median(p99);
}

void BM_TourFramesBigRecord(benchmark::State& state) {
  TourFrames(state, true);
}
void BM_TourFramesFreshRecord(benchmark::State& state) {
  TourFrames(state, false);
}

BENCHMARK(BM_TourFramesBigRecord)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_TourFramesFreshRecord)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
