#include "testkit/engine_fixture.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/files.h"
#include "platform/preferences.h"
#include "platform/ui/elements.h"

namespace cp::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("cptest-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void EngineTest::SetUp() {
  Engine::Get().Reset();
  DataFolder::SetPath(dataDir.str());
  // The preferences store opens again on first use, in this test's folder
  // (not in an earlier test's, removed since, when a binary runs whole).
  SetPrefs(nullptr);
  Engine::Get().SetScene(std::make_unique<Scene>("test"));
}

void EngineTest::TearDown() {
  Engine::Get().Reset();
  SetPrefs(nullptr);  // closed before the folder goes
}

GameObject* Box(Scene& scene, const char* name, Rect r, GameObject* parent) {
  GameObject* o = scene.CreateObject(name, parent);
  if (!parent) o->AddComponent<Canvas>();
  o->rect.anchorMin = o->rect.anchorMax = {0, 0};
  o->rect.pivot = {0, 0};
  o->rect.anchoredPosition = {r.x, r.y};
  o->rect.sizeDelta = {r.w, r.h};
  return o;
}

std::string SourceDir() {
  const char* dir = std::getenv("CP_SOURCE_DIR");
  return dir ? dir : ".";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace cp::test
