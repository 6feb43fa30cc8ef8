// The database schema as numbered migrations, one list for SQLite and PostgreSQL.
#pragma once

#include <string>

#include "db.h"

namespace cp::server {

// Applies every migration newer than the database's version, each in its own
// transaction. Returns false with `error` set when one fails (nothing of that
// migration is kept).
[[nodiscard]] bool Migrate(Database& db, std::string* error);

// The newest migration's number.
int SchemaVersion();

}  // namespace cp::server
