#include "platform/record_file.h"

#include <cerrno>
#include <chrono>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/text/utf8.h"
#include "platform/worker.h"

namespace cp {

namespace detail {

namespace {

FileIdentity IdentityFrom(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = static_cast<int64_t>(st.st_dev);
  id.inode = static_cast<int64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  id.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return id;
}

// Readings ahead by full path; touched by the frame loop only.
std::unordered_map<std::string, std::shared_ptr<AheadRead>>& Ahead() {
  static std::unordered_map<std::string, std::shared_ptr<AheadRead>> ahead;
  return ahead;
}

// How long a load waits for a reading under way (as for the writes before a read).
constexpr double kPatienceSeconds = 10.0;

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return IdentityFrom(st);
}

RecordRead ReadRecordAt(const std::string& path) {
  RecordRead read;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return read;
  read.identity = IdentityFrom(st);
  read.size = static_cast<uintmax_t>(st.st_size);
  if (S_ISDIR(st.st_mode)) {
    read.found = RecordRead::Found::Folder;
    return read;
  }
  if (!S_ISREG(st.st_mode)) return read;
  if (read.size > kMaxRecordFileBytes) {
    read.found = RecordRead::Found::TooLarge;
    return read;
  }
  read.found = RecordRead::Found::Failed;
  // Non-blocking, so that a pipe put in the file's place meanwhile cannot hold the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return read;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return read;
  }
  read.identity = IdentityFrom(opened);
  std::string text;
  text.resize(static_cast<size_t>(opened.st_size));
  size_t got = 0;
  for (;;) {
    if (got == text.size()) text.resize(text.size() + 4096);  // grown since
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return read;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  // Tolerate a byte-order mark written by other tools; part of one is damage.
  if (text.starts_with("\xEF\xBB\xBF"))
    text.erase(0, 3);
  else
    read.brokenByteOrderMark =
        !text.empty() && (text[0] == '\xEF' || text[0] == '\xBB' || text[0] == '\xBF');
  read.badUtf8 = FirstInvalidUtf8(text);
  read.text = std::move(text);
  read.found = RecordRead::Found::Text;
  return read;
}

bool ReportRecordRead(const std::string& fileName, const RecordRead& read) {
  const std::string path = DataFolder::Path() + fileName;
  switch (read.found) {
    case RecordRead::Found::Nothing:
      return false;
    case RecordRead::Found::Folder:
      Log::Error(path + " is a folder, not a record file; it is left alone");
      return false;
    case RecordRead::Found::TooLarge: {
      std::optional<std::string> aside = DataFolder::MoveAside(fileName, ".too-large");
      Log::Error(path + " holds " + std::to_string(read.size) +
                 " bytes, more than a record file may (" + std::to_string(kMaxRecordFileBytes) +
                 "); not read" +
                 (aside ? ", kept as " + DataFolder::Path() + *aside : ", and left where it is"));
      return false;
    }
    case RecordRead::Found::Failed:
      Log::Error("cannot read " + path);
      return false;
    case RecordRead::Found::Text:
      if (read.brokenByteOrderMark) {
        DataFolder::SetAsideUnreadable(fileName);
        return false;
      }
      if (read.badUtf8 != std::string::npos) {
        Log::Warning(path + ": invalid UTF-8 at byte " + std::to_string(read.badUtf8) +
                     "; read as U+FFFD");
        // The next save writes U+FFFD: the original bytes are kept first.
        if (std::optional<std::string> copy = DataFolder::CopyAside(fileName, ".corrupt"))
          Log::Warning(path + ": the original bytes are kept as " + DataFolder::Path() + *copy);
        else
          Log::Error(path + ": the original bytes could not be kept aside");
      }
      return true;
  }
  return false;
}

// The thread that reads ahead: a worker of its own, so that a reading waits
// for the writes of its file only, not behind every other file's sync.
// Never destroyed, like the process's worker.
Worker& Reader() {
  static Worker* reader = new Worker();
  return *reader;
}

void StartAhead(const std::string& fileName, std::type_index type, ParseRecord parse) {
  if (!Worker::Get().Threaded()) return;
  if (!Reader().Threaded()) Reader().Start();
  const std::string path = DataFolder::FullPath(fileName);
  const uint64_t changes = DataFolder::ChangeCount(fileName);
  std::shared_ptr<AheadRead>& slot = Ahead()[path];
  if (slot && slot->type == type && slot->changes == changes) return;  // still current
  auto entry = std::make_shared<AheadRead>();
  entry->type = type;
  entry->path = path;
  entry->changes = changes;
  slot = entry;
  // It reads once every write of the file handed over so far is done.
  const uint64_t after = DataFolder::LastWriteOf(fileName);
  Reader().Queue("", [entry, after, parse = std::move(parse)]() -> Worker::Done {
    if (after) (void)Worker::Get().WaitFor(after, kPatienceSeconds);
    RecordRead read = ReadRecordAt(entry->path);
    std::shared_ptr<void> record;
    RecordTexts texts;
    if (read.found == RecordRead::Found::Text) {
      record = parse(read.text, texts);
      read.text = {};
    }
    {
      std::lock_guard lock(entry->mutex);
      entry->read = std::move(read);
      entry->record = std::move(record);
      entry->texts = std::move(texts);
      entry->done = true;
    }
    entry->finished.notify_all();
    return {};
  });
}

std::shared_ptr<AheadRead> TakeAhead(const std::string& fileName, std::type_index type) {
  auto& ahead = Ahead();
  if (ahead.empty()) return nullptr;
  const auto it = ahead.find(DataFolder::FullPath(fileName));
  if (it == ahead.end()) return nullptr;
  std::shared_ptr<AheadRead> entry = std::move(it->second);
  ahead.erase(it);
  if (entry->type != type || entry->changes != DataFolder::ChangeCount(fileName)) return nullptr;
  {
    std::unique_lock lock(entry->mutex);
    if (!entry->finished.wait_for(lock, std::chrono::duration<double>(kPatienceSeconds),
                                  [&] { return entry->done; }))
      return nullptr;
  }
  // Changed by something other than this run's data folder since it was read.
  if (IdentityOf(entry->path) != entry->read.identity) return nullptr;
  return entry;
}

}  // namespace detail

void DropRecordAhead(const std::string& fileName) {
  auto& ahead = detail::Ahead();
  const auto it = ahead.find(DataFolder::FullPath(fileName));
  if (it == ahead.end()) return;
  // A big record takes a while to free too.
  Worker::Get().LetGo(std::move(it->second));
  ahead.erase(it);
}

bool WaitForReadsAhead(double seconds) {
  return !detail::Reader().Threaded() || detail::Reader().Wait(seconds);
}

std::optional<std::string> ReadRecordText(const std::string& fileName) {
  DataFolder::WaitForWritesOf(fileName);
  detail::RecordRead read = detail::ReadRecordAt(DataFolder::FullPath(fileName));
  if (!detail::ReportRecordRead(fileName, read)) return std::nullopt;
  return std::move(read.text);
}

}  // namespace cp
