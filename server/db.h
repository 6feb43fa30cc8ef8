// Storage connections: SQLite (one file, WAL) or PostgreSQL (libpq).
//
// Index:
//   SqlValue, SqlResult   bound parameters and result rows (text or null)
//   SqlConnection         one connection; every statement takes bound parameters
//   Database              a small pool of connections, opened from a target
//   Database::Transact    group commit: concurrent writers share one transaction
//
// SQL is written once for both engines: parameters are $1, $2 ... and the
// schema's few differences are tokens that the migration step replaces.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cp::server {

using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlResult {
  bool ok = true;
  std::string error;
  std::vector<SqlRow> rows;
  explicit operator bool() const { return ok; }
};

enum class Dialect { Sqlite, Postgres };

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // Runs one statement with its parameters bound ($1 is params[0]).
  virtual SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
  // Runs a script of several statements without parameters (migrations).
  virtual SqlResult RunScript(std::string_view sql) = 0;
  virtual Dialect dialect() const = 0;
  // Opens a write transaction.
  SqlResult Begin() { return Run(dialect() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN"); }
  SqlResult Commit() { return Run("COMMIT"); }
  void Rollback() { Run("ROLLBACK"); }
};

class Database {
 public:
  // `target` is a SQLite file path, or a "postgresql://..." / "postgres://..."
  // connection string. Returns null and sets `error` when it cannot connect.
  static std::unique_ptr<Database> Open(const std::string& target, int connections,
                                        std::string* error);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  Dialect dialect() const { return dialect_; }
  // How many connections the pool holds, how many are lent out now, and how
  // many transactions wait for their turn in Transact.
  struct PoolUse {
    size_t size = 0, inUse = 0, queued = 0;
  };
  PoolUse Use();
  // Runs `work` on a free connection (waits for one).
  template <class F>
  auto With(F&& work) {
    Lease lease(*this);
    return work(*lease.connection);
  }

  // A unit of a write transaction: runs its statements on the connection,
  // inside a transaction opened for it; false when one failed (the whole
  // transaction is then rolled back).
  using TransactionWork = std::function<bool(SqlConnection&)>;
  // Runs `work` in a write transaction and returns once that transaction is
  // committed durably (true), or rolled back (false: nothing of it is kept).
  //
  // The work of concurrent callers is committed together (group commit): a
  // caller that gets a connection takes every work waiting (up to a limit)
  // and runs them one after the other in one transaction, so that one commit
  // and its sync serve them all. When one of them fails, the transaction is
  // rolled back and each runs again in a transaction of its own, so that one
  // failure fails no other. A work may therefore run more than once, each
  // time on a fresh transaction: it keeps its results in what its last run
  // set. An exception thrown by the work comes out of its own caller's Transact.
  bool Transact(const TransactionWork& work);

 private:
  Database() = default;
  struct Pending {
    const TransactionWork* work;
    bool done = false, committed = false;
    std::exception_ptr thrown;
  };
  void RunBatch(SqlConnection& c, const std::vector<Pending*>& batch);
  static void RunAlone(SqlConnection& c, Pending& p);
  struct Lease {
    explicit Lease(Database& db);
    ~Lease();
    Database& db;
    SqlConnection* connection;
  };
  Dialect dialect_ = Dialect::Sqlite;
  std::vector<std::unique_ptr<SqlConnection>> all_;
  std::vector<SqlConnection*> free_;
  std::mutex mutex_;
  std::condition_variable available_;
  // Transact's queue and the callers running batches (at most one per connection).
  std::deque<Pending*> queued_;
  size_t leaders_ = 0;
  std::condition_variable batchDone_;
};

// Connection openers of each engine (null + error on failure).
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, std::string* error);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& conninfo, std::string* error);

// Whether a database target names a PostgreSQL server.
bool IsPostgresTarget(std::string_view target);

}  // namespace cp::server
