#include "db.h"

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
  return {all_.size(), all_.size() - free_.size()};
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
