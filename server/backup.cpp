#include "backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "db.h"

namespace cp::server {
namespace {

// The lock a server takes and a restore tests: an flock on a file beside the
// database, independent of SQLite's own byte-range locks.
std::string HoldFile(const std::string& database) { return database + ".serving"; }

bool SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return SyncFile(folder);
}

// Copies every page of `from` into `to` in one step: the source is read under
// one read transaction, so the copy is one consistent snapshot. Waits while
// another connection holds a lock that stops the step.
bool CopyDatabase(sqlite3* from, sqlite3* to, std::string* error) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) {
    *error = sqlite3_errmsg(to);
    return false;
  }
  int rc;
  for (int tries = 0;; ++tries) {
    rc = sqlite3_backup_step(backup, -1);
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries > 200) break;
    sqlite3_sleep(50);
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    *error = std::string("copy failed: ") + sqlite3_errstr(rc);
    return false;
  }
  return true;
}

struct Handle {
  sqlite3* db = nullptr;
  ~Handle() { sqlite3_close_v2(db); }
};

bool OpenFile(const std::string& path, int flags, Handle& h, std::string* error) {
  if (sqlite3_open_v2(path.c_str(), &h.db, flags, nullptr) != SQLITE_OK) {
    *error = path + ": " + (h.db ? sqlite3_errmsg(h.db) : "cannot open");
    return false;
  }
  sqlite3_busy_timeout(h.db, 5000);
  return true;
}

// "ok" from SQLite's own check, or the first fault it names.
bool CheckSound(sqlite3* db, const std::string& path, std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  std::string verdict = "cannot check";
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  } else {
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  if (verdict == "ok") return true;
  *error = path + ": not a sound SQLite database (" + verdict + ")";
  return false;
}

}  // namespace

bool BackupSqlite(const std::string& database, const std::string& file, std::string* error) {
  if (access(database.c_str(), R_OK) != 0) {
    *error = database + ": no such database";
    return false;
  }
  Handle source, copy;
  const std::string partial = file + ".partial";
  std::remove(partial.c_str());
  if (!OpenFile(database, SQLITE_OPEN_READONLY, source, error) ||
      !OpenFile(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, copy, error)) {
    return false;
  }
  if (!CopyDatabase(source.db, copy.db, error)) {
    std::remove(partial.c_str());
    return false;
  }
  sqlite3_close_v2(copy.db);
  copy.db = nullptr;
  if (!SyncFile(partial) || std::rename(partial.c_str(), file.c_str()) != 0 ||
      !SyncFolderOf(file)) {
    *error = file + ": cannot write the copy";
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

bool RestoreSqlite(const std::string& database, const std::string& file, std::string* error) {
  Handle copy;
  if (access(file.c_str(), R_OK) != 0) {
    *error = file + ": no such file";
    return false;
  }
  if (!OpenFile(file, SQLITE_OPEN_READONLY, copy, error) || !CheckSound(copy.db, file, error)) {
    return false;
  }
  // Refuse while a server has the database open: it would go on with the
  // rows it cached and the connections it holds.
  const int hold = open(HoldFile(database).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (hold < 0 || flock(hold, LOCK_EX | LOCK_NB) != 0) {
    if (hold >= 0) close(hold);
    *error = database + ": a courseserver is using this database; stop it before restoring";
    return false;
  }
  // Written into the database through SQLite, so its journal and WAL stay
  // consistent with the pages: a crash midway leaves the old or the new one.
  Handle target;
  const bool ok =
      OpenFile(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, target, error) &&
      CopyDatabase(copy.db, target.db, error);
  sqlite3_close_v2(target.db);
  target.db = nullptr;
  close(hold);
  return ok;
}

int HoldDatabase(const std::string& database) {
  if (IsPostgresTarget(database)) return -1;
  const int fd = open(HoldFile(database).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int RunCopyCommand(const std::string& database, const std::string& verb, const std::string& file,
                   std::string* message) {
  if (IsPostgresTarget(database)) {
    *message = verb == "backup"
                   ? "a PostgreSQL database is backed up with its own tools: pg_dump --format=custom "
                     "--file FILE DATABASE (see docs/server.md)"
                   : "a PostgreSQL database is restored with its own tools: pg_restore --clean "
                     "--dbname DATABASE FILE (see docs/server.md)";
    return 1;
  }
  std::string error;
  const bool ok = verb == "backup" ? BackupSqlite(database, file, &error)
                                   : RestoreSqlite(database, file, &error);
  *message = ok ? (verb == "backup" ? "backed up " + database + " to " + file
                                    : "restored " + database + " from " + file)
                : error;
  return ok ? 0 : 1;
}

}  // namespace cp::server
