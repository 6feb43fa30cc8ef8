// Shared set-up of the server's fuzz targets: one courseserver over an
// in-memory SQLite database with a registered application, an enrolled
// learner, a results-page session and a learning-record-store key
// ("fuzzkey", secret "fuzz-lrs-secret"), answering without a socket.
//
// The learner's password hash is made with the smallest Argon2 cost, so that
// an input that finds the login costs microseconds, not a tenth of a second.
#pragma once

#include <sodium.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "config.h"
#include "course_server.h"
#include "crypto.h"
#include "db.h"
#include "lrs.h"
#include "platform/log.h"
#include "schema.h"
#include "service.h"

namespace cp::fuzz {

inline constexpr const char* kServerApp = "course_play_demo";
inline constexpr const char* kServerSecret = "panel-secret";
inline constexpr const char* kServerLogin = "amina@example.org";
inline constexpr const char* kServerPassword = "mot de passe";
inline constexpr const char* kSessionToken = "fuzz-session-token";
inline constexpr const char* kSessionCsrf = "fuzz-csrf-token";

struct FuzzServer {
  server::ServerConfig config;
  std::unique_ptr<server::Database> db;
  std::unique_ptr<server::CourseServer> server;
  std::unique_ptr<server::Context> ctx;
  int inputs = 0;

  FuzzServer() {
    Log::SetStderr(std::getenv("CP_FUZZ_LOG") != nullptr);
    if (!server::InitCrypto()) std::abort();
    config.accessLog = "";
    std::string error;
    db = server::Database::Open(":memory:", 1, &error);
    if (!db || !server::Migrate(*db, &error)) std::abort();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, kServerPassword, std::char_traits<char>::length(kServerPassword),
                          crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0)
      std::abort();
    const std::string when = "2026-01-01T00:00:00Z";
    db->With([&](server::SqlConnection& c) {
      c.Run("INSERT INTO applications (app_id, name, created_at) VALUES (1, $1, $2)",
            {std::string(kServerApp), when});
      c.Run("INSERT INTO content_secrets (secret_hash, app_id) VALUES ($1, 1)",
            {server::Digest(kServerSecret)});
      c.Run(
          "INSERT INTO learners (user_id, email, password_hash, created_at) VALUES (1, $1, $2, "
          "$3)",
          {std::string(kServerLogin), std::string(hash), when});
      c.Run("INSERT INTO enrolments (user_id, app_id) VALUES (1, 1)");
      c.Run(
          "INSERT INTO admins (admin_id, name, password_hash, created_at) VALUES (1, 'prof', $1, "
          "$2)",
          {std::string(hash), when});
      c.Run(
          "INSERT INTO sessions (token_hash, admin_id, csrf_token, expires_at) VALUES ($1, 1, "
          "$2, $3)",
          {server::Digest(kSessionToken), std::string(kSessionCsrf), int64_t{1} << 60});
      // Answers for the results page's tables, some of them formula-like.
      for (const char* answer : {"=1+1", "-2", "@A1", "\tx", "Rabat", "4"}) {
        c.Run(
            "INSERT INTO text_answers (received_at, app_id, kind, question_id, group_name, "
            "selected_answer) VALUES ($1, 1, 'free_text', 1, '+G', $2)",
            {when, std::string(answer)});
        c.Run(
            "INSERT INTO quiz_answers (received_at, app_id, group_name, question_id, "
            "question_text, selected_answer, selected_answer_id) VALUES ($1, 1, '=G', 2, "
            "'=Q', $2, 0)",
            {when, std::string(answer)});
      }
      return true;
    });
    std::istringstream lrsSecret("fuzz-lrs-secret\n");
    std::string message;
    if (server::AddLrsKey(*db, kServerApp, "fuzzkey", lrsSecret, &message) != 0) std::abort();
    const auto clock = [] { return int64_t{1'800'000'000'000}; };
    server = std::make_unique<server::CourseServer>(config, *db, clock);
    ctx = std::make_unique<server::Context>(server::Context{*db, config, clock});
  }

  // Call once per input: now and then the stored answers and the login
  // delays are cleared, so that the database stays small and a login is
  // not held back for the rest of the run.
  void NextInput() {
    if (++inputs % 2000 != 0) return;
    db->With([](server::SqlConnection& c) {
      for (const char* table :
           {"user_data_answers", "user_data_chapters", "user_data", "survey_answers", "quarantine",
            "idempotency", "login_throttle", "answer_key"})
        c.Run(std::string("DELETE FROM ") + table);
      c.Run("DELETE FROM quiz_answers WHERE received_at <> '2026-01-01T00:00:00Z'");
      c.Run("DELETE FROM text_answers WHERE received_at <> '2026-01-01T00:00:00Z'");
      return true;
    });
  }
};

inline FuzzServer& Server() {
  static FuzzServer* instance = new FuzzServer();  // lives until the process ends
  instance->NextInput();
  return *instance;
}

}  // namespace cp::fuzz
