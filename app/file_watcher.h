// --watch: tells when the course, the scene or a picture beside them changed
// on disk. It compares each file's modification time and size with those of
// the last look; the player looks twice a second.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cp::player {

class FileWatcher {
 public:
  // Watches these files and every file beneath these folders (pictures).
  void Watch(std::vector<std::string> files, std::vector<std::string> folders);
  // True once after anything watched changed, appeared or went away since the
  // last call (or Watch).
  [[nodiscard]] bool Changed();

 private:
  struct Stamp {
    std::filesystem::file_time_type time{};
    uintmax_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  std::map<std::string, Stamp> Look() const;

  std::vector<std::string> files_, folders_;
  std::map<std::string, Stamp> last_;
};

}  // namespace cp::player
