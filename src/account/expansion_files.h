// What the expansion-file screen asks of the device: the store's downloader,
// the host activity's system services (the "wifi" one) and the network's
// reachability. One small layer of our own; the desktop's implementation says
// honestly what a desktop is (no Android device, no host activity), and tests
// put a device of their own in its place.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cp {

// A system service of the host activity, reached by name; its operations are
// called by name too. A failed call returns false with the reason in `error`.
class SystemService {
 public:
  virtual ~SystemService() = default;
  // A call without arguments that returns a boolean ("isWifiEnabled").
  virtual bool CallBool(const std::string& method, bool& result, std::string& error) = 0;
  // A call with one boolean argument whose result is not used ("setWifiEnabled").
  virtual bool CallWithBool(const std::string& method, bool argument, std::string& error) = 0;
};

enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class DevicePlatform {
 public:
  virtual ~DevicePlatform() = default;

  // --- the expansion-file downloader
  virtual bool IsAndroidDevice() = 0;
  // The expansion-files folder, or nothing when external storage is not available.
  virtual std::optional<std::string> ExpansionFilesPath() = 0;
  // Full paths of the main and the patch file in `folder`, nothing when absent.
  virtual std::optional<std::string> MainFilePath(const std::string& folder) = 0;
  virtual std::optional<std::string> PatchFilePath(const std::string& folder) = 0;
  // Asks the store to fetch the expansion files (it downloads in its own process).
  virtual void FetchExpansionFiles() = 0;

  // --- the host activity ("getSystemService") and the network
  virtual std::unique_ptr<SystemService> GetSystemService(const std::string& name,
                                                          std::string& error) = 0;
  virtual Reachability InternetReachability() = 0;
};

// The process's device: the desktop's unless a test has set another.
DevicePlatform& Device();
void SetDevice(std::unique_ptr<DevicePlatform> device);

}  // namespace cp
