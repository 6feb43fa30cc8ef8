// Loading and numbering a generated course of 100 chapters x 10 subchapters x
// 10 cases, against parsing the same YAML alone.
//
//   BM_ParseYamlOnly        YAML::Load of the course text
//   BM_LoadAndNumber        course file -> objects and components -> references
//                           resolved -> scene started -> the tree switched on
//                           (creation and start steps: lists, ids, positions)
//   BM_LoadAndNumberArabic  the same course marked Arabic: every text shaped
//                           and wrapped at load
// Each reports "per_case" (time per case). The loads pair every load with a
// parse of the same text right before it, so both see the same machine
// state, and report the medians of both ("load_ms", "parse_ms") and their
// ratio ("ratio_to_yaml_parse").
#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "loader/course_loader.h"
#include "loader/scene_loader.h"
#include "platform/log.h"
#include "platform/reflection.h"
#include "platform/scene.h"
#include "registration.h"

namespace cp {
namespace {

// CP_BENCH_CHAPTERS overrides the number of chapters (for profiling).
const int kChapters = [] {
  const char* v = std::getenv("CP_BENCH_CHAPTERS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 100;
}();
constexpr int kSubchapters = 10;
constexpr int kCases = 10;
const int kTotalCases = kChapters * kSubchapters * kCases;

constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components: [{GameManager: {}}, {UIActivator: {}}, {GOManager: {}}]
  - name: Select
    children: [{name: Buttons}]
)";

// A folder with the course file and the one picture its cases use.
struct GeneratedCourse {
  std::filesystem::path dir;
  std::string path;
  std::string text;
};

const GeneratedCourse& Course(bool arabic) {
  static GeneratedCourse courses[2];
  GeneratedCourse& c = courses[arabic ? 1 : 0];
  if (!c.text.empty()) return c;
  c.dir = std::filesystem::temp_directory_path() /
          ("cp-course-bench-" + std::to_string(::getpid()) + (arabic ? "-ar" : "-fr"));
  std::filesystem::create_directories(c.dir);
  std::ofstream(c.dir / "pic.svg") << "<svg xmlns='http://www.w3.org/2000/svg'/>";
  const std::string word = arabic ? "سلام" : "texte";
  std::ostringstream out;
  out << "languageButtons: {parent: /Select/Buttons}\nlanguages:\n  - alias: x\n    label: X\n"
      << "    arabic: " << (arabic ? "true" : "false") << "\n    chapters:\n";
  for (int ch = 0; ch < kChapters; ++ch) {
    out << "      - name: Chapter " << ch << "\n        counted: " << (ch % 10 ? "true" : "false")
        << "\n        badges: [{text: Done, image: pic.svg, trophy: pic.svg}]\n"
        << "        subchapters:\n";
    for (int sub = 0; sub < kSubchapters; ++sub) {
      out << "          - name: Subchapter " << sub
          << "\n            badges: [{text: Good, image: pic.svg}]\n            cases:\n";
      for (int k = 0; k < kCases; ++k) {
        switch (k % 4) {
          case 0:
            out << "              - title: \"" << (k ? word + " " + std::to_string(k) : "")
                << "\"\n";
            break;
          case 1:
            out << "              - picture: {text: \"";
            for (int w = 0; w < 12; ++w) out << word << ' ';
            out << k << "\", image: pic.svg}\n";
            break;
          case 2:
            out << "              - pictureLink: {text: \"" << word << ' ' << k
                << "\", image: pic.svg, link: true, linkText: " << word << "}\n";
            break;
          default:
            out << "              - pictureOnly: pic.svg\n";
        }
      }
    }
  }
  c.text = out.str();
  c.path = (c.dir / "course.yaml").string();
  std::ofstream(c.path) << c.text;
  return c;
}

double ParseSeconds(const std::string& text) {
  auto t0 = std::chrono::steady_clock::now();
  {
    YAML::Node root = YAML::Load(text);
    benchmark::DoNotOptimize(root);
  }  // freeing the document is part of parsing it, as in the loads
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

void PerCase(benchmark::State& state) {
  state.counters["per_case"] =
      benchmark::Counter(static_cast<double>(kTotalCases) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseYamlOnly(benchmark::State& state) {
  const GeneratedCourse& course = Course(false);
  for (auto _ : state) {
    YAML::Node root = YAML::Load(course.text);
    benchmark::DoNotOptimize(root);
  }
  PerCase(state);
}

void LoadAndNumber(benchmark::State& state, bool arabic) {
  RegisterAllComponents();
  Log::SetStderr(false);
  const GeneratedCourse& course = Course(arabic);
  std::vector<double> parses, loads;
  for (auto _ : state) {
    state.PauseTiming();
    parses.push_back(ParseSeconds(course.text));
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    {
      Scene scene("bench");
      SceneLoader loader(scene);
      loader.LoadText(kScene, "scene.yaml", "");
      LoadCourseFile(loader, course.path);
      if (!loader.Finish()) {
        state.SkipWithError(loader.Errors().front().c_str());
        break;
      }
      scene.Start();
      GameObject* root = scene.FindPath("/Course x");
      root->SetActive(true);  // creation and start steps: the numbering
      auto* tree = root->GetComponent<MainSetter>();
      if (tree->chapterSetters.size() != static_cast<size_t>(kChapters)) {
        state.SkipWithError("the tree was not numbered");
        break;
      }
      benchmark::DoNotOptimize(tree->chapterSetters.back()->ChapterId);
      loads.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      state.PauseTiming();  // tearing the scene down is not loading
    }
    state.ResumeTiming();
  }
  PerCase(state);
  const double parse = Median(parses), load = Median(loads);
  state.counters["parse_ms"] = parse * 1000;
  state.counters["load_ms"] = load * 1000;
  if (parse > 0) state.counters["ratio_to_yaml_parse"] = load / parse;
}

void BM_LoadAndNumber(benchmark::State& state) {
  LoadAndNumber(state, false);
}
void BM_LoadAndNumberArabic(benchmark::State& state) {
  LoadAndNumber(state, true);
}

BENCHMARK(BM_ParseYamlOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndNumberArabic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cp
