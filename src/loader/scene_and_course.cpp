// Loading the player's scene and course in one call. Kept in its own source so
// that programs which only load scene files do not need the course loader.
#include <filesystem>

#include "loader/course_loader.h"
#include "loader/scene_loader.h"

namespace cp {

std::unique_ptr<Scene> LoadSceneAndCourse(const std::string& scenePath,
                                          const std::string& coursePath,
                                          std::vector<std::string>& errors,
                                          std::vector<std::string>* warnings) {
  auto scene = std::make_unique<Scene>(std::filesystem::path(scenePath).stem().string());
  SceneLoader loader(*scene);
  loader.LoadFile(scenePath);
  if (!coursePath.empty()) LoadCourseFile(loader, coursePath);
  const bool ok = loader.Finish();
  errors.insert(errors.end(), loader.Errors().begin(), loader.Errors().end());
  if (warnings)
    warnings->insert(warnings->end(), loader.Warnings().begin(), loader.Warnings().end());
  if (!ok) return nullptr;
  // Not started: the caller makes it the engine's scene first, so that
  // creation and start steps can reach it.
  return scene;
}

}  // namespace cp
