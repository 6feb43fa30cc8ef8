// The expansion-file screen on the desktop, and on a test device that plays
// the Android scenarios (files present or not, Wi-Fi switched or refused).
#include <gtest/gtest.h>

#include "account/download_obb.h"
#include "account/expansion_files.h"
#include "content/course_test_support.h"
#include "platform/app.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// Drives the expansion-file screen through real engine frames, on the desktop and on a scripted
// Android device. The scene text wires a DownloadObb component to its text lines and panels; a
// test installs the device first if it needs one, then builds the scene with Load, runs frames and
// reads the texts, the active flags and obbCheck. The scripted device and its Wi-Fi service both
// work on one State held by the fixture, so a switch made through the service changes what the
// device reports next.
constexpr const char* kScene = R"(
objects:
  - name: Obb
    components:
      - DownloadObb:
          infoText: ./Info#Text
          mainObbText: ./Main#Text
          patchText: ./Patch#Text
          warningPanel: ./Warning
          infoPanel: ./InfoPanel
          updateText: ./Update#Text
          wifiState: ./WifiState#Text
          wifiError: ./WifiError#Text
    children:
      - {name: Info, components: [{Text: {text: "info"}}]}
      - {name: Main, active: false, components: [{Text: {}}]}
      - {name: Patch, active: false, components: [{Text: {}}]}
      - {name: Warning, active: false}
      - {name: InfoPanel, active: false}
      - {name: Update, components: [{Text: {}}]}
      - {name: WifiState, components: [{Text: {}}]}
      - {name: WifiError, components: [{Text: {}}]}
)";

// An Android device as the tests need it.
struct TestDevice : DevicePlatform {
  // Kept apart from the device because SetDevice takes the device as a unique_ptr: the test sets
  // these flags beforehand, changes them through the screen and still reads them afterwards. The
  // defaults describe a phone with storage and the main file, no patch, and mobile data instead of
  // Wi-Fi.
  struct State {
    bool storage = true;
    bool mainPresent = true;
    bool patchPresent = false;
    bool wifiOn = false;
    bool refuseSwitch = false;
    bool carrierData = true;  // reached through mobile data while Wi-Fi is off
    // Counts the download requests. Nothing is fetched, so mainPresent and patchPresent stay as
    // the test set them.
    int fetches = 0;
  };
  explicit TestDevice(State* s) : state(s) {}
  // Not owned. It points into the fixture, so the device has to be removed before the fixture is
  // destroyed.
  State* state;
  static constexpr const char* kFolder = "/storage/emulated/0/Android/obb/org.example.course";

  bool IsAndroidDevice() override { return true; }
  // An empty optional stands for storage that is not available, which is a different case from a
  // folder without files.
  std::optional<std::string> ExpansionFilesPath() override {
    if (!state->storage) return std::nullopt;
    return std::string(kFolder);
  }
  // The name is appended to the folder passed in, so the full path a test expects is kFolder
  // followed by the file name.
  std::optional<std::string> MainFilePath(const std::string& folder) override {
    if (!state->mainPresent) return std::nullopt;
    return folder + "/main.3.org.example.course.obb";
  }
  std::optional<std::string> PatchFilePath(const std::string& folder) override {
    if (!state->patchPresent) return std::nullopt;
    return folder + "/patch.3.org.example.course.obb";
  }
  void FetchExpansionFiles() override { ++state->fetches; }
  struct Wifi : SystemService {
    State* state;
    explicit Wifi(State* s) : state(s) {}
    bool CallBool(const std::string& method, bool& result, std::string& error) override {
      // The comma expression sets the error text and then yields false, so an unknown method
      // reports its name and leaves result untouched.
      if (method != "isWifiEnabled") return error = "no method " + method, false;
      result = state->wifiOn;
      return true;
    }
    bool CallWithBool(const std::string& method, bool on, std::string& error) override {
      if (method != "setWifiEnabled") return error = "no method " + method, false;
      // The refusal comes before the assignment, so wifiOn keeps its value and a later
      // isWifiEnabled still answers false.
      if (state->refuseSwitch)
        return error =
                   "java.lang.SecurityException: WifiService: Neither user 10123 nor current "
                   "process has android.permission.CHANGE_WIFI_STATE.",
               false;
      state->wifiOn = on;
      return true;
    }
  };
  std::unique_ptr<SystemService> GetSystemService(const std::string& name,
                                                  std::string& error) override {
    if (name != "wifi") return error = "no service " + name, nullptr;
    // A new service object is made per request. Since it holds only the pointer to the state, a
    // switch made through one object is seen by the next one.
    return std::make_unique<Wifi>(state);
  }
  // Wi-Fi takes precedence: with wifiOn set, carrierData is not looked at. The default state gives
  // the carrier network, and a successful switch turns the same call into the local network.
  Reachability InternetReachability() override {
    if (state->wifiOn) return Reachability::ViaLocalAreaNetwork;
    return state->carrierData ? Reachability::ViaCarrierDataNetwork : Reachability::NotReachable;
  }
};

class DownloadObbTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
  }
  void TearDown() override {
    // The installed device points to this fixture's state, so it is dropped before that state goes
    // and before the next test, which may expect the desktop.
    SetDevice(nullptr);
    EngineTest::TearDown();
  }
  // Call it after SetDevice, so that the screen starts with the device in place. It is a void
  // function because the gtest ASSERT macros return from it without a value.
  void Load() {
    auto errors = test::LoadSceneText(scene(), kScene);
    ASSERT_TRUE(errors.empty()) << errors.front();
    obb = scene().FindPath("/Obb")->GetComponent<DownloadObb>();
  }
  std::string TextAt(const char* child) {
    return test::TextOf(scene(), std::string("/Obb/") + child);
  }
  DownloadObb* obb = nullptr;
  TestDevice::State device;
};

