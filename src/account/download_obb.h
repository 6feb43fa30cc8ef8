// The expansion-file screen: checks every frame, until the main file is
// found, that the store's expansion files are present; shows their paths and
// offers the download, switching Wi-Fi on, and quitting.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class Text;

class DownloadObb : public Component {
 public:
  static constexpr const char* kAndroidOnly =
      "The expansion-file downloader works only on an Android device.";
  static constexpr const char* kNoStorage = "External storage is not available!";

  Ref<Text> infoText;            // status messages; hidden at start
  Ref<Text> mainObbText;         // the main file's path
  Ref<Text> patchText;           // the patch file's path
  Ref<GameObject> warningPanel;  // main file missing, no local network
  Ref<GameObject> infoPanel;     // main file missing, on a local network
  Ref<Text> updateText;          // seconds since the app started
  Ref<Text> wifiState;           // "True" or "False"
  Ref<Text> wifiError;           // the last failed Wi-Fi call's message
  bool obbCheck = false;
  bool wiFi = false;
  std::string patchPath;  // empty when the file is absent
  std::string mainObb;

  void OnStart() override;
  void OnUpdate() override;

  void CheckForObb();
  // The download button: fetches the files when one is missing; checking resumes.
  void GetObb();
  // The switch-on-Wi-Fi button.
  void ActivateWiFi();
  void Quit();

  bool isWifiEnabled();
  void setWifiEnabled(bool enabled);

  static void Describe(TypeBuilder& t);

 private:
  void Info(const std::string& message);
};

}  // namespace cp
