// Helpers for the tests that load scenes and courses: every component
// registered, a scene (and course) loaded into the fixture's scene, taps by
// object path through the same click dispatch the player uses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/course_loader.h"
#include "loader/scene_loader.h"
#include "platform/reflection.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "registration.h"
#include "testkit/engine_fixture.h"

namespace cp::test {

// A scene for loading courses into: the manager object, a parent for the
// language buttons (/Select/Buttons) and the shared panels whose UI texts
// give the case texts their boxes, sized as in content/scene.yaml.
inline constexpr const char* kCourseScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - UIActivator:
          titlePanel: /Panels/Title#TitlePanel
          dessinPanel: /Panels/Dessin#DessinPanel
          dessinPanelBis: /Panels/DessinBis#DessinPanelBis
          dialogPanel: /Panels/Dialog#DialogPanel
          quizPanel: /Panels/Quiz#QuizPanel
      - GOManager: {}
  - name: Select
    children:
      - name: Buttons
  - name: Panels
    children:
      - name: Title
        components: [{TitlePanel: {title: ./Text#Text}}]
        children:
          - {name: Text, rect: {size: [1500, 400]}, components: [{Text: {size: 80, bold: true}}]}
      - name: Dessin
        components: [{DessinPanel: {infoText: ./Text#Text}}]
        children:
          - {name: Text, rect: {size: [760, 640]}, components: [{Text: {size: 40}}]}
      - name: DessinBis
        components: [{DessinPanelBis: {infoText: ./Text#Text}}]
        children:
          - {name: Text, rect: {size: [760, 520]}, components: [{Text: {size: 40}}]}
      - name: Dialog
        components:
          - DialogPanel: {bubbles: [./Bubble], translationPanel: ./Translation#TranslationPanel}
        children:
          - name: Bubble
            children:
              - {name: Text, rect: {size: [620, 200]}, components: [{Text: {size: 38}}]}
          - name: Translation
            components: [{TranslationPanel: {}}]
            children:
              - {name: Text, rect: {size: [1040, 100]}, components: [{Text: {size: 34}}]}
      - name: Quiz
        components:
          - QuizPanel: {question: ./Question#Text, answers: [./Answer, ./Answer2], goodPanel: ./Good, expertPanel: ./Expert}
        children:
          - {name: Question, rect: {size: [1500, 150]}, components: [{Text: {size: 44, bold: true}}]}
          - name: Answer
            children:
              - {name: Label, rect: {size: [640, 110]}, components: [{Text: {size: 36}}]}
          - name: Answer2
            children:
              - {name: Label, rect: {size: [640, 110]}, components: [{Text: {size: 36}}]}
          - name: Good
            children:
              - {name: Text, rect: {size: [800, 160]}, components: [{Text: {size: 34}}]}
          - name: Expert
            components: [{ExpertPanel: {expertText: ./Text#RichText}}]
            children:
              - {name: Heading, rect: {size: [1100, 70]}, components: [{Text: {size: 44}}]}
              - {name: Text, rect: {size: [1100, 420]}, components: [{RichText: {size: 36}}]}
)";

inline std::string WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// Loads scene text and, when given, a course file into `scene`, resolves it
// and starts it when nothing went wrong. Returns the errors.
inline std::vector<std::string> LoadSceneText(Scene& scene, const std::string& sceneYaml,
                                              const std::string& coursePath = "",
                                              const std::string& baseDir = "") {
  SceneLoader loader(scene);
  loader.LoadText(sceneYaml, "scene.yaml", baseDir);
  if (!coursePath.empty()) LoadCourseFile(loader, coursePath);
  if (loader.Finish()) scene.Start();
  return loader.Errors();
}

inline std::vector<std::string> LoadSceneFiles(Scene& scene, const std::string& scenePath,
                                               const std::string& coursePath) {
  SceneLoader loader(scene);
  loader.LoadFile(scenePath);
  if (!coursePath.empty()) LoadCourseFile(loader, coursePath);
  if (loader.Finish()) scene.Start();
  return loader.Errors();
}

// The default scene with the demo course, every component registered; fails
// the test when the files have problems.
inline void LoadDemo(Scene& scene) {
  RegisterAllComponents();
  const std::vector<std::string> errors = LoadSceneFiles(scene, SourceDir() + "/content/scene.yaml",
                                                         SourceDir() + "/content/demo/course.yaml");
  ASSERT_TRUE(errors.empty()) << errors.front();
}

// Taps the button at `path`; fails the test when there is none or it is off.
inline void Tap(Scene& scene, const std::string& path) {
  GameObject* o = scene.FindPath(path);
  ASSERT_NE(o, nullptr) << "no object " << path;
  Button* b = o->GetComponent<Button>();
  ASSERT_NE(b, nullptr) << "no button on " << path;
  ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
  b->Click();
}

inline bool IsOn(Scene& scene, const std::string& path) {
  GameObject* o = scene.FindPath(path);
  return o && o->activeInHierarchy();
}

inline std::string TextOf(Scene& scene, const std::string& path) {
  GameObject* o = scene.FindPath(path);
  Text* t = o ? o->GetComponent<Text>() : nullptr;
  return t ? t->text : "<no text at " + path + ">";
}

// One case of a table of course-file errors: the course (or part of it) and
// the message expected after "<file>:".
struct CourseFormError {
  const char* name;
  std::string course;
  std::string expected;
};

inline void PrintTo(const CourseFormError& c, std::ostream* os) {
  *os << c.name;
}

// Whether one of the loader's messages starts with `expected`.
inline ::testing::AssertionResult HasMessageStartingWith(const std::vector<std::string>& errors,
                                                         const std::string& expected) {
  for (const auto& e : errors)
    if (e.rfind(expected, 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected a message starting with\n  " << expected << "\ngot\n  "
         << (errors.empty() ? std::string("no message") : errors.front());
}

}  // namespace cp::test
