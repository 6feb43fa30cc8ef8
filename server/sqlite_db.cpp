// SQLite connection: WAL journal, foreign keys on, parameters bound by name ($1 ...).
// Statements are compiled once and kept (a bounded cache by text): a post's
// few statements then cost no parsing.
#include <sqlite3.h>

#include <unordered_map>

#include "db.h"

namespace cp::server {
namespace {

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    Forget();
    sqlite3_close_v2(db_);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }

  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
    SqlResult result;
    sqlite3_stmt* stmt = Compiled(sql);
    if (!stmt) return Fail(result);
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;  // parameter not used by this statement
      const SqlValue& v = params[i];
      int rc;
      if (const auto* n = std::get_if<int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt, index, *n);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()),
                               SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_null(stmt, index);
      }
      if (rc != SQLITE_OK) return Finish(stmt, result, true);
    }
    const int columns = sqlite3_column_count(stmt);
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return Finish(stmt, result, true);
      SqlRow row;
      row.reserve(columns);
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          row.emplace_back();
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row.emplace_back(std::string(text, sqlite3_column_bytes(stmt, c)));
        }
      }
      result.rows.push_back(std::move(row));
    }
    Finish(stmt, result, false);
    return result;
  }

  SqlResult RunScript(std::string_view sql) override {
    SqlResult result;
    char* message = nullptr;
    // Scripts (migrations, upkeep) run with no statement kept open beside them.
    Forget();
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      result.ok = false;
      result.error = message ? message : "unknown error";
      sqlite3_free(message);
    }
    return result;
  }

 private:
  // Enough for every fixed statement of the server; the results page's
  // filtered queries come in many texts, so the cache starts afresh when full.
  static constexpr size_t kKept = 128;

  // The statement compiled from `sql`, kept for the next run; null on error.
  sqlite3_stmt* Compiled(std::string_view sql) {
    const std::string text(sql);
    if (auto it = kept_.find(text); it != kept_.end()) return it->second;
    if (kept_.size() >= kKept) Forget();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    kept_.emplace(text, stmt);
    return stmt;
  }
  // Readies a kept statement for its next run (a failure's message is taken first).
  SqlResult& Finish(sqlite3_stmt* stmt, SqlResult& result, bool failed) {
    if (failed) Fail(result);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
  }
  void Forget() {
    for (auto& [text, stmt] : kept_) sqlite3_finalize(stmt);
    kept_.clear();
  }
  SqlResult& Fail(SqlResult& result) {
    result.ok = false;
    result.error = sqlite3_errmsg(db_);
    return result;
  }
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    *error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close_v2(db);
    return nullptr;
  }
  auto connection = std::make_unique<SqliteConnection>(db);
  // Another process (the admin command) may write while the server runs.
  sqlite3_busy_timeout(db, 5000);
  for (const char* pragma :
       {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON",
        // What is deleted or overwritten (an old session, a scrubbed body) is
        // zeroed in the file rather than left in free space.
        "PRAGMA secure_delete=ON"}) {
    SqlResult r = connection->Run(pragma, {});
    if (!r) {
      *error = path + ": " + r.error;
      return nullptr;
    }
  }
  return connection;
}

}  // namespace cp::server
