/*
 * Puts the real scene and a small course into the test engine and plays them by taps and direct
 * button clicks. SetUp prepares preferences and process-wide values. Load then writes the course
 * to a file, and LoadFiles builds the scene from it. Choose and Enter need that loaded scene and
 * lead to a subchapter's first case. Restart repeats the load from the same course file and data
 * folder, so files written earlier can be read back.
 */
#include "quiz_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "account/login_panel.h"
#include "answers/group_panel.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "platform/preferences.h"
#include "platform/process_values.h"
#include "platform/process_values.h"
#include "platform/scene.h"
#include "progress/save_game_progress.h"
#include "progress/score_manager.h"
#include "progress/set_content_for_database.h"
#include "screens/chapter_button.h"
#include "screens/home_panel.h"
#include "screens/subchapter_button.h"
#include "screens/top_bar.h"

namespace cp::test {

void QuizTest::SetUp() {
  EngineTest::SetUp();
  SetPrefs(OpenSqlitePreferences(dataDir.str() + "/preferences.sqlite"));
  RegisterAllComponents();
  ResetProcessValues();
}

void QuizTest::ResetProcessValues() {
  // As at program start: a restart is a new process.
  ProcessWideValues().ResetAll();
  ScoreManager::Instance()->SetSubChapterScore(0);
}

void QuizTest::Load(const std::string& courseYaml, const std::vector<std::string>& refused) {
  std::string text = courseYaml;
  const std::string pics = SourceDir() + "/content/pics/";
  for (size_t at = text.find("PICS/"); at != std::string::npos; at = text.find("PICS/", at))
    text.replace(at, 5, pics);
  coursePath = WriteFile(dataDir.path() / "course" / "course.yaml", text);
  // Kept because Restart runs LoadFiles again and must meet the same refusals.
  refused_ = refused;
  LoadFiles();
}

void QuizTest::LoadFiles() {
  auto errors = LoadSceneFiles(scene(), SourceDir() + "/content/scene.yaml", coursePath);
  // Refusals are matched by count and by position, so `refused` must follow the order in which the
  // loader reports them. A failed ASSERT leaves only this function; the calling test carries on.
  ASSERT_EQ(errors.size(), refused_.size()) << (errors.empty() ? "" : errors.front());
  for (size_t i = 0; i < errors.size(); ++i)
    EXPECT_NE(errors[i].find(refused_[i]), std::string::npos) << errors[i];
  if (!errors.empty()) scene().Start();  // the loader built it whole, refusals and all
  Run(0.5f);  // the fade cover lifts
}

void QuizTest::Restart() {
  Engine::Get().Reset();
  ResetProcessValues();
  Engine::Get().SetScene(std::make_unique<Scene>("test"));
  LoadFiles();
}

void QuizTest::Choose(const std::string& alias) {
  Tap("/Canvas/LanguageSelect/Buttons/" + alias);
  Run(0.6f);
}

namespace {
// The button of `index` among the components of type T in the scene (the
// home screen's own buttons when it has built them).
template <class T>
T* FindButton(Scene& scene, int index, int T::*field) {
  for (auto& root : scene.roots())
    for (T* b : root->GetComponentsInChildren<T>(IncludeInactive::Yes))
      if (b->*field == index) return b;
  return nullptr;
}
}  // namespace

void QuizTest::Enter(int chapter, int subChapter) {
  GameObject* home = scene().FindPath("/Canvas/Home");
  ASSERT_NE(home, nullptr);
  // Shows the home screen directly, so a test need not tap through the start panel after Choose.
  home->SetActive(true);
  auto* homePanel = home->GetComponent<HomePanel>();
  ChapterButton* cb = FindButton<ChapterButton>(scene(), chapter, &ChapterButton::ChapterIndex);
  if (!cb) {
    // A home screen that builds no list yet: the buttons a list would hold.
    for (int i = static_cast<int>(homePanel->chapters.size()); i <= chapter; ++i) {
      GameObject* b = scene().CreateObject("Chapter button " + std::to_string(i), home);
      homePanel->chapters.push_back(b->AddComponent<Button>());
      b->AddComponent<ChapterButton>()->ChapterIndex = i;
    }
    Frames(1);
    cb = FindButton<ChapterButton>(scene(), chapter, &ChapterButton::ChapterIndex);
  }
  ASSERT_NE(cb, nullptr);
  cb->OnClick();
  // Searched after the chapter's click, so that buttons created by it are found too.
  SubChapterButton* sb =
      FindButton<SubChapterButton>(scene(), subChapter, &SubChapterButton::SubChapterIndex);
  if (!sb) {
    GameObject* b = scene().CreateObject("Subchapter button " + std::to_string(subChapter), home);
    b->AddComponent<Button>();
    b->AddComponent<SubChapterButton>()->SubChapterIndex = subChapter;
    Frames(1);
    sb = b->GetComponent<SubChapterButton>();
  }
  sb->OnClick();
  // Outlasts the 0.2 s before the first case shows.
  Run(0.3f);
}

std::string QuizTest::FileText(const std::string& name) const {
  // `name` is appended as it stands, so it needs its leading slash, as in "/Outbox.json". A file
  // that cannot be opened reads as empty text.
  std::ifstream in(dataDir.str() + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool QuizTest::FileExists(const std::string& name) const {
  return std::filesystem::exists(dataDir.str() + name);
}

}  // namespace cp::test
