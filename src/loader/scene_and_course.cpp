// Loading the player's scene and course in one call. Kept in its own source so
// that programs which only load scene files do not need the course loader.
#include <filesystem>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "loader/course_loader.h"
#include "loader/scene_loader.h"

namespace cp {

std::unique_ptr<Scene> LoadSceneAndCourse(const std::string& scenePath,
                                          const std::string& coursePath,
                                          std::vector<std::string>& errors,
                                          std::vector<std::string>* warnings) {
  auto scene = std::make_unique<Scene>(std::filesystem::path(scenePath).stem().string());
  bool ok = false;
  {
    SceneLoader loader(*scene);
    loader.LoadFile(scenePath);
    if (!coursePath.empty()) LoadCourseFile(loader, coursePath);
    ok = loader.Finish();
    errors.insert(errors.end(), loader.Errors().begin(), loader.Errors().end());
    if (warnings)
      warnings->insert(warnings->end(), loader.Warnings().begin(), loader.Warnings().end());
  }
#ifdef __GLIBC__
  // The load has freed a great many small blocks (the parsed files, kept
  // until the loader above is gone). The C library's allocator (the player
  // links jemalloc where it is installed) merges them the next time
  // a large block is freed, which would be on a frame: the first switch-on
  // of a big content tree paid 10 to 200 ms for it. Merged now, off the frame.
  malloc_trim(0);
#endif
  if (!ok) return nullptr;
  // Not started: the caller makes it the engine's scene first, so that
  // creation and start steps can reach it.
  return scene;
}

}  // namespace cp
