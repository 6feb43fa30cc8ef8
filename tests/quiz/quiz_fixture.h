// The default scene with a small course of quiz cases, played through taps on
// the real panels, with the real progress file, user-data file and
// preferences in a temporary data folder.
//
// Index:
//   QuizTest   the fixture: Load(), Choose(), Enter(), Tap(), Restart(), file readers
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/course_test_support.h"
#include "testkit/engine_fixture.h"

namespace cp::test {

class QuizTest : public EngineTest {
 protected:
  void SetUp() override;

  // Loads content/scene.yaml and the course text (its picture paths may use
  // "PICS/", replaced by the repository's picture folder) and starts the scene.
  // `refused` names the course checker's refusals of the course, one part of
  // each message: such a course is loaded all the same, to play what the
  // player does with a case it could be handed without the checker (it logs
  // and leaves the case out); any other error fails the test.
  void Load(const std::string& courseYaml, const std::vector<std::string>& refused = {});
  // Loads the same scene and course again with the process-wide values as at
  // program start: the learner comes back another day.
  void Restart();
  // The learner taps a language and waits for the start panel.
  void Choose(const std::string& alias);
  // The learner taps a chapter and a subchapter; the first case shows 0.2 s later.
  void Enter(int chapter, int subChapter);
  void Tap(const std::string& path) { test::Tap(scene(), path); }
  // A tap on a forward or back control, and the 0.2 s until the next case.
  void Step(const std::string& path) {
    Tap(path);
    Run(0.25f);
  }
  bool On(const std::string& path) { return test::IsOn(scene(), path); }
  std::string TextOf(const std::string& path) { return test::TextOf(scene(), path); }

  std::string FileText(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  std::string coursePath;
  std::vector<std::string> refused_;  // the refusals the course is loaded with

 private:
  void LoadFiles();
  static void ResetProcessValues();
};

}  // namespace cp::test