TEST_F(DownloadObbTest, OnTheDesktopItSaysTheDownloaderIsForAndroidAndKeepsChecking) {
  Load();
  // The scene text has Info on and Main off. Both are already reversed here, before any frame has
  // run, so the screen swaps them while it starts.
  EXPECT_FALSE(test::IsOn(scene(), "/Obb/Info"));
  EXPECT_TRUE(test::IsOn(scene(), "/Obb/Main"));
  Frames(3);
  EXPECT_TRUE(test::IsOn(scene(), "/Obb/Info"));
  EXPECT_EQ(TextAt("Info"), "The expansion-file downloader works only on an Android device.");
  EXPECT_TRUE(obb->obbCheck);
  EXPECT_EQ(TextAt("WifiState"), "False");
  EXPECT_EQ(
      TextAt("WifiError"),
      "no Android host activity on this device: the \"wifi\" system service is not available");
  // rfind with position 0 matches only at the start of the text, so this is a prefix test: 3 / 60
  // = 0.05, and whatever follows these digits is left open.
  EXPECT_EQ(TextAt("Update").rfind("0.05", 0), 0u) << TextAt("Update");  // three frames of 1/60 s
}

TEST_F(DownloadObbTest, MainPresentAndPatchAbsentStopsCheckingAfterTheFirstFrame) {
  SetDevice(std::make_unique<TestDevice>(&device));
  Load();
  Frames(1);
  EXPECT_EQ(TextAt("Main"), "Main .../main.3.org.example.course.obb");
  EXPECT_EQ(TextAt("Patch"), "Patch ...NOT AVAILABLE");
  // A missing patch does not keep the check going; the main file alone is enough to end it.
  EXPECT_FALSE(obb->obbCheck);
  EXPECT_EQ(obb->mainObb, std::string(TestDevice::kFolder) + "/main.3.org.example.course.obb");
  EXPECT_EQ(obb->patchPath, "");
  // The text is remembered so that two further frames can show the counter standing still.
  const std::string update = TextAt("Update");
  Frames(2);
  EXPECT_EQ(TextAt("Update"), update);  // no longer refreshed

  // The download button fetches the missing patch and checks again.
  obb->GetObb();
  // The count is exactly 1, so the three frames before, which also lacked the patch, requested no
  // download by themselves.
  EXPECT_EQ(device.fetches, 1);
  EXPECT_TRUE(obb->obbCheck);
}

TEST_F(DownloadObbTest, MainAbsentOnMobileDataWarnsThenOffersTheDownloadOnceWifiIsOn) {
  // Set before the first frame, because the first check already reads it.
  device.mainPresent = false;
  SetDevice(std::make_unique<TestDevice>(&device));
  Load();
  Frames(1);
  EXPECT_EQ(TextAt("Main"), "Main ...NOT AVAILABLE");
  EXPECT_TRUE(test::IsOn(scene(), "/Obb/Warning"));
  EXPECT_FALSE(test::IsOn(scene(), "/Obb/InfoPanel"));
  EXPECT_EQ(TextAt("WifiState"), "False");

  obb->ActivateWiFi();
  // The state line changes within the call itself, while the switch from warning to download panel
  // takes one more frame.
  EXPECT_EQ(TextAt("WifiState"), "True");
  Frames(1);
  EXPECT_TRUE(test::IsOn(scene(), "/Obb/InfoPanel"));
  // Turning Wi-Fi on does not bring the main file, so the screen goes on checking.
  EXPECT_TRUE(obb->obbCheck);
}

TEST_F(DownloadObbTest, ARefusedWifiSwitchShowsTheRefusal) {
  device.mainPresent = false;
  device.refuseSwitch = true;
  SetDevice(std::make_unique<TestDevice>(&device));
  Load();
  Frames(1);
  obb->ActivateWiFi();
  // Compares the beginning only, which leaves the rest of the long system message out of the
  // expectation.
  EXPECT_EQ(TextAt("WifiError").rfind("java.lang.SecurityException: WifiService", 0), 0u);
  EXPECT_EQ(TextAt("WifiState"), "False");
  Frames(1);
  // The failed switch leaves the device on mobile data, so the next check arrives at the warning
  // again and not at the download panel.
  EXPECT_TRUE(test::IsOn(scene(), "/Obb/Warning"));
  EXPECT_FALSE(test::IsOn(scene(), "/Obb/InfoPanel"));
}

TEST_F(DownloadObbTest, NoExternalStorageIsSaidAndCheckingGoesOn) {
  device.storage = false;
  SetDevice(std::make_unique<TestDevice>(&device));
  Load();
  Frames(2);
  EXPECT_EQ(TextAt("Info"), "External storage is not available!");
  EXPECT_TRUE(test::IsOn(scene(), "/Obb/Info"));
  EXPECT_TRUE(obb->obbCheck);
}

TEST_F(DownloadObbTest, QuitEndsTheApplication) {
  Load();
  // The quit request is held by App and not by the scene. It is cleared first so that an older
  // request cannot satisfy the check, and again at the end so that later tests do not find this
  // one.
  App::ClearQuit();
  obb->Quit();
  EXPECT_TRUE(App::QuitRequested());
  App::ClearQuit();
}

}  // namespace
}  // namespace cp
