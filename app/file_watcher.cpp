/*
 * Keeps a map from path to stamp and reports a change when a fresh map differs from the kept one.
 */
#include "file_watcher.h"

namespace cp::player {

namespace fs = std::filesystem;

void FileWatcher::Watch(std::vector<std::string> files, std::vector<std::string> folders) {
  files_ = std::move(files);
  folders_ = std::move(folders);
  // The baseline: files already there do not count as a change.
  last_ = Look();
}

std::map<std::string, FileWatcher::Stamp> FileWatcher::Look() const {
  std::map<std::string, Stamp> now;
  auto stamp = [&](const fs::path& p) {
    std::error_code ec;
    Stamp s;
    s.time = fs::last_write_time(p, ec);
    // A file whose time cannot be read gets no entry, so its going or coming back alters the map.
    if (ec) return;
    s.size = fs::file_size(p, ec);
    now[p.string()] = s;
  };
  for (const std::string& f : files_) stamp(f);
  for (const std::string& folder : folders_) {
    std::error_code ec;
    // A bounded look: a content folder holds pictures, not a whole disk.
    size_t seen = 0;
    // The limit is per folder, and subfolders count towards it.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator() && seen < 5000; it.increment(ec), ++seen)
      if (it->is_regular_file(ec)) stamp(it->path());
  }
  return now;
}

bool FileWatcher::Changed() {
  std::map<std::string, Stamp> now = Look();
  bool changed = now != last_;
  last_ = std::move(now);
  return changed;
}

}  // namespace cp::player
