// Test fixture: a fresh engine clock and scene, a temporary data folder and a
// log capture for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace cp::test {

// A folder under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Scene& scene() { return *Engine::Get().scene(); }
  // Runs frames for `seconds` of engine time in fixed steps.
  void Run(float seconds) { Engine::Get().Run(seconds); }
  void Frames(int n) { Engine::Get().RunFrames(n); }
  // The component T of the object at `path`; null when the object or the
  // component is missing, so a test fails on a check instead of crashing.
  template <class T>
  T* Get(const std::string& path) {
    GameObject* o = scene().FindPath(path);
    return o ? o->GetComponent<T>() : nullptr;
  }

  TempDir dataDir;
  LogCapture log;
};

// An object whose rectangle is given by its top-left corner and size in its
// parent's frame. A root also gets a Canvas, so that it is drawn and tapped.
GameObject* Box(Scene& scene, const char* name, Rect r, GameObject* parent = nullptr);

// The repository's root (CP_SOURCE_DIR, set by CTest).
std::string SourceDir();

// The bytes of a file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace cp::test
