/*
 * Turns names that begin with a slash into paths under one process-wide folder, then reads,
 * replaces, deletes, moves or copies the files there. Writes made at once and writes queued on the
 * worker both end in WriteFileDurably, which fills a temporary file and renames it over the
 * target. Two maps under one mutex hold a change count and the last queued write per full path;
 * Exists and ReadAllText use the second to wait before they look at the disk. SetPath belongs
 * before Lock, because Lock claims whichever folder is current.
 */
#include "platform/files.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/worker.h"

namespace cp::DataFolder {

namespace {
constexpr const char* kTempInfix = ".tmp.";
}

namespace {
std::string DefaultPath() {
  // A variable that is set but empty counts as unset; otherwise the folder would become
  // "/courseplay" at the root.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::string(xdg) + "/courseplay";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/courseplay";
  return "./courseplay-data";
}

std::string& Folder() {
  // The environment is read once, on the first call; later changes to it have no effect. No lock
  // guards this string, so SetPath must not run while another thread reads it.
  static std::string folder = DefaultPath();
  return folder;
}

std::string Full(const std::string& name) {
  // Plain joining with no separator added: "/data" and "/a.json" give "/data/a.json", so the name
  // has to bring its own slash.
  return Folder() + name;
}

// Changes made through the folder, by full path (see ChangeCount), and the
// worker's number of each file's last write handed over (see LastWriteOf).
std::mutex changesMutex;
// Keyed by full path, so files of the same name in two folders keep separate counts after a
// SetPath.
std::unordered_map<std::string, uint64_t> changes;
std::unordered_map<std::string, uint64_t> lastWrites;

// Upper limit for the waits below. Their results are discarded, so a caller goes on after this
// time even if the write is still pending.
constexpr double kPatienceSeconds = 10.0;

void NoteChange(const std::string& path) {
  std::lock_guard lock(changesMutex);
  ++changes[path];
}
}  // namespace

const std::string& Path() {
  return Folder();
}

void SetPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  Folder() = std::move(path);
}

namespace {
// A fresh, unguessable temporary name next to the target; stale ones left by
// a crash are recognised by the ".tmp." infix. The frame loop and the worker
// both make them.
std::string TempNameFor(const std::string& target) {
  static std::mutex mutex;
  static std::random_device device;
  // Seeded once per process; the process id is mixed in as well. The generator changes its state
  // on each draw, hence the mutex around next().
  static std::mt19937_64 next((static_cast<uint64_t>(device()) << 32) ^ device() ^
                              static_cast<uint64_t>(::getpid()));
  uint64_t value;
  {
    std::lock_guard lock(mutex);
    value = next();
  }
  // Sixteen hex digits and the closing zero. Lock recognises leftovers by exactly this length, so
  // the two must change together.
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(value));
  return target + kTempInfix + suffix;
}

bool SyncFolder(const std::string& folder) {
  // A rename is an entry in the directory, not in the file, so the directory itself is opened and
  // synced.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

namespace {
std::string& Problem() {
  static std::string problem;
  return problem;
}

void NoteProblem(const std::string& reason) {
  // Later failures are dropped here: the first one is usually the cause, and the log would
  // otherwise repeat the line for each write.
  if (!Problem().empty()) return;
  Problem() = reason;
  Log::Error("progress is not being saved: " + reason);
}
}  // namespace

const std::string& WriteProblem() {
  return Problem();
}

LockResult Lock(std::string& message) {
  static int heldFd = -1;
  static std::string heldFolder;
  const std::string folder = Folder();
  // flock ties a lock to the opened file, so opening ".lock" a second time would clash with this
  // process's own lock and report InUse.
  if (heldFd >= 0 && heldFolder == folder) return LockResult::Taken;
  const auto unwritable = [&](const std::string& why) {
    message = "cannot write the data folder " + folder + ": " + why;
    NoteProblem(message);
    return LockResult::Unwritable;
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unwritable(ec.message());
  const std::string lockPath = folder + "/.lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return unwritable(std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      message = "the data folder " + folder + " is in use by another player";
      return LockResult::InUse;
    }
    return unwritable(std::strerror(err));
  }
  // The earlier folder is let go only once the new one is locked; a failed switch leaves the old
  // lock in place.
  if (heldFd >= 0) ::close(heldFd);
  heldFd = fd;
  heldFolder = folder;
  // Only the holder of the lock may write here, so every temporary file is
  // a leftover of a crash.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    const size_t infix = file.rfind(kTempInfix);
    // The infix must be followed by exactly 16 characters. "a.json.tmp.0123456789abcdef" has the
    // infix at 6 and a size of 6 + 5 + 16 = 27, so it goes; "notes.tmp.txt" stays.
    if (infix == std::string::npos || file.size() != infix + std::strlen(kTempInfix) + 16) continue;
    std::error_code ignored;
    if (std::filesystem::remove(entry.path(), ignored))
      Log::Info("removed the temporary file " + entry.path().string() + " left by an earlier run");
  }
  // The lock file may be writable in a folder that is not: try a real file.
  const std::string probe = TempNameFor(folder + "/.probe");
  // The probe's name has the temporary form too, so one left by a crash before the unlink is
  // removed by the next Lock.
  int probeFd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (probeFd < 0) return unwritable(std::strerror(errno));
  ::close(probeFd);
  ::unlink(probe.c_str());
  return LockResult::Taken;
}

