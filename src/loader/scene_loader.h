// Scene files (YAML) into scene objects, in two phases.
//
//   Scene scene;                       // or Engine::Get().SetScene(...)
//   SceneLoader loader(scene);
//   loader.LoadFile("content/scene.yaml");       // phase 1: objects, components, plain values
//   LoadCourseFile(loader, "content/demo/course.yaml");  // more objects (course_loader.h)
//   if (loader.Finish()) scene.Start();          // phase 2: references, then event bindings
//   for (auto& e : loader.Errors()) ...          // "file:line: what was expected"
//
// References are written as object paths ("/A/B" from the root, "./C" and
// "../D" from the object holding the field), with "#Type" to pick a component
// (a base type finds derived ones). They are resolved in Finish(), once every
// object exists; event bindings are wired after them; the caller activates the
// scene last, so creation and start steps see a complete scene.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "platform/scene.h"

namespace cp {

class SceneLoader {
 public:
  explicit SceneLoader(Scene& scene);
  ~SceneLoader();
  SceneLoader(const SceneLoader&) = delete;
  SceneLoader& operator=(const SceneLoader&) = delete;

  Scene& scene() { return scene_; }

  // Phase 1 for a whole scene file (canvas, templates, objects). Returns false
  // when the file cannot be read or holds errors (see Errors()).
  bool LoadFile(const std::string& path);
  // The same for text; `fileName` names it in messages, `baseDir` resolves
  // relative picture and font paths.
  bool LoadText(std::string_view yaml, const std::string& fileName, const std::string& baseDir);
  // The same for a scene file parsed already (checked by the caller for its
  // expanded size): a tool that loads one file many times parses it once.
  bool LoadParsed(const YAML::Node& root, const std::string& fileName, const std::string& baseDir);

  // Building blocks for other file kinds (the course loader): creates one
  // object from a mapping of the scene file's object form under `parent`.
  GameObject* CreateObject(const YAML::Node& node, GameObject* parent, const std::string& fileName,
                           const std::string& baseDir);
  // Adds a registered component by name; logs an error and returns null for
  // an unknown name.
  Component* AddComponent(GameObject& object, std::string_view typeName, const YAML::Node& where,
                          const std::string& fileName);
  // Sets one configured field from a YAML value, by name; references are
  // queued for Finish(). Returns false (with an error) when the field is
  // unknown or the value has the wrong shape.
  bool SetField(Component& component, std::string_view field, const YAML::Node& value,
                const std::string& fileName, const std::string& baseDir);
  // Sets a list field of records as SetField() would from a list of mappings,
  // each record given as its members' values: a reader that renames the keys
  // of its own form passes the file's values on without building mappings.
  struct MemberValue {
    std::string_view member;
    YAML::Node value;
  };
  bool SetRecords(Component& component, std::string_view field,
                  const std::vector<std::vector<MemberValue>>& records, const std::string& fileName,
                  const std::string& baseDir);

  // A template of the files loaded so far, by its name under `templates:`;
  // null when there is none. Templates are detached objects of the scene.
  GameObject* FindTemplate(std::string_view name) const;
  // The names of the templates loaded so far, in order.
  std::vector<std::string> TemplateNames() const;

  // Phase 2: resolves every queued reference, then wires event bindings,
  // then runs the steps given to AfterReferences() in order, then prepares
  // the scene (Scene::Prepare()).
  // Returns false when any error was recorded during the whole load.
  bool Finish();
  // A step that needs the resolved scene (the course loader lays case texts
  // out like the panel texts that will show them).
  void AfterReferences(std::function<void()> step) { afterReferences_.push_back(std::move(step)); }

  // "file:line: reason" for each problem found.
  const std::vector<std::string>& Errors() const { return errors_; }
  void AddError(const std::string& fileName, const YAML::Node& where, const std::string& reason);
  // "file:line: reason" for what plays but looks or works wrong (a text that
  // overflows its box, language trees of different shapes); they do not fail
  // the load.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  void AddWarning(const std::string& fileName, const YAML::Node& where, const std::string& reason);
  void AddWarning(const std::string& fileName, int line, const std::string& reason);
  // The picture file at `path` (that exists) decodes as an image, by its
  // format's signature: an error names `where` otherwise. SVG text, which the
  // renderer does not draw, is a warning. Each file is looked at once a load.
  void CheckPicture(const std::string& fileName, const YAML::Node& where,
                    const std::filesystem::path& path);
  // Whether a regular file is at `path`, looked up once a load.
  [[nodiscard]] bool FileExists(const std::filesystem::path& path);

  struct Impl;

 private:
  Scene& scene_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  std::set<std::string> checkedPictures_;
  std::map<std::string, bool> existingFiles_;
  std::vector<std::function<void()>> afterReferences_;
  std::unique_ptr<Impl> impl_;
};

// Loads a scene file (and, when given, a course file) and resolves it. The
// scene is not started: make it the engine's scene, then call Start(), so that
// creation and start steps can reach it. Returns null and fills `errors` on any error.
std::unique_ptr<Scene> LoadSceneAndCourse(const std::string& scenePath,
                                          const std::string& coursePath,
                                          std::vector<std::string>& errors,
                                          std::vector<std::string>* warnings = nullptr);

}  // namespace cp
