// Course files: arbitrary bytes as a course file on top of a small scene
// (fuzz/course_scene.yaml), resolved and, when it loads without errors,
// started and run for a few frames.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <yaml-cpp/yaml.h>

#include "fuzz_support.h"
#include "loader/course_loader.h"
#include "loader/scene_loader.h"
#include "platform/scene.h"
#include "registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::InitOnce();
  static const bool registered = [] {
    cp::RegisterAllComponents();
    return true;
  }();
  (void)registered;
  // The course sits where the demo course does, so that its "../pics/..."
  // paths find the content's pictures.
  static const bool linked = [] {
    std::error_code ec;
    std::filesystem::create_directories(cp::fuzz::PrivateFolder() + "/demo", ec);
    std::filesystem::create_directory_symlink(CP_SOURCE_DIR "/content/pics",
                                              cp::fuzz::PrivateFolder() + "/pics", ec);
    return true;
  }();
  (void)linked;
  // The course goes on a scene of its own, the smallest one a course loads
  // on (fuzz/course_scene.yaml), parsed once: building the default scene
  // took most of each input's time, and the course's reading is what is fuzzed.
  static const YAML::Node sceneFile = YAML::LoadFile(CP_SOURCE_DIR "/fuzz/course_scene.yaml");
  const std::string coursePath = cp::fuzz::WriteInput("demo/course.yaml", data, size);
  cp::fuzz::LoadAndPlay([&](cp::SceneLoader& loader) {
    if (!loader.LoadParsed(sceneFile, CP_SOURCE_DIR "/fuzz/course_scene.yaml",
                           CP_SOURCE_DIR "/fuzz")) {
      std::fprintf(stderr, "fuzz/course_scene.yaml does not load\n");
      std::abort();
    }
    cp::LoadCourseFile(loader, coursePath);
  });
  return 0;
}
