// The preferences store's values as the game reads them back. The input,
// split at NUL bytes, gives each of the system's keys its value in turn: an
// empty piece leaves the key absent, 'i' and a decimal number is an int,
// anything else is a string. The
// components that read the keys then do.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/login_panel.h"
#include "flow/game_manager.h"
#include "fuzz_support.h"
#include "platform/preferences.h"
#include "progress/set_content_for_database.h"
#include "registration.h"
#include "scene3d/camera_teleportation.h"

namespace {

constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator: {loginPanel: /Canvas/Login}
      - GOManager: {}
      - GameManager: {}
      - SetContentForDatabase: {}
  - name: Course
    components: [{MainSetter: {}}]
    children:
      - {name: One, components: [{ChapterSetter: {caseName: Un}}]}
  - name: Camera
    components:
      - CameraTeleportation:
          teleportCases: [{caseNo: 1, stepNo: 1, cameraPosition: /Camera}, {caseNo: 1, stepNo: 3}]
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Login
        components: [{LoginPanel: {firstLoginDate: "2026-01-15"}}]
)";

// The keys the game writes and reads, and a tutorial case's name.
constexpr const char* kKeys[] = {"LEFT_CASES",    "TELEPORT_INDEX", "FIRST_LOGIN_DATE_SAVED",
                                 "LOGGED",        "USER_NAME",      "USER_ID",
                                 "SURVEY_PASSED", "CASE_SAVED",     "Un"};

// Gives each key its value from the input, in turn.
void PutValues(std::string_view rest) {
  cp::Preferences& prefs = cp::Prefs();
  prefs.DeleteAll();
  for (const char* key : kKeys) {
    const size_t end = rest.find('\0');
    const std::string_view piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (piece.empty()) continue;
    long long number = 0;
    const auto [end_, error] =
        std::from_chars(piece.data() + 1, piece.data() + piece.size(), number);
    if (piece[0] == 'i' && error == std::errc() && end_ == piece.data() + piece.size()) {
      prefs.SetInt(key, static_cast<int32_t>(number));  // wraps, as a C int would
    } else {
      prefs.SetString(key, std::string(piece));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::InitOnce();
  cp::RegisterAllComponents();
  // No session bus: the login's credential store answers at once that it is not there.
  static const bool quiet = [] { return ::unsetenv("DBUS_SESSION_BUS_ADDRESS") == 0; }();
  (void)quiet;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Before the start (what the components read as they start) and again
  // after it (the start resets some keys).
  PutValues(input);
  cp::fuzz::LoadAndPlay(
      [](cp::SceneLoader& loader) {
        if (!loader.LoadText(kScene, "preferences_fuzz.yaml", CP_SOURCE_DIR)) {
          std::fprintf(stderr, "the fuzz target's scene does not load\n");
          std::abort();
        }
      },
      [&](cp::Scene& scene) {
        PutValues(input);
        if (auto* camera = scene.FindPath("/Camera")->GetComponent<cp::CameraTeleportation>())
          camera->LoadTeleportData();
        if (cp::GameManager* manager = cp::GameManager::Instance()) manager->SetTotalNoOfChapters();
        if (auto* login = scene.FindPath("/Canvas/Login")->GetComponent<cp::LoginPanel>())
          login->LoadLoginData();
        if (cp::SetContentForDatabase* exporter = cp::SetContentForDatabase::Instance())
          exporter->SetStartDataForUserProgress();
      });
  return 0;
}
