// Copies of a SQLite database: `courseserver backup FILE` while the server
// runs, `courseserver restore FILE` while it does not. PostgreSQL is copied
// with its own tools (pg_dump), which these refuse with that advice.
#pragma once

#include <string>

namespace cp::server {

// Writes a consistent copy of the SQLite database at `database` to `file`
// through SQLite's online backup (one snapshot, other writers go on). The copy
// is written beside `file` and renamed over it once whole and synced.
// Returns false with `error`.
bool BackupSqlite(const std::string& database, const std::string& file, std::string* error);

// Replaces the database at `database` by the copy in `file`, after checking
// that the copy is a sound SQLite database and that no server holds
// `database` (see HoldDatabase). Returns false with `error`.
bool RestoreSqlite(const std::string& database, const std::string& file, std::string* error);

// A running server holds a shared lock on its SQLite file for its lifetime, so
// a restore can tell that the database is in use. Returns a descriptor to keep
// open (or -1 when the file cannot be locked; serving goes on regardless).
int HoldDatabase(const std::string& database);

// Runs `backup FILE` or `restore FILE` for the configured database: 0 when
// done, else non-zero with `message` saying why (PostgreSQL: use pg_dump).
int RunCopyCommand(const std::string& database, const std::string& verb, const std::string& file,
                   std::string* message);

}  // namespace cp::server
