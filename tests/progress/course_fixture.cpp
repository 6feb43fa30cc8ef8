/*
 * Builds a small course scene and drives it through the handlers that a learner's taps would
 * reach. SetUp registers the component types and resets process-wide state; Build then creates the
 * objects, fills the fixture's pointers and starts the scene, so it has to run before the helpers
 * that use them. StartLanguage hands one content tree to the flow, and Enter clicks a chapter and
 * a subchapter. Answer reads that choice back from the buttons' static references, so it needs an
 * Enter first. The file helpers work in the test's data folder.
 */
#include "course_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "account/login_panel.h"
#include "account/register.h"
#include "flow/game_data.h"
#include "flow/register.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "progress/register.h"
#include "progress/score_manager.h"
#include "screens/register.h"
#include "screens/top_bar.h"
#include "testkit/manager_scene.h"

namespace cp::test {

// The list lives until the program ends and holds pointers it does not own, so SetUp empties it
// before each test.
std::vector<ContentSetter*>& CountingCase::Shown() {
  static std::vector<ContentSetter*> shown;
  return shown;
}

void CourseTest::SetUp() {
  EngineTest::SetUp();
  SetPrefs(OpenSqlitePreferences(dataDir.str() + "/preferences.sqlite"));
  RegisterPlatformComponents();
  RegisterFlowComponents();
  RegisterProgressComponents();
  RegisterScreensComponents();
  RegisterAccountComponents();
  // Process-wide values start as at program start (the binary may run
  // several tests in one process).
  ProcessWideValues().ResetAll();
  CountingCase::Shown().clear();
}

// Meant to be called once per test: the button and tree vectors are appended to, not cleared. A
// shape of {{2, 1}, {3}} gives chapter 0 two subchapters with 2 and 1 cases, and chapter 1 one
// subchapter with 3.
void CourseTest::Build(const CourseShape& shape, const std::vector<std::string>& aliases) {
  Scene& s = scene();
  ManagerObject m = AddManagerObject(s);
  manager = m.object;
  locator = m.locator;
  registry = m.registry;
  flow = m.flow;
  progress = m.progress;
  keybook = m.keybook;
  exporter = m.exporter;

  GameObject* canvas = s.CreateObject("Canvas");
  GameObject* quiz = s.CreateObject("Quiz", canvas);
  quizPanel = quiz->AddComponent<JudgedQuizPanel>();
  quizScore = s.CreateObject("Score", quiz)->AddComponent<Text>();
  quizPanel->scoreText = quizScore;
  answerText = s.CreateObject("Answer", quiz)->AddComponent<Text>();
  registry->quizPanel = quizPanel;

  GameObject* homeObject = s.CreateObject("Home", canvas);
  home = homeObject->AddComponent<HomePanel>();
  registry->homePanel = home;
  size_t mostSubChapters = 0;
  for (size_t c = 0; c < shape.size(); ++c) {
    GameObject* b = s.CreateObject("Chapter " + std::to_string(c), homeObject);
    home->chapters.push_back(b->AddComponent<Button>());
    ChapterButton* cb = b->AddComponent<ChapterButton>();
    cb->ChapterIndex = static_cast<int>(c);
    chapterButtons.push_back(cb);
    mostSubChapters = std::max(mostSubChapters, shape[c].size());
  }
  GameObject* subObject = s.CreateObject("SubChapters", homeObject);
  subPanel = subObject->AddComponent<SubChapterPanel>();
  registry->subChapterPanel = subPanel;
  // All chapters share one row of subchapter buttons, so it is as long as the longest chapter
  // needs: two buttons for {{2, 1}, {3}}, of which chapter 1 has content for only the first.
  for (size_t j = 0; j < mostSubChapters; ++j) {
    GameObject* b = s.CreateObject("SubChapter " + std::to_string(j), subObject);
    subPanel->subChapters.push_back(b->AddComponent<Button>());
    SubChapterButton* sb = b->AddComponent<SubChapterButton>();
    sb->SubChapterIndex = static_cast<int>(j);
    subButtons.push_back(sb);
  }

  for (const std::string& alias : aliases) {
    GameObject* root = s.CreateObject("Course_" + alias);
    // Each language's tree is switched off before its children are added, so none is active when
    // the scene starts.
    root->SetActive(false);
    MainSetter* tree = root->AddComponent<MainSetter>();
    for (size_t c = 0; c < shape.size(); ++c) {
      GameObject* chapter = s.CreateObject("C" + std::to_string(c), root);
      // Names carry the indexes and the alias, such as "Chapter 0 en" and "Sub 0.1 en", so stored
      // text shows which tree it came from.
      chapter->AddComponent<ChapterSetter>()->caseName =
          "Chapter " + std::to_string(c) + " " + alias;
      for (size_t j = 0; j < shape[c].size(); ++j) {
        GameObject* sub = s.CreateObject("S" + std::to_string(j), chapter);
        sub->AddComponent<SubChapterSetter>()->subChapterName =
            "Sub " + std::to_string(c) + "." + std::to_string(j) + " " + alias;
        for (int k = 0; k < shape[c][j]; ++k)
          s.CreateObject("Case " + std::to_string(k), sub)->AddComponent<CountingCase>();
      }
    }
    trees.emplace_back(alias, tree);
  }
  // Starting comes last, so that start-up finds the registry, panels and trees already wired.
  s.Start();
}

// Returns null for an alias that Build was not given.
MainSetter* CourseTest::Tree(const std::string& alias) {
  for (auto& [a, tree] : trees)
    if (a == alias) return tree;
  return nullptr;
}

void CourseTest::StartLanguage(const std::string& alias) {
  flow->SetMultiLanguageData(Tree(alias), alias);
  Run(0.6f);  // the start panel and the user data follow after 0.5 s
}

void CourseTest::Enter(int chapter, int subChapter) {
  // Back on the home screen, as after the end of a subchapter.
  home->gameObject()->SetActive(true);
  subPanel->gameObject()->SetActive(true);
  // The chapter goes first because the subchapter buttons are shared between chapters. An index
  // outside the buttons built, negative ones included, makes at() throw.
  chapterButtons.at(static_cast<size_t>(chapter))->OnClick();
  subButtons.at(static_cast<size_t>(subChapter))->OnClick();
}

void CourseTest::Answer(const std::string& question, const std::string& answer, bool correct) {
  // The verdict is set before saving because the save call receives the panel, not the flag.
  quizPanel->correct = correct;
  ChapterButton* cb = ChapterButton::ClickedChapterButton.get();
  SubChapterButton* sb = SubChapterButton::ClickedSubChapter.get();
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(cb && sb);
  // The names come from the tree the locator currently gives, so they follow the language being
  // played.
  MainSetter* tree = locator->GetMainSetter();
  ChapterSetter* chapter = tree->ChapterAt(cb->ChapterIndex);
  SubChapterSetter* sub = tree->SubChapterAt(cb->ChapterIndex, sb->SubChapterIndex);
  progress->SaveProgressInObject(quizPanel, cb->ChapterIndex, sb->SubChapterIndex,
                                 chapter->caseName, sub->subChapterName, sb->SubChapterPlayedScore,
                                 sb->SubChapterTotalScore, sb->SubChapterTotalQuizNo, question,
                                 answer, false, true, false, 0);
}

bool CourseTest::WaitForLog(const std::string& prefix, double seconds) {
  // The limit is in real time, since HTTP replies do not follow the engine's clock. The log is
  // checked before the limit, so a line written in the last pass still counts.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!log.ContainsPrefix(prefix)) {
    if (std::chrono::steady_clock::now() > end) return false;
    Http().Drain(0.01);
    Frames(1);
  }
  return true;
}

std::string CourseTest::FileText(const std::string& name) const {
  // The name is joined to the folder without a separator, so it must begin with "/". A missing
  // file reads as empty text, just like an empty one; FileExists tells them apart.
  std::ifstream in(dataDir.str() + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool CourseTest::FileExists(const std::string& name) const {
  return std::filesystem::exists(dataDir.str() + name);
}

void CourseTest::WriteFile(const std::string& name, const std::string& text) const {
  // Replaces any earlier content. The temporary stream closes at the end of the statement, so the
  // text has been handed to the file before the helper returns.
  std::ofstream(dataDir.str() + name, std::ios::binary) << text;
}

}  // namespace cp::test
