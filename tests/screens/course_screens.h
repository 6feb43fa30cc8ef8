// The default scene with a course written for the test: a learner's way
// through the home screen, the subchapter lists, the cases and the end
// screens, by taps, on the engine's clock.
#pragma once

#include <string>
#include <vector>

#include "content/course_test_support.h"
#include "flow/game_data.h"
#include "platform/files.h"
#include "testkit/engine_fixture.h"

namespace cp::test {

struct SubChapterSpec {
  std::string name;
  int quizzes = 0;  // questions after the subchapter's title card
};
struct ChapterSpec {
  std::string name;
  std::vector<SubChapterSpec> subChapters;
};

class CourseScreensTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }

  static std::string Pic(const std::string& name) {
    return SourceDir() + "/content/pics/" + name + ".svg";
  }

  // A one-language course (alias fr). Every chapter and subchapter has three
  // badge contents: "<name> low", "<name> mid", "<name> high". Question n of
  // a subchapter is "<subchapter> Qn", its first answer the right one.
  std::string CourseText(const std::vector<ChapterSpec>& chapters) {
    auto badges = [&](const std::string& name, bool chapter) {
      std::string s;
      const char* levels[] = {"low", "mid", "high"};
      for (int i = 0; i < 3; ++i) {
        s += "          - {text: \"" + name + " " + levels[i] +
             "\", image: " + Pic("badge-" + std::to_string(i + 1));
        if (chapter) s += ", trophy: " + Pic("trophy");
        s += "}\n";
      }
      return s;
    };
    std::string text =
        "product: Test\nlanguages:\n  - alias: fr\n    label: Français\n"
        "    changeLanguageText: Langue\n    chapters:\n";
    for (const ChapterSpec& c : chapters) {
      text += "      - name: \"" + c.name + "\"\n        trophy: {empty: " + Pic("trophy-empty") +
              "}\n        badges:\n" + badges(c.name, true);
      if (c.subChapters.empty()) continue;
      text += "        subchapters:\n";
      for (const SubChapterSpec& s : c.subChapters) {
        text += "          - name: \"" + s.name + "\"\n            badges:\n";
        std::string b = badges(s.name, false);
        // Subchapter badges sit two levels deeper.
        for (size_t at = 0; (at = b.find("          - ", at)) != std::string::npos; at += 16)
          b.replace(at, 12, "              - ");
        text += b + "            cases:\n              - title: \"" + s.name + " title\"\n";
        for (int q = 1; q <= s.quizzes; ++q)
          text += "              - quiz: {question: \"" + s.name + " Q" + std::to_string(q) +
                  "\", answers: [{text: Right, correct: true}, {text: Wrong}]}\n";
      }
    }
    return text;
  }

  // Loads the default scene with the course; the fade cover lifts.
  void Load(const std::vector<ChapterSpec>& chapters) {
    const std::string course =
        WriteFile(dataDir.path() / "course" / "course.yaml", CourseText(chapters));
    auto errors = LoadSceneFiles(scene(), SourceDir() + "/content/scene.yaml", course);
    ASSERT_TRUE(errors.empty()) << errors.front();
    Run(0.5f);
  }

  // A progress record the learner left earlier (read when the language is chosen).
  void WriteProgress(const std::string& json) {
    ASSERT_TRUE(DataFolder::WriteAllText("/ChapterDatafr.json", json));
  }

  // The language, then the start panel: the home screen shows the chapter list.
  void StartCourse() {
    Tap("/Canvas/LanguageSelect/Buttons/fr");
    Run(0.6f);
    Tap("/Canvas/StartPanel/Continue");
    Frames(1);
  }

  // Sets a configured field through the class's description (for layout
  // values of the scene that a test changes before the screen is built).
  template <class T>
  void SetField(Component* c, const std::string& name, T value) {
    const FieldDesc* f = c->type()->FindField(name);
    ASSERT_NE(f, nullptr) << name;
    *static_cast<T*>(f->access(c)) = value;
  }

  void Tap(const std::string& path) { test::Tap(scene(), path); }
  bool On(const std::string& path) { return IsOn(scene(), path); }
  std::string TextOf(const std::string& path) { return test::TextOf(scene(), path); }
  GameObject* Find(const std::string& path) {
    GameObject* o = scene().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  template <class T>
  T* Get(const std::string& path) {
    GameObject* o = Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  std::string PictureOf(const std::string& path) {
    Image* image = Get<Image>(path);
    return image ? image->picture.path.str() : "<no image at " + path + ">";
  }

  static std::string Chapter(const std::string& name) {
    return "/Canvas/Home/Scroll/Chapters/List/Content/" + name;
  }
  static std::string SubChapter(const std::string& name) {
    return "/Canvas/Home/Scroll/SubChapters/List/Content/" + name;
  }
  // A chapter tap, then a subchapter tap: its first case shows 0.2 s later.
  void Enter(const std::string& chapter, const std::string& subChapter) {
    Tap(Chapter(chapter));
    Run(0.4f);
    Tap(SubChapter(subChapter));
    Run(0.25f);
  }
  // Forward through the title card and every question (answered right, or
  // wrong with `right` false): the end-of-subchapter screen shows.
  void PlayThrough(int quizzes, bool right = true) {
    Tap("/Canvas/TitlePanel/Next");
    Run(0.25f);
    for (int q = 0; q < quizzes; ++q) {
      Tap(right ? "/Canvas/QuizPanel/Answers/A1" : "/Canvas/QuizPanel/Answers/A2");
      Frames(1);
      Tap("/Canvas/QuizPanel/Next");
      Run(0.25f);
    }
  }
  GameData& Data() { return *GameData::Instance(); }
};

}  // namespace cp::test
