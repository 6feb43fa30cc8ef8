// Cost of keeping one answer: the progress record's SaveProgressInObject
// (record update, JSON text, atomic file rewrite) and the exporter's
// SetGameProgressQuizes + SaveGameProgress, each on a record of
// 100 chapters x 10 subchapters x 10 answered questions, against writing the
// same bytes with a plain durable write (write, fsync, rename, folder fsync).
// BM_AnswerBothFilesRatio is one answer that rewrites both files against the
// durable writes of the same two files; BM_AnswerOnTheFrame is what the frame
// itself spends when the worker writes the files (the hand-over only).
// BM_LastAnswerOfASubchapterRatio is the last answer of a subchapter on a
// running worker (the answer into both records, the user data saved again,
// the subchapter marked complete and the record written once more, then the
// frame's end), against the durable writes of the two files. BM_LanguageChoiceOnTheFrameRatio is
// what the frames of a language choice spend loading both records read ahead, against reading them
// at once.
//
// Index:
//   Fixture              the manager object, a one-case tree, the clicked buttons
//   PlainWriteAndRename  the baseline write
//   BM_ProgressAnswer / BM_ProgressPlainWrite / BM_ProgressRatio
//   BM_UserDataAnswer / BM_UserDataPlainWrite / BM_UserDataRatio
//   BM_AnswerBothFilesRatio, BM_AnswerOnTheFrame
//   BM_LastAnswerOfASubchapterRatio   the last answer of a subchapter, one frame, both files
//   BM_LanguageChoiceOnTheFrameRatio   the loads of a language choice, read ahead or at once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/record_file.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "platform/worker.h"
#include "progress/save_game_progress.h"
#include "progress/set_content_for_database.h"
#include "quiz/quiz_panels.h"
#include "screens/chapter_button.h"
#include "screens/subchapter_button.h"
#include "testkit/manager_scene.h"

namespace cp {
namespace {

constexpr int kChapters = 100;
constexpr int kSubChapters = 10;
constexpr int kQuestions = 10;
// The clicked chapter and subchapter, in the middle of the record.
constexpr int kChapter = 50;
constexpr int kSubChapter = 5;

class OneCase : public ContentSetter {
 public:
  void SetContent() override {}
  static void Describe(TypeBuilder& t) { t.Base<ContentSetter>(); }
};

class RightQuizPanel : public QuizPanel {
 public:
  bool IsCorrect() override { return true; }
};

std::string Label(const char* what, int a, int b = -1, int c = -1) {
  std::string s = what;
  for (int v : {a, b, c})
    if (v >= 0) s += " " + std::to_string(v);
  return s + " — une réponse \"typique\" de longueur moyenne";
}

struct Fixture {
  std::filesystem::path folder;
  SaveGameProgress* progress = nullptr;
  SetContentForDatabase* exporter = nullptr;
  RightQuizPanel* quiz = nullptr;
  Text* answer = nullptr;

