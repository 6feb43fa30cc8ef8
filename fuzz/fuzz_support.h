// Shared set-up of the fuzz targets: a private data folder, a quiet log and a
// fresh engine for each input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include "loader/scene_loader.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene.h"

namespace cp::fuzz {

// A data folder of this process under the temporary directory, made once.
inline const std::string& PrivateFolder() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() / ("cpfuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  return path;
}

// Once per process: the log stays off standard error (the inputs would fill
// it) unless CP_FUZZ_LOG is set, files go to the private folder, preferences
// live in memory.
inline void InitOnce() {
  static const bool done = [] {
    Log::SetStderr(std::getenv("CP_FUZZ_LOG") != nullptr);
    DataFolder::SetPath(PrivateFolder());
    SetPrefs(OpenSqlitePreferences(":memory:"));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(PrivateFolder(), ec);
    });
    return true;
  }();
  (void)done;
}

// Writes `data` to a file of the private folder and returns its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = PrivateFolder() + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

// Loads into a fresh engine scene with `load(SceneLoader&)`, resolves it and,
// when it loaded without errors, starts it, runs a few frames, gives it to
// `play(Scene&)` and runs a few more.
template <class Load, class Play = std::nullptr_t>
void LoadAndPlay(Load&& load, Play&& play = nullptr) {
  Engine& engine = Engine::Get();
  engine.Reset();
  engine.SetScene(std::make_unique<Scene>("fuzz"));
  Scene& scene = *engine.scene();
  bool ok;
  {
    SceneLoader loader(scene);
    load(loader);
    ok = loader.Finish();
  }
  if (ok) {
    scene.Start();
    engine.RunFrames(5);
    if constexpr (!std::is_null_pointer_v<std::decay_t<Play>>) {
      play(scene);
      engine.RunFrames(5);
    }
  }
  engine.Reset();
}

}  // namespace cp::fuzz