void WaitForWrites() {
  if (Worker::Get().Busy()) (void)Worker::Get().Wait(kPatienceSeconds);
}

uint64_t LastWriteOf(const std::string& name) {
  std::lock_guard lock(changesMutex);
  const auto it = lastWrites.find(Full(name));
  return it == lastWrites.end() ? 0 : it->second;
}

void WaitForWritesOf(const std::string& name) {
  // Number 0 means nothing was queued for this file, and the worker is not asked at all.
  if (const uint64_t last = LastWriteOf(name)) (void)Worker::Get().WaitFor(last, kPatienceSeconds);
}

bool Exists(const std::string& name) {
  WaitForWritesOf(name);
  std::error_code ec;
  return std::filesystem::is_regular_file(Full(name), ec);
}

std::optional<std::string> ReadAllText(const std::string& name) {
  WaitForWritesOf(name);
  std::ifstream in(Full(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // An empty file is not a failure: copying nothing marks only the output stream, so the caller
  // gets an empty string rather than nothing.
  if (in.bad()) return std::nullopt;
  std::string text = buffer.str();
  // Tolerate a byte-order mark written by other tools.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

bool WriteAllText(const std::string& name, const std::string& text, FileAccess access) {
  // Counted before the write starts, and counted even if it fails, so a reading that overlaps the
  // write cannot pass as current.
  NoteChange(Full(name));
  std::string error;
  if (WriteFileDurably(Full(name), text, access, error)) return true;
  ReportWriteFailure(error);
  return false;
}

std::string FullPath(const std::string& name) {
  return Full(name);
}

uint64_t ChangeCount(const std::string& name) {
  std::lock_guard lock(changesMutex);
  const auto it = changes.find(Full(name));
  return it == changes.end() ? 0 : it->second;
}

std::vector<std::string> Names(std::string_view prefix, std::string_view suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
    std::string name = "/" + entry.path().filename().string();
    // The size test keeps prefix and suffix from sharing characters: "/Chapter.json" (13) matches
    // both "/Chapter" (8) and "ter.json" (8), but is refused because 13 < 16.
    if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
        name.ends_with(suffix) && entry.is_regular_file(ec))
      names.push_back(std::move(name));
  }
  return names;
}

void ReportWriteFailure(const std::string& reason) {
  Log::Error(reason);
  NoteProblem(reason);
}

uint64_t WriteLater(const std::string& name, std::function<std::string()> text, FileAccess access,
                    std::function<void(bool)> then) {
  // Fixed now, so a SetPath before the job runs does not send the write to another folder.
  const std::string path = Full(name);
  NoteChange(path);
  const uint64_t number = Worker::Get().Queue(
      "file:" + path,
      [path, text = std::move(text), access, then = std::move(then)]() -> Worker::Done {
        std::string error;
        // The text is made here on the worker, so the callback must hold its own snapshot and not
        // read state the frame loop changes.
        const bool ok = WriteFileDurably(path, text(), access, error);
        // Returned as a finishing step instead of done here, because ReportWriteFailure touches
        // the unguarded problem string.
        return [ok, error = std::move(error), then] {
          if (!ok) ReportWriteFailure(error);
          if (then) then(ok);
        };
      });
  std::lock_guard lock(changesMutex);
  uint64_t& last = lastWrites[path];
  // Two threads may reach this point in the opposite order of their queue numbers; max keeps the
  // later write from being forgotten.
  last = std::max(last, number);
  return number;
}

bool Delete(const std::string& name) {
  // A queued write that ran after the removal would bring the file back, so pending writes are
  // waited for first.
  WaitForWrites();
  NoteChange(Full(name));
  std::error_code ec;
  return std::filesystem::remove(Full(name), ec);
}

std::optional<std::string> MoveAside(const std::string& name, const std::string& suffix) {
  NoteChange(Full(name));
  std::optional<std::string> moved = MoveAsidePath(Full(name), suffix);
  if (!moved) return std::nullopt;
  NoteChange(*moved);
  // Cuts the folder off again: "/data/a.json.corrupt" becomes "/a.json.corrupt", a name the other
  // functions accept.
  return moved->substr(Folder().size());
}

std::optional<std::string> CopyAside(const std::string& name, const std::string& suffix) {
  const std::string path = Full(name);
  // Raw bytes, unlike ReadAllText: a byte-order mark is kept, so the copy and the comparison are
  // exact.
  const auto bytesOf = [](const std::string& file) -> std::optional<std::string> {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
  };
  const std::optional<std::string> bytes = bytesOf(path);
  if (!bytes) return std::nullopt;
  std::error_code ec;
  std::string aside = path + suffix;
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
    // The cheap size test comes first, so an older copy is read only when it could be equal.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(aside, ec)) &&
        std::filesystem::file_size(aside, ec) == bytes->size() && bytesOf(aside) == bytes)
      return aside.substr(Folder().size());
    aside = path + "." + std::to_string(n) + suffix;
  }
  NoteChange(aside);
  std::string error;
  if (!WriteFileDurably(aside, *bytes, FileAccess::OwnerOnly, error)) return std::nullopt;
  return aside.substr(Folder().size());
}