  Fixture() {
    Log::SetStderr(false);
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("cpbench-" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    DataFolder::SetPath(folder.string());

    Engine::Get().Reset();
    Engine::Get().SetScene(std::make_unique<Scene>("bench"));
    Scene& scene = *Engine::Get().scene();
    test::ManagerObject manager = test::AddManagerObject(scene);
    GOManager* locator = manager.locator;
    UIActivator* registry = manager.registry;
    progress = manager.progress;
    exporter = manager.exporter;
    manager.flow->multiLanguageAlias = "fr";

    // A tree whose first case is the one on screen.
    GameObject* root = scene.CreateObject("Course");
    auto* tree = root->AddComponent<MainSetter>();
    GameObject* chapter = scene.CreateObject("C", root);
    chapter->AddComponent<ChapterSetter>()->caseName = Label("Chapitre", 0);
    GameObject* sub = scene.CreateObject("S", chapter);
    sub->AddComponent<SubChapterSetter>();
    scene.CreateObject("Case", sub)->AddComponent<OneCase>();
    GameObject* quizObject = scene.CreateObject("Quiz");
    quiz = quizObject->AddComponent<RightQuizPanel>();
    answer = scene.CreateObject("Answer", quizObject)->AddComponent<Text>();
    registry->quizPanel = quiz;
    GameObject* buttons = scene.CreateObject("Buttons");
    auto* chapterButton = scene.CreateObject("Chapter", buttons)->AddComponent<ChapterButton>();
    chapterButton->ChapterIndex = kChapter;
    auto* subButton = scene.CreateObject("SubChapter", buttons)->AddComponent<SubChapterButton>();
    subButton->SubChapterIndex = kSubChapter;
    scene.Start();
    locator->SetMainSetter(tree);
    ChapterButton::ClickedChapterButton = chapterButton;
    ChapterButton::TutorialCaseButtonComponent = chapterButton;
    SubChapterButton::ClickedSubChapter = subButton;
    GameData::Instance()->ChapterIndex = 0;  // case 0 of chapter 0, subchapter 0 is on screen

    // The progress record: 100 x 10 x 10 answered questions.
    for (int c = 0; c < kChapters; ++c) {
      SaveGameProgress::ChapterProgress chapter{Label("Chapitre", c), c, {}, false};
      for (int s = 0; s < kSubChapters; ++s) {
        SaveGameProgress::SubChapterProgress sub;
        sub.subChapterName = Label("Sous-chapitre", c, s);
        sub.index = s;
        sub.totalScore = 2 * kQuestions;
        sub.totalQuizNo = kQuestions;
        sub.completedQuizesNo = kQuestions;
        for (int q = 0; q < kQuestions; ++q)
          sub.questions.push_back({Label("Question", c, s, q), Label("Réponse", q)});
        chapter.subChapters.push_back(std::move(sub));
      }
      progress->chapters.push_back(std::move(chapter));
    }

    // The user data: the same questions, 100 per chapter.
    exporter->SetStartDataForUserProgress();
    for (int c = 0; c < kChapters; ++c) {
      SetContentForDatabase::SetCases chapter;
      chapter.ChapterName = Label("Chapitre", c);
      chapter.ChapterId = c;
      for (int q = 0; q < kSubChapters * kQuestions; ++q)
        chapter.Quizes->push_back({Label("Question", c, q / kQuestions, q % kQuestions),
                                   q,
                                   {{Label("Réponse", q), false}}});
      exporter->userData.UserProgress->push_back(std::move(chapter));
    }
  }

  ~Fixture() {
    Engine::Get().Reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // One new answer into the progress record, then the record is put back as
  // it was (the removal costs nothing next to the rewrite).
  void RecordProgressAnswer(int n) {
    progress->SaveProgressInObject(quiz, kChapter, kSubChapter, "", "", 0, 0, 0,
                                   "Nouvelle question " + std::to_string(n), "Nouvelle réponse",
                                   false, true, false, 0);
    auto& sub = progress->chapters[kChapter].subChapters[kSubChapter];
    sub.questions.pop_back();
    sub.completedQuizesNo -= 1;
    progress->ChapterChanged(kChapter);
  }

  // Both records saved once more through the game's own path: each file must
  // hold exactly what a whole fresh serialization of its record gives.
  bool FilesHoldTheRecords() {
    progress->SaveProgressInJson(progress->ProgressFileName(), progress->chapters);
    exporter->SaveGameProgress();
    DataFolder::WaitForWrites();
    return DataFolder::ReadAllText(progress->ProgressFileName()) == ToJson(progress->chapters) &&
           DataFolder::ReadAllText(exporter->UserDataFileName()) == ToJson(exporter->userData);
  }

  // The last answer of the clicked subchapter as the flow runs it in one
  // frame: the answer into both records (each file written), then the end of
  // the subchapter: the user data saved, the subchapter marked complete (the
  // record written, and written once more). The mark is taken back after the
  // frame's end.
  void LastAnswerOfASubchapter(int n) {
    RecordProgressAnswer(n);
    RecordUserDataAnswer(n);
    exporter->SaveGameProgress();
    progress->SetSubChapterParameterAsComplete(true);
    Engine::Get().Tick(Engine::kFixedStep);  // the frame ends
    progress->chapters[kChapter].subChapters[kSubChapter].completed = false;
    progress->ChapterChanged(kChapter);
  }

  void RecordUserDataAnswer(int n) {
    answer->text = "Nouvelle réponse";
    exporter->SetGameProgressQuizes("Nouvelle question " + std::to_string(n), answer);
    exporter->SaveGameProgress();
    (*exporter->userData.UserProgress)[kChapter].Quizes->pop_back();
    exporter->ChapterChanged(kChapter);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The baseline: the same bytes, written whole to a temporary file, flushed
// to the disk, renamed over the target, and the folder flushed.
void PlainWriteAndRename(const std::string& target, const std::string& bytes) {
  const std::string temp = target + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  std::rename(temp.c_str(), target.c_str());
  const std::string folder = std::filesystem::path(target).parent_path().string();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string ProgressBytes() {
  return ToJson(Shared().progress->chapters);
}
std::string UserDataBytes() {
  return ToJson(Shared().exporter->userData);
}

void BM_ProgressAnswer(benchmark::State& state) {
  Fixture& f = Shared();
  int n = 0;
  for (auto _ : state) f.RecordProgressAnswer(n++);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(ProgressBytes().size()));
}

void BM_ProgressPlainWrite(benchmark::State& state) {
  const std::string bytes = ProgressBytes();
  const std::string target = Shared().folder.string() + "/plain-progress.json";
  for (auto _ : state) PlainWriteAndRename(target, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

void BM_UserDataAnswer(benchmark::State& state) {
  Fixture& f = Shared();
  int n = 0;
  for (auto _ : state) f.RecordUserDataAnswer(n++);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(UserDataBytes().size()));
}

void BM_UserDataPlainWrite(benchmark::State& state) {
  const std::string bytes = UserDataBytes();
  const std::string target = Shared().folder.string() + "/plain-userdata.json";
  for (auto _ : state) PlainWriteAndRename(target, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}

// Alternates one answer and one plain write of the same bytes, so that both
// see the same disk and cache state, and reports the time per answer, the
// time per plain write and their ratio.
template <class Record, class Baseline>
void MeasureRatio(benchmark::State& state, Record record, Baseline baseline, size_t fileBytes) {
  using Clock = std::chrono::steady_clock;
  Clock::duration answerTime{}, plainTime{};
  int n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    record(n++);
    auto t1 = Clock::now();
    baseline();
    auto t2 = Clock::now();
    answerTime += t1 - t0;
    plainTime += t2 - t1;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double answerUs =
      std::chrono::duration<double, std::micro>(answerTime).count() / iterations;
  const double plainUs = std::chrono::duration<double, std::micro>(plainTime).count() / iterations;
  state.counters["answer_us"] = answerUs;
  state.counters["plain_write_us"] = plainUs;
  state.counters["ratio"] = plainUs > 0 ? answerUs / plainUs : 0;
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
}

void BM_ProgressRatio(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string bytes = ProgressBytes(), target = f.folder.string() + "/plain-progress.json";
  MeasureRatio(
      state, [&](int n) { f.RecordProgressAnswer(n); }, [&] { PlainWriteAndRename(target, bytes); },
      bytes.size());
}

void BM_UserDataRatio(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string bytes = UserDataBytes(), target = f.folder.string() + "/plain-userdata.json";
  MeasureRatio(
      state, [&](int n) { f.RecordUserDataAnswer(n); }, [&] { PlainWriteAndRename(target, bytes); },
      bytes.size());
}

// `record(n)` until both files are on the disk, against the durable writes
// of the same two files, paired; then the files must hold the records.
template <class Record>
void BothFilesRatio(benchmark::State& state, Record record) {
  Fixture& f = Shared();
  const std::string progressBytes = ProgressBytes(), userBytes = UserDataBytes();
  const std::string progressTarget = f.folder.string() + "/plain-progress.json";
  const std::string userTarget = f.folder.string() + "/plain-userdata.json";
  MeasureRatio(
      state,
      [&](int n) {
        record(n);
        DataFolder::WaitForWrites();
      },
      [&] {
        PlainWriteAndRename(progressTarget, progressBytes);
        PlainWriteAndRename(userTarget, userBytes);
      },
      progressBytes.size() + userBytes.size());
  if (!f.FilesHoldTheRecords())
    state.SkipWithError("a file differs from a whole fresh serialization of its record");
}

// One answer as the game records it: the progress record and the user data
// both rewritten.
void BM_AnswerBothFilesRatio(benchmark::State& state) {
  Fixture& f = Shared();
  BothFilesRatio(state, [&](int n) {
    f.RecordProgressAnswer(n);
    f.RecordUserDataAnswer(n);
  });
}

// The last answer of a subchapter with the worker running.
void BM_LastAnswerOfASubchapterRatio(benchmark::State& state) {
  Fixture& f = Shared();
  Worker::Get().Start();
  BothFilesRatio(state, [&](int n) { f.LastAnswerOfASubchapter(n); });
  (void)Worker::Get().Stop(60);
}

// The frame's share once the worker writes: the record updates and the
// snapshots handed over; the writes run meanwhile, and are waited for
// outside the timing.
void BM_AnswerOnTheFrame(benchmark::State& state) {
  Fixture& f = Shared();
  Worker::Get().Start();
  int n = 0;
  for (auto _ : state) {
    f.RecordProgressAnswer(n);
    f.RecordUserDataAnswer(n++);
    state.PauseTiming();
    DataFolder::WaitForWrites();
    state.ResumeTiming();
  }
  (void)Worker::Get().Stop(60);
}

// The language choice's loads on the frame (the progress record at the tap,
// the user data at the start panel) with both records read ahead
// meanwhile, against the same loads reading the files at once, paired.
void BM_LanguageChoiceOnTheFrameRatio(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.FilesHoldTheRecords()) state.SkipWithError("the records could not be written");
  Worker::Get().Start();
  using Clock = std::chrono::steady_clock;
  Clock::duration atOnce{}, readAhead{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    f.progress->LoadGameData();
    f.exporter->SetContent();
    auto t1 = Clock::now();
    state.PauseTiming();
    f.progress->OnStart();         // reads every language's progress file ahead
    f.exporter->SetStartValues();  // reads the user data ahead
    (void)WaitForReadsAhead(60);   // the half second between the tap and the start panel
    state.ResumeTiming();
    auto t2 = Clock::now();
    f.progress->LoadGameData();
    f.exporter->SetContent();
    auto t3 = Clock::now();
    atOnce += t1 - t0;
    readAhead += t3 - t2;
  }
  (void)Worker::Get().Stop(60);
  const double iterations = static_cast<double>(state.iterations());
  const double atOnceUs = std::chrono::duration<double, std::micro>(atOnce).count() / iterations;
  const double aheadUs = std::chrono::duration<double, std::micro>(readAhead).count() / iterations;
  state.counters["at_once_us"] = atOnceUs;
  state.counters["read_ahead_us"] = aheadUs;
  state.counters["ratio"] = atOnceUs > 0 ? aheadUs / atOnceUs : 0;
  if (!f.FilesHoldTheRecords())
    state.SkipWithError("a file differs from a whole fresh serialization of its record");
}

BENCHMARK(BM_ProgressAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressPlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserDataAnswer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserDataPlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserDataRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerBothFilesRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastAnswerOfASubchapterRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerOnTheFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LanguageChoiceOnTheFrameRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cp
