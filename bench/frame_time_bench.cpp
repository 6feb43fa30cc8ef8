// Frame times of the tour: the courseplay program plays the content's tour
// script off screen with --frame-stats, with a large record (10,000 answered
// questions in the progress record and the user data of each language), with
// that record and a large course (the demo's chapters, then 10,000 more quiz
// cases in each language, which the record answers), and with a fresh record,
// and reports the longest frame and the 99th percentile of each run
// ("longest_ms", "p99_ms", "mean_ms"), the median over the runs, and their
// ratio to the fresh run's ("longest_vs_fresh"). The frame budget is 16.7 ms.
// Every frame is drawn (--frame-stats draws each frame, as the interactive
// loop does), each screen's first appearance included.
//
//   BM_TourFramesBigRecord           the record files written before the start
//   BM_TourFramesBigRecordAndCourse  the same, with the 10,000-case course; each
//                                    run paired with one of the demo course
//                                    with the same record right before, and
//                                    "mean_vs_demo_course", the median of the
//                                    pairs' ratios of the mean frame (the goal
//                                    is at most 1.1)
//   BM_TourFramesFreshRecord         an empty data folder (the baseline)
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

// The large course's own chapters follow the demo's three: their progress
// entries are numbered from 3, so that with the large course they show
// completed (and the tour still ends the game after the demo's chapters);
// without it they match no chapter. The tour's own chapters stay fresh and it
// plays as it always does, only with the large files to rewrite.
constexpr int kFirstExtraChapter = 3;

void WriteBigRecord(const fs::path& folder, const std::string& alias) {
  fs::create_directories(folder);
  std::string progress = "[", user =
                                  "{\"AppName\":\"courseplay\",\"UserId\":0,\"Score\":0,"
                                  "\"UserProgress\":[";
  for (int c = 0; c < kChapters; ++c) {
    progress += (c ? ",{" : "{") + std::string("\"chapterName\":\"") + Label("Chapitre", c) +
                "\",\"index\":" + std::to_string(kFirstExtraChapter + c) + ",\"subChapters\":[";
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

// The demo course with kChapters x kSubChapters x kQuestions quiz cases more
// in each language, after the demo's own chapters; picture paths made
// absolute, since the copy lives in another folder.
void WriteBigCourse(const fs::path& file) {
  std::ifstream in(CP_SOURCE_DIR "/content/demo/course.yaml");
  std::string extra;
  for (int c = 0; c < kChapters; ++c) {
    extra += "      - name: \"" + Label("Chapitre", c) + "\"\n        subchapters:\n";
    for (int s = 0; s < kSubChapters; ++s) {
      extra += "          - name: \"" + Label("Sous-chapitre", c, s) + "\"\n            cases:\n";
      for (int q = 0; q < kQuestions; ++q)
        extra += "              - quiz:\n                  question: \"" +
                 Label("Question", c, s, q) +
                 "\"\n                  answers:\n                    - {text: \"" +
                 Label("Réponse", q) + "\", correct: true}\n                    - {text: \"" +
                 Label("Autre réponse", q) + "\"}\n";
    }
  }
  const std::string pics = "../pics/", absolute = CP_SOURCE_DIR "/content/pics/";
  std::string out, line;
  bool inChapters = false;
  while (std::getline(in, line)) {
    for (size_t at; (at = line.find(pics)) != std::string::npos;)
      line.replace(at, pics.size(), absolute);
    // A language's chapter list ends at its next key, or at the next language.
    const bool key =
        line.size() > 4 && line.compare(0, 4, "    ") == 0 && line[4] != ' ' && line[4] != '#';
    if (inChapters && (key || line.compare(0, 4, "  - ") == 0)) {
      out += extra;
      inChapters = false;
    }
    if (line == "    chapters:") inChapters = true;
    out += line + "\n";
  }
  if (inChapters) out += extra;
  std::ofstream(file) << out;
}

struct Frames {
  double longest = -1, p99 = -1, mean = -1;
};

// Plays the tour in `data` (with `course`, when given) and reads the
// --frame-stats line. Its posts go where nothing listens (refused at once), so
// that a courseserver running on the default address does not change the tour.
Frames PlayTour(const fs::path& data, const std::string& course, std::string& error) {
  const std::string out = (data / "stats.txt").string();
  const std::string cmd = "'" CP_COURSEPLAY "' --offscreen --seed 1 --frame-stats " +
                          (course.empty() ? std::string() : "--course '" + course + "' ") +
                          "--content-server http://127.0.0.1:1 --account-server "
                          "http://127.0.0.1:1 --training-server http://127.0.0.1:1 " +
                          "--data-dir '" + (data / "data").string() +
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
  if (!std::regex_search(
          text, m, std::regex(R"(longest ([0-9.]+) ms, p99 ([0-9.]+) ms, mean ([0-9.]+) ms)"))) {
    error = "no frame-stats line in: " + text;
    return f;
  }
  f.longest = std::stod(m[1]);
  f.p99 = std::stod(m[2]);
  f.mean = std::stod(m[3]);
  return f;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

enum class Content { Fresh, BigRecord, BigRecordAndCourse };

// One tour in a folder of its own; false (with `error`) when it failed.
bool PlayOnce(const fs::path& dir, Content content, Frames& f, std::string& error) {
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  if (content != Content::Fresh)
    for (const char* alias : {"fr", "ar"}) WriteBigRecord(dir / "data" / "demo", alias);
  std::string course;
  if (content == Content::BigRecordAndCourse) {
    course = (dir / "course.yaml").string();
    WriteBigCourse(course);
  }
  f = PlayTour(dir, course, error);
  return error.empty();
}

void TourFrames(benchmark::State& state, Content content) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("cp-frame-bench-" + std::to_string(rd()));
  std::vector<double> longest, p99, mean, fresh, vsDemoCourse;
  for (auto _ : state) {
    std::string error;
    Frames f, baseline, demoCourse;
    // The fresh record's tour right before, on the machine as it is now.
    if (content != Content::Fresh && !PlayOnce(dir, Content::Fresh, baseline, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    // And the same record with the demo course, for the large course's share.
    if (content == Content::BigRecordAndCourse &&
        !PlayOnce(dir, Content::BigRecord, demoCourse, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    if (!PlayOnce(dir, content, f, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    longest.push_back(f.longest);
    p99.push_back(f.p99);
    mean.push_back(f.mean);
    if (demoCourse.mean > 0) vsDemoCourse.push_back(f.mean / demoCourse.mean);
    if (content != Content::Fresh) fresh.push_back(baseline.longest);
  }
  fs::remove_all(dir);
  state.counters["longest_ms"] = Median(longest);
  state.counters["p99_ms"] = Median(p99);
  state.counters["mean_ms"] = Median(mean);
  if (!vsDemoCourse.empty()) state.counters["mean_vs_demo_course"] = Median(vsDemoCourse);
  if (!fresh.empty() && Median(fresh) > 0)
    state.counters["longest_vs_fresh"] = Median(longest) / Median(fresh);
}

void BM_TourFramesBigRecord(benchmark::State& state) {
  TourFrames(state, Content::BigRecord);
}
void BM_TourFramesBigRecordAndCourse(benchmark::State& state) {
  TourFrames(state, Content::BigRecordAndCourse);
}
void BM_TourFramesFreshRecord(benchmark::State& state) {
  TourFrames(state, Content::Fresh);
}

BENCHMARK(BM_TourFramesBigRecord)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_TourFramesBigRecordAndCourse)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_TourFramesFreshRecord)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
