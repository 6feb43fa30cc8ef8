// PostgreSQL connection through libpq: every statement with PQexecParams,
// parameters sent as text apart from the statement.
#include <libpq-fe.h>

#include "db.h"

namespace cp::server {
namespace {

// Owns its PGconn and closes it on destruction. Run and RunScript both hand their result to
// Collect, which frees it.
class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }

  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
    // Sized once up front: `values` points into these strings, so they must not move before the
    // call ends.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    // An integer is sent as decimal text. A monostate matches neither branch and leaves the null
    // pointer, which libpq sends as SQL NULL.
    for (size_t i = 0; i < params.size(); ++i) {
      if (const auto* n = std::get_if<int64_t>(&params[i])) {
        texts[i] = std::to_string(*n);
        values[i] = texts[i].c_str();
      } else if (const auto* s = std::get_if<std::string>(&params[i])) {
        values[i] = s->c_str();
      }
    }
    const std::string text(sql);
    // Without parameter types the server infers them from the statement; the last 0 asks for
    // results as text.
    PGresult* res = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
    return Collect(res);
  }

  SqlResult RunScript(std::string_view sql) override {
    const std::string text(sql);
    // PQexec accepts several statements and returns the result of the last one run; without
    // transaction commands inside, they succeed or fail together.
    return Collect(PQexec(conn_, text.c_str()));
  }

 private:
  SqlResult Collect(PGresult* res) {
    SqlResult result;
    const ExecStatusType status = PQresultStatus(res);
    // A null result, as when libpq runs out of memory, also reads as an error status; its own
    // message is then empty and the connection's message is used.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      result.ok = false;
      result.error = PQresultErrorMessage(res);
      while (!result.error.empty() && result.error.back() == '\n') result.error.pop_back();
      if (result.error.empty()) result.error = PQerrorMessage(conn_);
      PQclear(res);
      // Reconnects so that the next statement has a working connection. The failed one is not
      // repeated, and a transaction that was open is gone.
      if (PQstatus(conn_) == CONNECTION_BAD) PQreset(conn_);
      return result;
    }
    const int rows = PQntuples(res), columns = PQnfields(res);
    result.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
      SqlRow row;
      row.reserve(columns);
      for (int c = 0; c < columns; ++c) {
        // Keeps NULL (nullopt) apart from an empty string; the length is taken from libpq.
        if (PQgetisnull(res, r, c)) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
        }
      }
      result.rows.push_back(std::move(row));
    }
    PQclear(res);
    return result;
  }
  PGconn* conn_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& conninfo, std::string* error) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    // The message names the server, never the password of the connection string.
    *error = std::string("PostgreSQL: ") + PQerrorMessage(conn);
    while (!error->empty() && error->back() == '\n') error->pop_back();
    // A failed attempt still returns an object that has to be freed.
    PQfinish(conn);
    return nullptr;
  }
  // From here the wrapper owns `conn`, so the error return below closes it too.
  auto connection = std::make_unique<PostgresConnection>(conn);
  SqlResult r = connection->Run("SET client_min_messages TO warning", {});
  if (!r) {
    *error = "PostgreSQL: " + r.error;
    return nullptr;
  }
  return connection;
}

}  // namespace cp::server
