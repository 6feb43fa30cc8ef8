// Files in the persistent data folder. Names are given as the system forms
// them ("/ChapterDatafr.json"): the folder path followed by the name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cp {

// Renames the file at `path` to path + suffix, or to path + ".N" + suffix
// when an older copy holds that name. Returns the new path, or nothing.
std::optional<std::string> MoveAsidePath(const std::string& path, const std::string& suffix);

// Whether `part` may be part of a file name in the data folder: no "/" or
// "\\", no "..", no "#", no control characters.
[[nodiscard]] bool IsSafeFileNamePart(std::string_view part);
// Whether `name` may name a folder of its own: a safe part, not empty, not
// starting with ".", at most 64 bytes.
[[nodiscard]] bool IsSafeFolderName(std::string_view name);

// Who may read a file the data folder writes.
enum class FileAccess { Default, OwnerOnly };

// Writes `text` to the file at the full path `target` whole and durably: a
// uniquely named temporary file created exclusively, written, flushed to the
// disk, renamed over the target, and the folder synced. Any thread may call
// it; it logs nothing. On failure the previous file is left as it was and
// `error` says why, naming the file.
[[nodiscard]] bool WriteFileDurably(const std::string& target, std::string_view text,
                                    FileAccess access, std::string& error);

namespace DataFolder {
// The folder (no trailing slash). Default: $XDG_DATA_HOME/courseplay, else
// ~/.local/share/courseplay. The player's --data-dir and tests set it.
const std::string& Path();
void SetPath(std::string path);

enum class LockResult {
  Taken,       // the folder is this process's
  InUse,       // another player holds it: do not start
  Unwritable,  // it cannot be written: play on, nothing is saved (WriteProblem())
};
// Takes the folder for this process: an exclusive lock on its ".lock" file,
// held until the process ends, so two players never share one folder; then
// removes temporary files a crash left behind and checks that a file can be
// written. `message` is one line naming the folder for the last two results.
[[nodiscard]] LockResult Lock(std::string& message);

// Why the folder could not be written in this run: the first failure, or
// empty while every write worked. Said once in the log when it first happens.
const std::string& WriteProblem();

// Waits for the writes handed to the worker (and runs their finishing steps).
void WaitForWrites();
// Waits for the writes of this one file handed to the worker, on any thread.
// Reading and testing a file do it first, so that they see every write of it
// handed over before them, and wait for no other file's (a slow disk's sync
// of another record would hold the frame).
void WaitForWritesOf(const std::string& name);
// The worker's number of the last write of the file handed over (0: none).
uint64_t LastWriteOf(const std::string& name);
bool Exists(const std::string& name);
// The whole file as text, or nothing when it cannot be read.
std::optional<std::string> ReadAllText(const std::string& name);
// Writes UTF-8 text without byte-order mark, whole and atomically (temporary
// file, flush, rename). Returns false (and logs at error level) on failure; the
// previous file is then left as it was.
[[nodiscard]] bool WriteAllText(const std::string& name, const std::string& text,
                                FileAccess access = FileAccess::Default);
// The same write on the worker (platform/worker.h), off the frame: `text`
// makes the file's content there, from the snapshot it holds. A write of the
// same name that is still queued is replaced by this one. `then(written)`
// runs on the frame loop afterwards; a failure is logged as above first.
// Returns the worker's number of the write (Worker::Finished()).
uint64_t WriteLater(const std::string& name, std::function<std::string()> text,
                    FileAccess access = FileAccess::Default,
                    std::function<void(bool written)> then = {});
// The full path of a name in the folder.
std::string FullPath(const std::string& name);
// How often the file has been changed through the folder in this run: writes
// handed to the worker or made at once, deletions, moves aside. A reading of
// the file begun at one count shows it as it is while the count stays.
uint64_t ChangeCount(const std::string& name);
// The names ("/ChapterDatafr.json") of the files in the folder that start
// with `prefix` ("/ChapterData") and end with `suffix`, in no particular order.
std::vector<std::string> Names(std::string_view prefix, std::string_view suffix);
// Logs a failed write once more and notes it as the folder's write problem.
void ReportWriteFailure(const std::string& reason);
bool Delete(const std::string& name);
// Renames the file to name + suffix, or to name + ".N" + suffix when an older
// copy holds that name, so no earlier copy is lost; for unreadable files that
// must not be overwritten silently. Returns the new name, or nothing on failure.
std::optional<std::string> MoveAside(const std::string& name, const std::string& suffix);
// Copies the file, which stays where it is, to name + suffix (numbered when
// taken), durably and readable by its owner only: for a file that is read but
// whose next write will not give back all of its bytes. A copy that an
// earlier run kept with the same bytes is not made twice. Returns the copy's
// name, or nothing when no copy could be made.
std::optional<std::string> CopyAside(const std::string& name, const std::string& suffix);
// Moves an unreadable file aside to name + ".corrupt" (numbered when taken)
// and logs the warning, so that the next write does not silently replace it.
void SetAsideUnreadable(const std::string& name);
}  // namespace DataFolder

}  // namespace cp
