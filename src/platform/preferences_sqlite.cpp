// The preferences store in one SQLite table.
//
// Index:
//   Statement            a prepared statement that resets itself after use
//   SqlitePreferences    the store: one row per key, the value's type kept by SQLite
//   OpenDatabase         opens a file and checks it is a readable store
//   SetAsideLinks        a link in the store's place (or its side files') is moved away
//   OpenSqlitePreferences, Prefs, SetPrefs
//
// Every key is bound as a parameter, never written into the SQL text. Each
// write is one statement in autocommit mode, hence its own transaction.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace cp {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL"  // no declared type: ints stay INTEGER, strings stay TEXT
    ")";

// A prepared statement; Bind/Step/Reset around one use.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  bool Prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  sqlite3_stmt* get() const { return stmt_; }
  void BindText(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
  int Step() { return sqlite3_step(stmt_); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets the statement when the scope ends, whatever path leaves it.
class Use {
 public:
  explicit Use(Statement& s) : s_(s) {}
  ~Use() { s_.Reset(); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  Statement& s_;
};

class SqlitePreferences : public Preferences {
 public:
  SqlitePreferences(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {
    ok_ = set_.Prepare(db_, "INSERT OR REPLACE INTO preferences (key, value) VALUES (?1, ?2)") &&
          get_.Prepare(db_, "SELECT value FROM preferences WHERE key = ?1") &&
          delete_.Prepare(db_, "DELETE FROM preferences WHERE key = ?1") &&
          deleteAll_.Prepare(db_, "DELETE FROM preferences");
    if (!ok_)
      Log::Error("preferences: cannot prepare statements on " + path_ + ": " + sqlite3_errmsg(db_));
  }
  ~SqlitePreferences() override {
    // Statements must be finalized before the connection closes; their
    // destructors run after this body, so close last through a v2 close,
    // which defers until they are gone.
    sqlite3_close_v2(db_);
  }

  void SetInt(const std::string& key, int value) override {
    if (!ok_) return;
    Use use(set_);
    set_.BindText(1, key);
    set_.BindInt(2, value);
    Finish(set_.Step(), "write", key);
  }

  int GetInt(const std::string& key, int fallback) override {
    if (!ok_) return fallback;
    Use use(get_);
    if (!StepToValue(key, SQLITE_INTEGER)) return fallback;
    return sqlite3_column_int(get_.get(), 0);
  }

  void SetString(const std::string& key, const std::string& value) override {
    if (!ok_) return;
    Use use(set_);
    set_.BindText(1, key);
    set_.BindText(2, value);
    Finish(set_.Step(), "write", key);
  }

  std::string GetString(const std::string& key, const std::string& fallback) override {
    if (!ok_) return fallback;
    Use use(get_);
    if (!StepToValue(key, SQLITE_TEXT)) return fallback;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_.get(), 0));
    int size = sqlite3_column_bytes(get_.get(), 0);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
  }

  bool HasKey(const std::string& key) override {
    if (!ok_) return false;
    Use use(get_);
    return StepToValue(key, 0);
  }

  void DeleteKey(const std::string& key) override {
    if (!ok_) return;
    Use use(delete_);
    delete_.BindText(1, key);
    Finish(delete_.Step(), "delete", key);
  }

  void DeleteAll() override {
    if (!ok_) return;
    Use use(deleteAll_);
    Finish(deleteAll_.Step(), "delete all", "");
  }

 private:
  // Runs the lookup of `key`; true when a row holds a value of `type`
  // (SQLITE_INTEGER or SQLITE_TEXT; 0 for any). Read errors are logged.
  bool StepToValue(const std::string& key, int type) {
    get_.BindText(1, key);
    int rc = get_.Step();
    if (rc != SQLITE_ROW) {
      Finish(rc, "read", key);
      return false;
    }
    return type == 0 || sqlite3_column_type(get_.get(), 0) == type;
  }
  // Logs a failed step; SQLITE_DONE (and a row for reads) is success.
  void Finish(int rc, const char* what, const std::string& key) {
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::string line = std::string("preferences: cannot ") + what;
    if (!key.empty()) line += " \"" + key + "\"";
    Log::Error(line + " in " + path_ + ": " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  std::string path_;
  bool ok_ = false;
  Statement set_, get_, delete_, deleteAll_;
};

// True for an empty database or one whose only table is ours, with our columns.
bool HoldsOnlyOurTable(sqlite3* db) {
  sqlite3_stmt* tables = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                         "'sqlite_%'",
                         -1, &tables, nullptr) != SQLITE_OK)
    return false;
  int count = 0;
  bool ours = true;
  while (sqlite3_step(tables) == SQLITE_ROW) {
    ++count;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
    ours = ours && name && std::string(name) == "preferences";
  }
  sqlite3_finalize(tables);
  if (count == 0) return true;
  if (!ours || count != 1) return false;
  sqlite3_stmt* columns = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('preferences')", -1, &columns,
                         nullptr) != SQLITE_OK)
    return false;
  std::vector<std::string> names;
  while (sqlite3_step(columns) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
    names.emplace_back(name ? name : "");
  }
  sqlite3_finalize(columns);
  return names == std::vector<std::string>{"key", "value"};
}

