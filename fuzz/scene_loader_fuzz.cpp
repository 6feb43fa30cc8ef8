// Scene files: arbitrary text loaded with every component registered, then
// resolved and, when it loads without errors, started and run for a few frames.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "loader/scene_loader.h"
#include "platform/scene.h"
#include "registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::InitOnce();
  cp::RegisterAllComponents();
  cp::fuzz::LoadAndPlay([&](cp::SceneLoader& loader) {
    loader.LoadText(std::string_view(reinterpret_cast<const char*>(data), size), "scene.yaml",
                    CP_SOURCE_DIR "/content");
  });
  return 0;
}
