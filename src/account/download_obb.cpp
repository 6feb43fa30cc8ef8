/*
 * Looks for the Android expansion files through the current DevicePlatform and reports the outcome
 * in the screen's texts and panels. OnStart sets obbCheck, and while it is set OnUpdate repeats
 * the search and refreshes the time and Wi-Fi state each frame. Finding the main file clears the
 * flag; GetObb sets it again, after asking for a download if a path is empty. A missing patch is
 * shown but does not keep the search going. The Wi-Fi methods request the service anew for each
 * call and write a failure to wifiError.
 */
#include "account/download_obb.h"

#include <cstdio>

#include "account/expansion_files.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/ui/elements.h"

namespace cp {

namespace {
// An unset reference is skipped, so a scene may leave out any of these texts.
void Show(const Ref<Text>& text, bool shown) {
  if (text) text->gameObject()->SetActive(shown);
}
void Write(const Ref<Text>& text, const std::string& value) {
  if (text) text->text = value;
}
// A decimal number as a float prints by default: the shortest form that reads back.
std::string DecimalText(float value) {
  char out[32];
  // Nine significant digits are enough for any finite float to read back unchanged. For 12.5 the
  // tries are "1e+01", "12" and then "12.5", which reads back equal and ends the loop.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(out, sizeof out, "%.*g", digits, value);
    float back = 0;
    if (std::sscanf(out, "%f", &back) == 1 && back == value) break;
  }
  return out;
}
const char* BoolText(bool value) {
  return value ? "True" : "False";
}
}  // namespace

void DownloadObb::OnStart() {
  Show(infoText, false);
  Show(mainObbText, true);
  Show(patchText, true);
  obbCheck = true;
}

void DownloadObb::OnUpdate() {
  // Once the main file is found, the time and Wi-Fi texts stop changing too, until GetObb sets the
  // flag again.
  if (!obbCheck) return;
  CheckForObb();
  Write(updateText, DecimalText(static_cast<float>(Engine::Get().clock().Time())));
  wiFi = isWifiEnabled();
  Write(wifiState, BoolText(wiFi));
}

void DownloadObb::Info(const std::string& message) {
  Write(infoText, message);
  Show(infoText, true);
}

void DownloadObb::CheckForObb() {
  DevicePlatform& device = Device();
  // This return and the ones below for a missing folder or main file leave obbCheck set, so the
  // search is repeated on the next frame.
  if (!device.IsAndroidDevice()) {
    Info(kAndroidOnly);
    return;
  }
  std::optional<std::string> folder = device.ExpansionFilesPath();
  if (!folder) {
    Info(kNoStorage);
    return;
  }
  std::optional<std::string> main = device.MainFilePath(*folder);
  std::optional<std::string> patch = device.PatchFilePath(*folder);
  // An absent file is stored as an empty string, which is what GetObb tests.
  mainObb = main.value_or("");
  patchPath = patch.value_or("");
  // The path inside the folder: as many characters cut from the front as the folder has.
  auto inside = [&](const std::optional<std::string>& path) {
    if (!path) return std::string("NOT AVAILABLE");
    // With folder "/obb" and path "/obb/main.obb", the first four characters go and the label
    // reads "Main .../main.obb". A path no longer than the folder leaves nothing after the dots.
    return path->size() > folder->size() ? path->substr(folder->size()) : std::string();
  };
  Write(mainObbText, "Main ..." + inside(main));
  Write(patchText, "Patch ..." + inside(patch));
  if (!main) {
    // A carrier connection counts as no local network here, so it leads to the warning panel just
    // as no connection does.
    if (device.InternetReachability() == Reachability::ViaLocalAreaNetwork) {
      if (infoPanel) infoPanel->SetActive(true);
    } else if (warningPanel) {
      warningPanel->SetActive(true);
    }
    return;
  }
  obbCheck = false;
}

void DownloadObb::GetObb() {
  // Either file missing is enough to request a fetch. The paths are read again by CheckForObb on
  // the next update, not here.
  if (mainObb.empty() || patchPath.empty()) Device().FetchExpansionFiles();
  obbCheck = true;
}

void DownloadObb::ActivateWiFi() {
  setWifiEnabled(true);
  // The state is read back from the service, so the label shows what it reports even if the switch
  // request failed.
  wiFi = isWifiEnabled();
  Write(wifiState, BoolText(wiFi));
}

void DownloadObb::Quit() {
  App::Quit();
}

bool DownloadObb::isWifiEnabled() {
  std::string error;
  // The service object is released when it goes out of scope.
  std::unique_ptr<SystemService> wifi = Device().GetSystemService("wifi", error);
  bool enabled = false;
  // One message covers both failures, no service or a failed call, since each fills in the same
  // error. The caller then sees Wi-Fi as off.
  if (!wifi || !wifi->CallBool("isWifiEnabled", enabled, error)) {
    Write(wifiError, error);
    return false;
  }
  return enabled;
}

void DownloadObb::setWifiEnabled(bool enabled) {
  std::string error;
  std::unique_ptr<SystemService> wifi = Device().GetSystemService("wifi", error);
  if (!wifi || !wifi->CallWithBool("setWifiEnabled", enabled, error)) Write(wifiError, error);
}

void DownloadObb::Describe(TypeBuilder& t) {
  t.Field("infoText", &DownloadObb::infoText);
  t.Field("mainObbText", &DownloadObb::mainObbText);
  t.Field("patchText", &DownloadObb::patchText);
  t.Field("warningPanel", &DownloadObb::warningPanel);
  t.Field("infoPanel", &DownloadObb::infoPanel);
  t.Field("updateText", &DownloadObb::updateText);
  t.Field("wifiState", &DownloadObb::wifiState);
  t.Field("wifiError", &DownloadObb::wifiError);
  t.Method("GetObb", &DownloadObb::GetObb);
  t.Method("ActivateWiFi", &DownloadObb::ActivateWiFi);
  t.Method("Quit", &DownloadObb::Quit);
}

}  // namespace cp