void SetAsideUnreadable(const std::string& name) {
  const std::string path = Full(name);
  if (std::optional<std::string> aside = MoveAside(name, ".corrupt"))
    Log::Warning("unreadable file " + path + " moved aside to " + Full(*aside));
  else
    Log::Warning("unreadable file " + path + " could not be moved aside");
}

}  // namespace cp::DataFolder

namespace cp {

bool WriteFileDurably(const std::string& target, std::string_view text, FileAccess access,
                      std::string& error) {
  const std::string folder = std::filesystem::path(target).parent_path().string();
  std::error_code ec;
  // The result is not checked; if the folder is missing, opening the temporary file fails and
  // supplies the error.
  std::filesystem::create_directories(folder, ec);
  // Created exclusively and never through a symbolic link: a name planted in
  // the folder (or a second writer) cannot redirect or tear the write.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = DataFolder::TempNameFor(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                access == FileAccess::OwnerOnly ? 0600 : 0644);
    // Only a name collision is worth another random name; other errors would recur, and leaving at
    // once keeps errno for the message.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write " + target + ": " + std::strerror(errno);
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  bool ok = true;
  // write may take only part of the data, so the loop advances by what was accepted and repeats a
  // call interrupted by a signal.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  int savedErrno = errno;
  // The data must reach the disk before the rename, or a power cut could leave the target's name
  // on an incomplete file.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    savedErrno = errno;
  }
  // The descriptor is closed even after a failure, but an earlier error keeps its place as the
  // reported reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  // Both names lie in the same folder, so the rename swaps the file in one step and readers see
  // the old or the new content.
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = "cannot write " + target + ": " + std::strerror(savedErrno);
    return false;
  }
  // Makes the rename survive a power cut. A folder that cannot be synced
  // still holds the whole new file.
  (void)DataFolder::SyncFolder(folder);
  return true;
}

bool IsSafeFileNamePart(std::string_view part) {
  if (part.find("..") != std::string_view::npos) return false;
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken as negative and refused as control
  // characters.
  for (unsigned char c : part)
    if (c == '/' || c == '\\' || c == '#' || c < 0x20 || c == 0x7F) return false;
  return true;
}

bool IsSafeFolderName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && name.front() != '.' && IsSafeFileNamePart(name);
}

std::optional<std::string> MoveAsidePath(const std::string& path, const std::string& suffix) {
  std::error_code ec;
  std::string aside = path + suffix;
  // rename replaces an existing file without asking, so a free name is sought first. With
  // "a.json.corrupt" and "a.json.1.corrupt" taken, the result is "a.json.2.corrupt".
  // symlink_status makes a dangling link count as taken.
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
    aside = path + "." + std::to_string(n) + suffix;
  std::filesystem::rename(path, aside, ec);
  if (ec) return std::nullopt;
  return aside;
}

}  // namespace cp
