// Numbered migrations. A migration is never edited once released: a change
// to the schema is a new entry at the end. The tokens {{id}} (an integer
// primary key filled by the database) and {{bigint}} are the only words that
// differ between the two engines.
#include "schema.h"

#include <ctime>
#include <vector>

#include "scrub.h"

namespace cp::server {
namespace {

// A step of a migration that SQL alone cannot do; it runs in the migration's
// transaction, after its SQL. `*compact` asks for the freed space to be
// rewritten once the migration is committed (the old values are gone from
// the file, not only from the rows).
using MigrationCode = SqlResult (*)(SqlConnection& c, bool* compact);

struct Migration {
  int version;
  const char* sql;
  MigrationCode code = nullptr;
};

// Quarantined bodies kept before their credentials were removed on the way in.
SqlResult ScrubQuarantine(SqlConnection& c, bool* compact) {
  SqlResult rows = c.Run("SELECT id, body FROM quarantine ORDER BY id");
  if (!rows) return rows;
  for (const SqlRow& row : rows.rows) {
    const std::string body = row[1].value_or("");
    const std::string scrubbed = ScrubCredentials(body);
    if (scrubbed == body) continue;
    SqlResult r = c.Run("UPDATE quarantine SET body = $1 WHERE id = $2",
                        {scrubbed, std::stoll(row[0].value_or("0"))});
    if (!r) return r;
    *compact = true;
  }
  return {};
}

// Rewrites the storage so that the values replaced above leave no copy in
// freed pages, old row versions or the write-ahead log.
void Compact(SqlConnection& c) {
  if (c.dialect() == Dialect::Sqlite) {
    c.RunScript("VACUUM");
    c.RunScript("PRAGMA wal_checkpoint(TRUNCATE)");
  } else {
    c.RunScript("VACUUM FULL quarantine");
  }
}

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> list = {
      {1, R"sql(
CREATE TABLE applications (
  app_id {{bigint}} PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  content_secret_hash TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE learners (
  user_id {{id}},
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE enrolments (
  user_id {{bigint}} NOT NULL REFERENCES learners(user_id),
  app_id {{bigint}} NOT NULL REFERENCES applications(app_id),
  PRIMARY KEY (user_id, app_id)
);
CREATE TABLE idempotency (
  path TEXT NOT NULL,
  idem_key TEXT NOT NULL,
  status INTEGER,
  reply TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (path, idem_key)
);
CREATE TABLE user_data (
  id {{id}},
  received_at TEXT NOT NULL,
  app_id {{bigint}} REFERENCES applications(app_id),
  app_name TEXT,
  user_id {{bigint}} NOT NULL,
  score {{bigint}} NOT NULL,
  idem_key TEXT,
  json TEXT NOT NULL
);
CREATE INDEX user_data_by_learner ON user_data (app_id, user_id, id);
CREATE TABLE user_data_chapters (
  user_data_id {{bigint}} NOT NULL REFERENCES user_data(id),
  position INTEGER NOT NULL,
  chapter_id {{bigint}} NOT NULL,
  chapter_name TEXT,
  PRIMARY KEY (user_data_id, position)
);
CREATE TABLE user_data_answers (
  user_data_id {{bigint}} NOT NULL REFERENCES user_data(id),
  chapter_position INTEGER NOT NULL,
  position INTEGER NOT NULL,
  question_id {{bigint}} NOT NULL,
  question TEXT,
  answer TEXT,
  PRIMARY KEY (user_data_id, chapter_position, position)
);
CREATE TABLE quiz_answers (
  id {{id}},
  received_at TEXT NOT NULL,
  app_id {{bigint}} REFERENCES applications(app_id),
  group_name TEXT,
  question_id {{bigint}} NOT NULL,
  question_text TEXT,
  selected_answer TEXT,
  selected_answer_id {{bigint}} NOT NULL,
  idem_key TEXT
);
CREATE TABLE text_answers (
  id {{id}},
  received_at TEXT NOT NULL,
  app_id {{bigint}} REFERENCES applications(app_id),
  kind TEXT NOT NULL,
  question_id {{bigint}} NOT NULL,
  group_name TEXT,
  selected_answer TEXT,
  idem_key TEXT
);
CREATE TABLE survey_answers (
  id {{id}},
  received_at TEXT NOT NULL,
  app_id {{bigint}} REFERENCES applications(app_id),
  user_id {{bigint}} NOT NULL REFERENCES learners(user_id),
  quiz_id {{bigint}} NOT NULL,
  score {{bigint}} NOT NULL,
  response TEXT NOT NULL,
  idem_key TEXT
);
CREATE TABLE quarantine (
  id {{id}},
  received_at TEXT NOT NULL,
  path TEXT NOT NULL,
  remote_addr TEXT,
  status INTEGER NOT NULL,
  reason TEXT NOT NULL,
  body TEXT NOT NULL,
  idem_key TEXT
);
CREATE TABLE login_throttle (
  scope TEXT PRIMARY KEY,
  failures {{bigint}} NOT NULL,
  locked_until {{bigint}} NOT NULL
);
CREATE TABLE admins (
  admin_id {{id}},
  name TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  admin_id {{bigint}} NOT NULL REFERENCES admins(admin_id),
  csrf_token TEXT NOT NULL,
  expires_at {{bigint}} NOT NULL
);
)sql"},
      // The right answer of each question, marked by a teacher on the results page.
      {2, R"sql(
CREATE TABLE answer_key (
  app_id {{bigint}} NOT NULL REFERENCES applications(app_id),
  question TEXT NOT NULL,
  answer TEXT NOT NULL,
  PRIMARY KEY (app_id, question)
);
)sql"},
      // An application may have several content secrets (one per kind of panel).
      {3, R"sql(
CREATE TABLE content_secrets (
  secret_hash TEXT PRIMARY KEY,
  app_id {{bigint}} NOT NULL REFERENCES applications(app_id)
);
INSERT INTO content_secrets (secret_hash, app_id)
  SELECT content_secret_hash, app_id FROM applications WHERE content_secret_hash IS NOT NULL;
UPDATE applications SET content_secret_hash = NULL;
)sql"},
      // Refused bodies keep no password or content secret.
      {25, "", &ScrubQuarantine},
      // The learning record store: application keys and statements kept whole.
      {27, R"sql(
CREATE TABLE lrs_keys (
  key_id TEXT PRIMARY KEY,
  app_name TEXT NOT NULL,
  secret_hash TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE xapi_statements (
  seq {{id}},
  statement_id TEXT NOT NULL UNIQUE,
  statement TEXT NOT NULL,
  received TEXT NOT NULL,
  actor_key TEXT NOT NULL,
  verb_id TEXT NOT NULL,
  activity_id TEXT,
  registration TEXT,
  success {{bigint}},
  voided {{bigint}} NOT NULL DEFAULT 0,
  voids TEXT,
  stored_ms {{bigint}} NOT NULL,
  key_id TEXT NOT NULL
);
CREATE INDEX xapi_statements_verb ON xapi_statements (verb_id, seq);
CREATE INDEX xapi_statements_actor ON xapi_statements (actor_key, seq);
CREATE INDEX xapi_statements_activity ON xapi_statements (activity_id, seq);
CREATE INDEX xapi_statements_registration ON xapi_statements (registration, seq);
)sql"},
      // The course behind an application (courseserver courses add), and the
      // indexes the results page's tables, filters and sorts read by.
      {29, R"sql(
CREATE TABLE course_questions (
  app_id {{bigint}} NOT NULL REFERENCES applications(app_id),
  position INTEGER NOT NULL,
  language TEXT NOT NULL,
  kind TEXT NOT NULL,
  question_id {{bigint}} NOT NULL,
  chapter_index INTEGER NOT NULL,
  chapter_name TEXT NOT NULL,
  subchapter_index INTEGER NOT NULL,
  subchapter_name TEXT NOT NULL,
  question TEXT NOT NULL,
  right_answers TEXT NOT NULL,
  PRIMARY KEY (app_id, position)
);
CREATE INDEX course_questions_by_id ON course_questions (app_id, kind, question_id);
CREATE INDEX course_questions_by_text ON course_questions (app_id, question);
CREATE INDEX course_questions_by_chapter ON course_questions (app_id, chapter_name);
CREATE INDEX user_data_by_time ON user_data (app_id, received_at);
CREATE INDEX quiz_answers_by_app ON quiz_answers (app_id, question_text, selected_answer);
CREATE INDEX text_answers_by_app ON text_answers (app_id, kind, question_id);
CREATE INDEX text_answers_by_group ON text_answers (app_id, group_name, received_at);
CREATE INDEX survey_answers_by_learner ON survey_answers (app_id, user_id);
)sql"},
  };
  return list;
}

std::string Expand(std::string sql, Dialect dialect) {
  const auto replace = [&](const std::string& token, const char* with) {
    for (size_t at; (at = sql.find(token)) != std::string::npos;)
      sql.replace(at, token.size(), with);
  };
  replace("{{id}}", dialect == Dialect::Sqlite
                        ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                        : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
  replace("{{bigint}}", dialect == Dialect::Sqlite ? "INTEGER" : "BIGINT");
  return sql;
}

std::string NowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

int SchemaVersion() {
  return Migrations().back().version;
}

bool Migrate(Database& db, std::string* error) {
  return db.With([&](SqlConnection& c) {
    SqlResult r = c.Run(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
        "applied_at TEXT NOT NULL)");
    if (!r) {
      *error = "schema: " + r.error;
      return false;
    }
    // Two servers starting at once on one PostgreSQL database take turns.
    if (c.dialect() == Dialect::Postgres) c.Run("SELECT pg_advisory_lock(7215001)");
    bool ok = true;
    bool compact = false;
    for (const Migration& m : Migrations()) {
      if (!(r = c.Begin())) {
        *error = "schema: " + r.error;
        ok = false;
        break;
      }
      r = c.Run("SELECT 1 FROM schema_migrations WHERE version = $1", {int64_t{m.version}});
      if (r && !r.rows.empty()) {
        c.Rollback();
        continue;
      }
      if (r && *m.sql) r = c.RunScript(Expand(m.sql, c.dialect()));
      if (r && m.code) r = m.code(c, &compact);
      if (r)
        r = c.Run("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
                  {int64_t{m.version}, NowText()});
      if (r) r = c.Commit();
      if (!r) {
        c.Rollback();
        *error = "schema migration " + std::to_string(m.version) + ": " + r.error;
        ok = false;
        break;
      }
    }
    if (ok && compact) Compact(c);
    if (c.dialect() == Dialect::Postgres) c.Run("SELECT pg_advisory_unlock(7215001)");
    return ok;
  });
}

}  // namespace cp::server
