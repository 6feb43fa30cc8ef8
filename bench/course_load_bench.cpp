// Loading and numbering a generated course of chapters x 10 subchapters x 10
// cases, one case in five a quiz (a question, three answers, a debrief), the
// others titles and pictures, against parsing the same YAML alone, at 1,000,
// 10,000, 50,000 and 100,000 cases.
//
//   BM_ParseYamlOnly/N        YAML::Load of the course text
//   BM_LoadAndNumber/N        course file -> objects and components -> references
//                             resolved -> scene started -> the tree switched on
//                             (creation and start steps: lists, ids, positions)
//   BM_LoadAndNumberArabic/N  the same course marked Arabic: every text shaped
//                             and wrapped at load
// Each reports "per_case" (time per case). The loads pair every load with a
// parse of the same file right before it (read, parsed, freed as the loader
// does), so both see the same machine state, and report the medians of both
// ("load_ms", "parse_ms") and the median of the pairs' ratios
// ("ratio_to_yaml_parse"), which a machine whose speed drifts during the run
// moves least. They run for 3 s of loads at least, for enough pairs. Parsing is
// linear in the size of the file, so a ratio that stays put as the course
// grows means loading and numbering are linear in the number of cases too.
// BM_LoadAndNumber also reports "bytes_per_case": the live heap of the loaded,
// numbered course (the parsed file freed) per case, counted by the replaced
// global operator new and delete below in one load of its own, untimed.
#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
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

// The live heap of C++ allocations while `countingHeap` is on.
namespace {
std::atomic<bool> countingHeap{false};
std::atomic<long long> liveHeapBytes{0};

void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (countingHeap.load(std::memory_order_relaxed))
    liveHeapBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                            std::memory_order_relaxed);
  return p;
}
void Free(void* p) noexcept {
  if (!p) return;
  if (countingHeap.load(std::memory_order_relaxed))
    liveHeapBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)),
                            std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Free(p);
}
void operator delete[](void* p) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Free(p);
}

namespace cp {
namespace {

constexpr int kSubchapters = 10;
constexpr int kCases = 10;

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
  int chapters = 0;
};

// The course of `cases` cases (a multiple of 100).
const GeneratedCourse& Course(bool arabic, int cases) {
  static std::map<std::pair<bool, int>, GeneratedCourse> courses;
  GeneratedCourse& c = courses[{arabic, cases}];
  if (!c.text.empty()) return c;
  c.chapters = cases / (kSubchapters * kCases);
  c.dir =
      std::filesystem::temp_directory_path() / ("cp-course-bench-" + std::to_string(::getpid()) +
                                                (arabic ? "-ar-" : "-fr-") + std::to_string(cases));
  std::filesystem::create_directories(c.dir);
  std::ofstream(c.dir / "pic.svg") << "<svg xmlns='http://www.w3.org/2000/svg'/>";
  const std::string word = arabic ? "سلام" : "texte";
  std::ostringstream out;
  out << "languageButtons: {parent: /Select/Buttons}\nlanguages:\n  - alias: x\n    label: X\n"
      << "    arabic: " << (arabic ? "true" : "false") << "\n    chapters:\n";
  for (int ch = 0; ch < c.chapters; ++ch) {
    out << "      - name: Chapter " << ch << "\n        counted: " << (ch % 10 ? "true" : "false")
        << "\n        badges: [{text: Done, image: pic.svg, trophy: pic.svg}]\n"
        << "        subchapters:\n";
    for (int sub = 0; sub < kSubchapters; ++sub) {
      out << "          - name: Subchapter " << sub
          << "\n            badges: [{text: Good, image: pic.svg}]\n            cases:\n";
      for (int k = 0; k < kCases; ++k) {
        if (k % 5 == 4) {  // two quizzes in ten cases
          out << "              - quiz:\n                  question: \"" << word << ' ' << k
              << " ?\"\n                  answers:\n";
          for (int a = 1; a <= 3; ++a)
            out << "                    - {text: \"" << word << ' ' << a << "\""
                << (a == 2 ? ", correct: true" : "") << "}\n";
          out << "                  debrief: \"" << word << ' ' << word << ' ' << k << "\"\n";
          continue;
        }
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

// The course file read and parsed as the loader reads and parses it, then
// the document and the text freed, in the order a load frees them.
double ParseSeconds(const std::string& path) {
  auto t0 = std::chrono::steady_clock::now();
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    YAML::Node root = YAML::Load(text);
    benchmark::DoNotOptimize(root);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t mid = v.size() / 2;
  return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

void PerCase(benchmark::State& state) {
  state.counters["per_case"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseYamlOnly(benchmark::State& state) {
  const GeneratedCourse& course = Course(false, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    YAML::Node root = YAML::Load(course.text);
    benchmark::DoNotOptimize(root);
  }
  PerCase(state);
}

// Loads and numbers `course` into `scene`; the reason in `error` when it failed.
bool LoadInto(Scene& scene, const GeneratedCourse& course, std::string& error) {
  SceneLoader loader(scene);
  loader.LoadText(kScene, "scene.yaml", "");
  LoadCourseFile(loader, course.path);
  if (!loader.Finish()) {
    error = loader.Errors().front();
    return false;
  }
  scene.Start();
  GameObject* root = scene.FindPath("/Course x");
  root->SetActive(true);  // creation and start steps: the numbering
  auto* tree = root->GetComponent<MainSetter>();
  if (tree->chapterSetters.size() != static_cast<size_t>(course.chapters)) {
    error = "the tree was not numbered";
    return false;
  }
  benchmark::DoNotOptimize(tree->chapterSetters.back()->ChapterId);
  return true;
}

void LoadAndNumber(benchmark::State& state, bool arabic) {
  RegisterAllComponents();
  Log::SetStderr(false);
  const GeneratedCourse& course = Course(arabic, static_cast<int>(state.range(0)));
  std::string error;
  // The live heap of one loaded course, before the timed loads.
  double bytesPerCase = 0;
  {
    auto scene = std::make_unique<Scene>("bench");
    liveHeapBytes = 0;
    countingHeap = true;
    const bool loaded = LoadInto(*scene, course, error);
    countingHeap = false;
    bytesPerCase = static_cast<double>(liveHeapBytes.load()) / static_cast<double>(state.range(0));
    if (!loaded) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  std::vector<double> parses, loads;
  for (auto _ : state) {
    state.PauseTiming();
    parses.push_back(ParseSeconds(course.path));
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    {
      Scene scene("bench");
      if (!LoadInto(scene, course, error)) {
        state.SkipWithError(error.c_str());
        break;
      }
      loads.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      state.PauseTiming();  // tearing the scene down is not loading
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_case"] = bytesPerCase;
  PerCase(state);
  std::vector<double> ratios;
  for (size_t i = 0; i < loads.size() && i < parses.size(); ++i)
    if (parses[i] > 0) ratios.push_back(loads[i] / parses[i]);
  state.counters["parse_ms"] = Median(parses) * 1000;
  state.counters["load_ms"] = Median(loads) * 1000;
  if (!ratios.empty()) state.counters["ratio_to_yaml_parse"] = Median(ratios);
}

void BM_LoadAndNumber(benchmark::State& state) {
  LoadAndNumber(state, false);
}
void BM_LoadAndNumberArabic(benchmark::State& state) {
  LoadAndNumber(state, true);
}

BENCHMARK(BM_ParseYamlOnly)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndNumber)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndNumberArabic)->Arg(1000)->Arg(10000)->MinTime(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cp
