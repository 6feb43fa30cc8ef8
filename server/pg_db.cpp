// PostgreSQL connection through libpq: parameters sent as text apart from the
// statement. A statement with parameters is prepared once per connection
// (named, a bounded cache by text) and then only executed: a post's few
// statements cost no parsing or planning on the server.
#include <libpq-fe.h>

#include <cstring>
#include <unordered_map>

#include "db.h"

namespace cp::server {
namespace {

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }

  SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params) override {
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      if (const auto* n = std::get_if<int64_t>(&params[i])) {
        texts[i] = std::to_string(*n);
        values[i] = texts[i].c_str();
      } else if (const auto* s = std::get_if<std::string>(&params[i])) {
        values[i] = s->c_str();
      }
    }
    const std::string text(sql);
    const int count = static_cast<int>(params.size());
    if (params.empty())
      return Collect(PQexecParams(conn_, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    PGresult* refused = nullptr;
    const std::string* name = Prepared(text, count, &refused);
    if (!name) return Collect(refused);
    PGresult* res = PQexecPrepared(conn_, name->c_str(), count, values.data(), nullptr, nullptr, 0);
    if (PlanOutdated(res)) {
      // The tables changed shape since it was prepared: the next run prepares
      // it anew (the old one ends with the session), and this one does at once
      // unless it was part of a transaction, which the refusal has ended.
      prepared_.erase(text);
      if (PQtransactionStatus(conn_) == PQTRANS_IDLE) {
        PQclear(res);
        name = Prepared(text, count, &refused);
        if (!name) return Collect(refused);
        res = PQexecPrepared(conn_, name->c_str(), count, values.data(), nullptr, nullptr, 0);
      }
    }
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
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      result.ok = false;
      result.error = PQresultErrorMessage(res);
      while (!result.error.empty() && result.error.back() == '\n') result.error.pop_back();
      if (result.error.empty()) result.error = PQerrorMessage(conn_);
      PQclear(res);
      if (PQstatus(conn_) == CONNECTION_BAD) {
        PQreset(conn_);
        prepared_.clear();  // a new session has none
      }
      return result;
    }
    const int rows = PQntuples(res), columns = PQnfields(res);
    result.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
      SqlRow row;
      row.reserve(columns);
      for (int c = 0; c < columns; ++c) {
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
  // Enough for every fixed statement of the server; the results page's
  // filtered queries come in many texts, so the cache starts afresh when full.
  static constexpr size_t kKept = 128;

  // The name of the statement prepared from `text`; null with the server's
  // refusal in `*refused` when it does not prepare. Names are never reused.
  const std::string* Prepared(const std::string& text, int count, PGresult** refused) {
    if (auto it = prepared_.find(text); it != prepared_.end()) return &it->second;
    if (prepared_.size() >= kKept) {
      PQclear(PQexec(conn_, "DEALLOCATE ALL"));
      prepared_.clear();
    }
    const std::string name = "cp" + std::to_string(++named_);
    PGresult* res = PQprepare(conn_, name.c_str(), text.c_str(), count, nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK) {
      *refused = res;
      return nullptr;
    }
    PQclear(res);
    return &prepared_.emplace(text, name).first->second;
  }
  // Whether the server refused a prepared statement because the tables it
  // reads changed shape since it was prepared.
  static bool PlanOutdated(PGresult* res) {
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    return state && std::strcmp(state, "0A000") == 0;
  }

  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;
  uint64_t named_ = 0;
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
