// The desktop's device: not an Android device, no host activity; the network
// counts as reached through a local network when an interface other than the
// loopback one is up.
#include "account/expansion_files.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace cp {

namespace {

// The default device. Its file queries answer with nothing, so a caller has to handle the absent
// case before using a path.
class DesktopDevice : public DevicePlatform {
 public:
  bool IsAndroidDevice() override { return false; }
  std::optional<std::string> ExpansionFilesPath() override { return std::nullopt; }
  std::optional<std::string> MainFilePath(const std::string&) override { return std::nullopt; }
  std::optional<std::string> PatchFilePath(const std::string&) override { return std::nullopt; }
  void FetchExpansionFiles() override {}
  std::unique_ptr<SystemService> GetSystemService(const std::string& name,
                                                  std::string& error) override {
    // The reason names the requested service, and DownloadObb shows it as its Wi-Fi error.
    error = "no Android host activity on this device: the \"" + name +
            "\" system service is not available";
    return nullptr;
  }
  Reachability InternetReachability() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Reachability::NotReachable;
    bool up = false;
    // Stops at the first interface that has an address, is up and running, and is not loopback.
    // Entries without an address can occur in the list, hence the null check. A machine with only
    // loopback up counts as not reachable.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
      up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
           !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
  }
};

// The device is created on first use and handed out as a reference to the owning pointer, so
// SetDevice can replace it.
std::unique_ptr<DevicePlatform>& Slot() {
  static std::unique_ptr<DevicePlatform> device = std::make_unique<DesktopDevice>();
  return device;
}

}  // namespace

// The reference is valid only until the next SetDevice, which destroys the device it refers to.
DevicePlatform& Device() {
  return *Slot();
}

// Passing null restores the desktop device, so Device() has an object to dereference.
void SetDevice(std::unique_ptr<DevicePlatform> device) {
  Slot() = device ? std::move(device) : std::make_unique<DesktopDevice>();
}

}  // namespace cp
