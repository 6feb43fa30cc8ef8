// A course scene for the progress tests: the manager object with every
// manager component, a small quiz panel registry, the home and subchapter
// screens with their buttons, and content trees built from a shape.
//
// Index:
//   CountingCase     a case that records when it is shown
//   JudgedQuizPanel  a quiz panel whose verdict the test sets
//   CourseTest       the fixture: Build(), StartLanguage(), Enter(), Answer()
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/ui/elements.h"
#include "progress/save_game_progress.h"
#include "progress/save_load_manager.h"
#include "progress/set_content_for_database.h"
#include "quiz/quiz_panels.h"
#include "screens/chapter_button.h"
#include "screens/home_panel.h"
#include "screens/subchapter_button.h"
#include "screens/subchapter_panel.h"
#include "testkit/engine_fixture.h"

namespace cp::test {

class CountingCase : public ContentSetter {
 public:
  void SetContent() override { Shown().push_back(this); }
  // Every case shown, in order, since the test began.
  static std::vector<ContentSetter*>& Shown();
  static void Describe(TypeBuilder& t) { t.Base<ContentSetter>(); }
};

class JudgedQuizPanel : public QuizPanel {
 public:
  bool correct = true;
  bool IsCorrect() override { return correct; }
};

// Chapters -> subchapters -> number of cases.
using CourseShape = std::vector<std::vector<int>>;

class CourseTest : public EngineTest {
 protected:
  void SetUp() override;

  // Builds the scene (manager object, panels, screens) and one content tree per
  // language alias, all of the same shape, then starts the scene.
  void Build(const CourseShape& shape, const std::vector<std::string>& aliases = {"en"});
  // The learner taps a language: the flow controller starts the course in it.
  void StartLanguage(const std::string& alias);
  // Chapter and subchapter taps on the screens' buttons.
  void Enter(int chapter, int subChapter);
  // What a multiple-choice panel stores for one answer.
  void Answer(const std::string& question, const std::string& answer, bool correct = true);
  // Ticks frames (draining the HTTP client) until a log line starts with
  // `prefix` or `seconds` of real time have passed.
  bool WaitForLog(const std::string& prefix, double seconds = 10);

  MainSetter* Tree(const std::string& alias);
  std::string FileText(const std::string& name) const;
  bool FileExists(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& text) const;

  GameObject* manager = nullptr;
  GameManager* flow = nullptr;
  UIActivator* registry = nullptr;
  GOManager* locator = nullptr;
  SaveGameProgress* progress = nullptr;
  SaveLoadManager* keybook = nullptr;
  SetContentForDatabase* exporter = nullptr;
  JudgedQuizPanel* quizPanel = nullptr;
  Text* quizScore = nullptr;
  HomePanel* home = nullptr;
  SubChapterPanel* subPanel = nullptr;
  std::vector<ChapterButton*> chapterButtons;
  std::vector<SubChapterButton*> subButtons;  // of the chapter entered last
  std::vector<std::pair<std::string, MainSetter*>> trees;
  Text* answerText = nullptr;
};

}  // namespace cp::test
