// Reading a JSON record file of the data folder, at once or ahead of time.
//
// A file that exists but cannot be read as the record (truncated, not JSON,
// anything after the JSON value, part of a byte-order mark, wrong shape or
// types) counts as absent; it is moved aside to name + ".corrupt" with a
// logged warning, so that the next write does not silently replace the
// learner's earlier data. A file above
// kMaxRecordFileBytes is not read at all (it would stall the frame): it is
// moved aside to name + ".too-large", whole, with a logged error. Invalid
// UTF-8 is read as U+FFFD and logged with the file's name, and the file's
// original bytes are copied to name + ".corrupt" before a save replaces them; a folder where a
// record file should be is logged too.
//
// Reading ahead: a big record takes longer to read and parse than a frame
// lasts, so its owner asks for it before it is needed,
//
//   ReadRecordAhead<std::vector<Chapter>>("/ChapterDatafr.json");   // at start
//   ...
//   auto chapters = LoadRecordFile<std::vector<Chapter>>("/ChapterDatafr.json");
//
// and a reading thread of its own reads and parses the file, once every
// write of that file handed to the worker (platform/worker.h) before is done;
// the writes of other files do not hold it. The load takes that result when it still shows
// the file as it is: no change of the file was made or handed over through
// the data folder since the reading was asked for (DataFolder::ChangeCount),
// and the file on disk is the one that was read. It waits for a reading still
// under way rather than reading twice; otherwise it reads the file at once,
// as without reading ahead. The log lines and the moves aside above happen in
// the load, on the frame loop, either way. A result is taken once. Until the
// worker has a thread of its own, reading ahead does nothing: the load would
// read on the same thread anyway.
//
// Index:
//   ReadRecordText                    the file's text, at once
//   LoadRecordFile                    the record, read ahead or at once
//   ReadRecordAhead, DropRecordAhead  reading ahead; forgetting a result not needed
//   WaitForReadsAhead                 letting them finish (scripted play)
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/files.h"
#include "platform/json.h"

namespace cp {

// The largest record file that is read (8 MiB: far beyond any course's record).
inline constexpr size_t kMaxRecordFileBytes = 8 * 1024 * 1024;

// The file's text when it exists and may be read; nothing otherwise (with the
// log lines above).
std::optional<std::string> ReadRecordText(const std::string& fileName);

// The texts of the elements of one list inside a record, written with the
// record's reading (see JsonListCache::Keep).
using RecordTexts = std::vector<std::shared_ptr<const JsonPiece>>;

namespace detail {

// Which file a path named when it was looked at: none, or its device, inode,
// size and modification and change times.
struct FileIdentity {
  bool exists = false;
  int64_t device = 0, inode = 0, size = 0, modified = 0, changed = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity IdentityOf(const std::string& path);

// What reading a record file found; made on any thread, logging nothing.
struct RecordRead {
  enum class Found { Nothing, Folder, TooLarge, Failed, Text };
  Found found = Found::Nothing;
  uintmax_t size = 0;
  size_t badUtf8 = std::string::npos;  // the first invalid UTF-8 byte
  // The file starts with part of a byte-order mark (EF BB, say, then the
  // JSON): cut or garbled at its first bytes, it is damage, not a record.
  bool brokenByteOrderMark = false;
  std::string text;                    // with a byte-order mark removed
  FileIdentity identity;               // of the file read
};
RecordRead ReadRecordAt(const std::string& path);
// The log lines and the move aside of what `read` found; the text when there
// is one to parse.
bool ReportRecordRead(const std::string& fileName, const RecordRead& read);

// One reading ahead, shared by the worker and the frame loop.
struct AheadRead {
  std::type_index type{typeid(void)};
  std::string path;
  uint64_t changes = 0;  // DataFolder::ChangeCount when it was asked for
  // Set by the worker, under `mutex`, before `done`.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  RecordRead read;               // without its text once parsed
  std::shared_ptr<void> record;  // the parsed record, when the text was one
  RecordTexts texts;
};
// Parses `text` into a fresh record (and its texts); null when unreadable.
using ParseRecord = std::function<std::shared_ptr<void>(const std::string& text, RecordTexts&)>;
void StartAhead(const std::string& fileName, std::type_index type, ParseRecord parse);
// The reading ahead of the file as a `type`, once finished, when it still
// shows the file as it is; null otherwise. Forgets it either way.
std::shared_ptr<AheadRead> TakeAhead(const std::string& fileName, std::type_index type);

}  // namespace detail

// Reads and parses the file on the worker, for a later LoadRecordFile<T>.
// `texts`, when given, picks the list whose element texts are written there
// too. A reading of the same file still current is kept, not made twice.
template <class T>
void ReadRecordAhead(const std::string& fileName, std::function<RecordTexts(const T&)> texts = {}) {
  (void)ValueTypeOf<T>();  // describes the record's types on this thread first
  detail::StartAhead(fileName, typeid(T),
                     [texts = std::move(texts)](const std::string& text,
                                                RecordTexts& out) -> std::shared_ptr<void> {
                       auto record = std::make_shared<T>();
                       if (!FromJson(text, *record)) return nullptr;
                       if (texts) out = texts(*record);
                       return record;
                     });
}

// Forgets a reading ahead of the file that is no longer needed.
void DropRecordAhead(const std::string& fileName);
// Waits up to `seconds` of real time until every reading ahead asked for has
// been made. Scripted play, whose frames come faster than real time, lets
// them finish between two frames as a learner's pace would.
bool WaitForReadsAhead(double seconds);

// The record in the file, or nothing (with the log lines above). When the
// record comes from a reading ahead that wrote its texts, they go to `texts`;
// otherwise `texts` is left empty.
template <class T>
std::optional<T> LoadRecordFile(const std::string& fileName, RecordTexts* texts = nullptr) {
  if (texts) texts->clear();
  if (std::shared_ptr<detail::AheadRead> ahead = detail::TakeAhead(fileName, typeid(T))) {
    if (!detail::ReportRecordRead(fileName, ahead->read)) return std::nullopt;
    if (!ahead->record) {
      DataFolder::SetAsideUnreadable(fileName);
      return std::nullopt;
    }
    if (texts) *texts = std::move(ahead->texts);
    return std::move(*static_cast<T*>(ahead->record.get()));
  }
  std::optional<std::string> text = ReadRecordText(fileName);
  if (!text) return std::nullopt;
  T value{};
  if (FromJson(*text, value)) return value;
  DataFolder::SetAsideUnreadable(fileName);
  return std::nullopt;
}

}  // namespace cp