// Opens the file and makes sure it holds (or can hold) the table. Returns
// null with `corrupt` set when the file exists but is not a readable store.
sqlite3* OpenDatabase(const std::string& path, bool& corrupt) {
  corrupt = false;
  sqlite3* db = nullptr;
  // Never through a symbolic link, even one planted after SetAsideLinks looked.
  int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    corrupt = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
    if (!corrupt)
      Log::Error("preferences: cannot open " + path + ": " +
                 (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  // Reading the schema is what reveals a file that is not a database; a
  // check that reports damage means the same. Other failures (a lock, an I/O
  // error) leave the file where it is.
  bool healthy = false;
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  if (rc == SQLITE_ROW) {
    const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    healthy = result && std::string(result) == "ok";
    corrupt = !healthy;
  } else {
    corrupt = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
    if (!corrupt) Log::Error("preferences: cannot read " + path + ": " + sqlite3_errmsg(db));
  }
  sqlite3_finalize(check);
  if (!healthy) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  // A database of another program (or a table of another shape) is not a
  // store: every later statement on it would fail for good.
  if (!HoldsOnlyOurTable(db)) {
    corrupt = true;
    sqlite3_close_v2(db);
    return nullptr;
  }
  char* error = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
    int code = sqlite3_errcode(db);
    corrupt = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    if (!corrupt)
      Log::Error("preferences: cannot create the table in " + path + ": " + (error ? error : "?"));
    sqlite3_free(error);
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

// Moves the file to path + ".corrupt" (numbered when an older copy holds
// that name) and drops SQLite's side files of it. Returns the new path.
std::optional<std::string> MoveAsideDatabase(const std::string& path) {
  std::optional<std::string> aside = MoveAsidePath(path, ".corrupt");
  if (!aside) return std::nullopt;
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(path + side, ignored);
  }
  return aside;
}

// A symbolic link where the store (or one of SQLite's side files) should be
// would carry the learner's id and name to whatever file it names: the link
// itself is moved aside (the file it names is left alone), with a log line,
// and a fresh store is started in its place.
void SetAsideLinks(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    if (std::optional<std::string> aside = MoveAsidePath(path, ".link"))
      Log::Warning("preferences: " + path + " is a symbolic link; it is not followed but moved " +
                   "aside to " + *aside + ", and a fresh store is started");
    else
      Log::Error("preferences: " + path + " is a symbolic link and cannot be moved aside");
  }
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    const std::string file = path + side;
    if (std::filesystem::is_symlink(file, ec) && std::filesystem::remove(file, ec))
      Log::Warning("preferences: " + file + " was a symbolic link; it is removed");
  }
}

std::unique_ptr<Preferences> OpenInMemory(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
      sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    // Still a usable object: every call then reports its failure in the log.
  }
  return std::make_unique<SqlitePreferences>(db, path + " (in memory)");
}

std::unique_ptr<Preferences>& Current() {
  static std::unique_ptr<Preferences> prefs;
  return prefs;
}

}  // namespace

std::unique_ptr<Preferences> OpenSqlitePreferences(const std::string& databasePath) {
  SetAsideLinks(databasePath);
  std::error_code ec;
  if (std::filesystem::is_regular_file(databasePath, ec) &&
      std::filesystem::file_size(databasePath, ec) == 0 && !ec)
    Log::Info("preferences: " + databasePath + " is empty; starting a fresh store");
  bool corrupt = false;
  sqlite3* db = OpenDatabase(databasePath, corrupt);
  if (!db && corrupt) {
    if (std::optional<std::string> aside = MoveAsideDatabase(databasePath)) {
      Log::Warning("preferences: " + databasePath + " is not a readable store; moved aside to " +
                   *aside + " and starting a fresh store");
      db = OpenDatabase(databasePath, corrupt);
    } else {
      Log::Error("preferences: " + databasePath +
                 " is not a readable store and cannot be moved aside");
    }
  }
  if (!db) {
    // The game goes on with values that last for this run only.
    Log::Error("preferences: using a store in memory; values will not survive a restart");
    return OpenInMemory(databasePath);
  }
  return std::make_unique<SqlitePreferences>(db, databasePath);
}

Preferences& Prefs() {
  auto& prefs = Current();
  if (!prefs) {
    const std::string& folder = DataFolder::Path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) Log::Error("preferences: cannot create the folder " + folder + ": " + ec.message());
    prefs = OpenSqlitePreferences(folder + "/preferences.sqlite");
  }
  return *prefs;
}

void SetPrefs(std::unique_ptr<Preferences> prefs) {
  Current() = std::move(prefs);
}

}  // namespace cp
