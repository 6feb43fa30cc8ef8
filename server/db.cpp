#include "db.h"

#include "platform/log.h"

namespace cp::server {

bool IsPostgresTarget(std::string_view target) {
  return target.starts_with("postgresql://") || target.starts_with("postgres://");
}

std::unique_ptr<Database> Database::Open(const std::string& target, int connections,
                                         std::string* error) {
  std::unique_ptr<Database> db(new Database());
  const bool postgres = IsPostgresTarget(target);
  db->dialect_ = postgres ? Dialect::Postgres : Dialect::Sqlite;
  // SQLite writes one at a time anyway; one connection avoids busy waits
  // inside the process. PostgreSQL gets a connection per worker up to the count.
  const int count = postgres ? std::max(1, connections) : 1;
  for (int i = 0; i < count; ++i) {
    auto c = postgres ? OpenPostgres(target, error) : OpenSqlite(target, error);
    if (!c) return nullptr;
    db->free_.push_back(c.get());
    db->all_.push_back(std::move(c));
  }
  return db;
}

Database::~Database() = default;

Database::PoolUse Database::Use() {
  std::lock_guard lock(mutex_);
  return {all_.size(), all_.size() - free_.size(), queued_.size()};
}

namespace {
// Enough for the posts of a busy moment to share one sync; few enough that a
// transaction stays short.
constexpr size_t kMaxBatch = 64;

bool Logged(const SqlResult& r) {
  if (!r) Log::Error("database: " + r.error);
  return r.ok;
}
}  // namespace

bool Database::Transact(const TransactionWork& work) {
  Pending mine{&work, false, false, nullptr};
  std::unique_lock lock(mutex_);
  queued_.push_back(&mine);
  while (!mine.done) {
    if (queued_.empty() || leaders_ >= all_.size()) {
      batchDone_.wait(lock);
      continue;
    }
    // This caller runs the next batch (its own work, or others' when another
    // caller took it first).
    ++leaders_;
    lock.unlock();
    std::vector<Pending*> batch;
    {
      Lease lease(*this);
      {
        std::lock_guard take(mutex_);
        while (!queued_.empty() && batch.size() < kMaxBatch) {
          batch.push_back(queued_.front());
          queued_.pop_front();
        }
      }
      if (!batch.empty()) RunBatch(*lease.connection, batch);
    }
    lock.lock();
    for (Pending* p : batch) p->done = true;
    --leaders_;
    batchDone_.notify_all();
  }
  if (mine.thrown) std::rethrow_exception(mine.thrown);
  return mine.committed;
}

void Database::RunBatch(SqlConnection& c, const std::vector<Pending*>& batch) {
  if (batch.size() > 1) {
    bool ok = Logged(c.Begin());
    for (size_t i = 0; ok && i < batch.size(); ++i) {
      try {
        ok = (*batch[i]->work)(c);
      } catch (...) {
        ok = false;  // thrown again from its own run below
      }
    }
    if (ok && Logged(c.Commit())) {
      for (Pending* p : batch) p->committed = true;
      return;
    }
    c.Rollback();
  }
  for (Pending* p : batch) RunAlone(c, *p);
}

void Database::RunAlone(SqlConnection& c, Pending& p) {
  p.committed = false;
  p.thrown = nullptr;
  bool ok = Logged(c.Begin());
  if (ok) {
    try {
      ok = (*p.work)(c);
    } catch (...) {
      p.thrown = std::current_exception();
      ok = false;
    }
  }
  p.committed = ok && Logged(c.Commit());
  if (!p.committed) c.Rollback();
}

Database::Lease::Lease(Database& d) : db(d) {
  std::unique_lock lock(db.mutex_);
  db.available_.wait(lock, [&] { return !db.free_.empty(); });
  connection = db.free_.back();
  db.free_.pop_back();
}

Database::Lease::~Lease() {
  {
    std::lock_guard lock(db.mutex_);
    db.free_.push_back(connection);
  }
  db.available_.notify_one();
}

}  // namespace cp::server
