/*
 * Carries out the command-line administration of the server's database: the command words choose a
 * handler, the options name the record, and secrets come from standard input. The handlers here
 * check their input before they touch the database, and store passwords and content secrets only
 * as hashes. Each leaves one message for the caller and returns 0 on success or 1 on failure.
 * Adding a name, email or id that exists updates its row, so a command can be repeated to change a
 * password or a set of secrets.
 */
#include "admin.h"

#include <algorithm>
#include <charconv>

#include "course_questions.h"
#include "crypto.h"
#include "lrs.h"
#include "service.h"

namespace cp::server {
namespace {

// The first match wins when an option is repeated. A missing option and one given as empty both
// come back as an empty string, which the handlers here refuse where the option is required.
std::string Option(const Options& options, const char* name) {
  for (const auto& [k, v] : options)
    if (k == name) return v;
  return {};
}

// One line of standard input, without its line end.
bool ReadSecret(std::istream& in, std::string* out) {
  if (!std::getline(in, *out)) return false;
  // getline removes only the line feed, so "abc" typed with a CRLF ending would otherwise be
  // hashed with a trailing carriage return and never match at login.
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return !out->empty();
}

int Fail(std::string* message, std::string text) {
  *message = std::move(text);
  return 1;
}

int AddApp(Database& db, const Options& o, std::istream& in, std::string* message) {
  const std::string name = Option(o, "name"), idText = Option(o, "id");
  int64_t id = 0;
  auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
  // The number must fill the whole text: "12a" stops at the "a" and is refused, and an empty text
  // gives an error code.
  if (name.empty() || ec != std::errc() || end != idText.data() + idText.size())
    return Fail(message, "apps add: expected --name APP_NAME --id NUMBER");
  // One secret a line; an empty line is the empty secret (which checks nothing).
  std::vector<std::string> secrets;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    secrets.push_back(line);
  }
  if (secrets.empty())
    return Fail(message, "apps add: expected the content secrets on standard input, one a line");
  SqlResult r = db.With([&](SqlConnection& c) {
    // step holds the first failure: each later statement runs only while it is good, so its error
    // survives to the message.
    SqlResult step = c.Begin();
    if (step)
      step = c.Run(
          "INSERT INTO applications (app_id, name, created_at) VALUES ($1, $2, $3) "
          "ON CONFLICT (app_id) DO UPDATE SET name = $2",
          {id, name, TimeText(SystemClockMs())});
    // The secrets given replace the stored ones. The delete shares the inserts' transaction, so a
    // failure between them brings the old secrets back.
    if (step) step = c.Run("DELETE FROM content_secrets WHERE app_id = $1", {id});
    // A hash belongs to one application: a secret repeated in the input updates its own row, and
    // one held by another application moves to this one.
    for (const std::string& secret : secrets) {
      if (step)
        step = c.Run(
            "INSERT INTO content_secrets (secret_hash, app_id) VALUES ($1, $2) "
            "ON CONFLICT (secret_hash) DO UPDATE SET app_id = $2",
            {Digest(secret), id});
    }
    if (step) step = c.Commit();
    // Also reached when the commit itself fails. The rollback's own result is not kept, so step
    // still tells what went wrong.
    if (!step) c.Rollback();
    return step;
  });
  if (!r) return Fail(message, "apps add: " + r.error);
  const bool empty = std::find(secrets.begin(), secrets.end(), std::string()) != secrets.end();
  *message = "application " + name + " (" + std::to_string(id) + ") saved with " +
             std::to_string(secrets.size()) + " content secret(s)" +
             (empty ? "; warning: the empty secret checks nothing" : "");
  return 0;
}

int AddUser(Database& db, const Options& o, std::istream& in, std::string* message) {
  const std::string email = Option(o, "email"), app = Option(o, "app");
  if (email.empty()) return Fail(message, "users add: expected --email EMAIL [--app APP_NAME]");
  std::string password;
  if (!ReadSecret(in, &password))
    return Fail(message, "users add: expected the password on standard input");
  // Hashed before the transaction opens, since password hashing is slow on purpose and should not
  // prolong it.
  const std::string hash = HashPassword(password);
  if (hash.empty()) return Fail(message, "users add: cannot hash the password (out of memory)");
  return db.With([&](SqlConnection& c) {
    SqlResult r = c.Begin();
    int64_t appId = 0;
    // The application is looked up before the learner is written, so a mistyped name stores
    // nothing.
    if (r && !app.empty()) {
      r = c.Run("SELECT app_id FROM applications WHERE name = $1", {app});
      if (r && r.rows.empty()) {
        c.Rollback();
        return Fail(message, "users add: unknown application '" + app + "' (add it with apps add)");
      }
      if (r) appId = std::stoll(*r.rows[0][0]);
    }
    // An existing email keeps its user id and gets the new password. RETURNING yields the id in
    // both cases, because the conflict updates the row instead of skipping it.
    if (r)
      r = c.Run(
          "INSERT INTO learners (email, password_hash, created_at) VALUES ($1, $2, $3) "
          "ON CONFLICT (email) DO UPDATE SET password_hash = $2 RETURNING user_id",
          {email, hash, TimeText(SystemClockMs())});
    int64_t userId = 0;
    if (r && !r.rows.empty()) userId = std::stoll(*r.rows[0][0]);
    // Enrolling again changes nothing, and enrolments in other applications stay.
    if (r && appId)
      r = c.Run("INSERT INTO enrolments (user_id, app_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                {userId, appId});
    if (r) r = c.Commit();
    if (!r) {
      c.Rollback();
      return Fail(message, "users add: " + r.error);
    }
    *message = "learner " + email + " saved with user id " + std::to_string(userId);
    return 0;
  });
}

int AddAdmin(Database& db, const Options& o, std::istream& in, std::string* message) {
  const std::string name = Option(o, "name");
  if (name.empty()) return Fail(message, "admins add: expected --name NAME");
  std::string password;
  if (!ReadSecret(in, &password))
    return Fail(message, "admins add: expected the password on standard input");
  const std::string hash = HashPassword(password);
  if (hash.empty()) return Fail(message, "admins add: cannot hash the password (out of memory)");
  // One statement stands or falls as a whole, so no explicit transaction is opened here.
  SqlResult r = db.With([&](SqlConnection& c) {
    return c.Run(
        "INSERT INTO admins (name, password_hash, created_at) VALUES ($1, $2, $3) "
        "ON CONFLICT (name) DO UPDATE SET password_hash = $2",
        {name, hash, TimeText(SystemClockMs())});
  });
  if (!r) return Fail(message, "admins add: " + r.error);
  *message = "admin " + name + " saved";
  return 0;
}

}  // namespace

int RunAdminCommand(Database& db, const std::vector<std::string>& words, const Options& options,
                    std::istream& in, std::string* message) {
  // Tested first and with "at least two" words, because this command hands its further words to
  // AddCourse; the others take exactly two.
  if (words.size() >= 2 && words[0] == "courses" && words[1] == "add")
    return AddCourse(db, words, options, message);
  if (words.size() == 2 && words[1] == "add") {
    if (words[0] == "apps") return AddApp(db, options, in, message);
    if (words[0] == "users") return AddUser(db, options, in, message);
    if (words[0] == "admins") return AddAdmin(db, options, in, message);
    if (words[0] == "lrs-keys")
      return AddLrsKey(db, Option(options, "app"), Option(options, "key"), in, message);
  }
  std::string said;
  for (const auto& w : words) said += (said.empty() ? "" : " ") + w;
  return Fail(message, "unknown command '" + said +
                           "' (commands: apps add, users add, admins add, lrs-keys add, "
                           "courses add)");
}

}  // namespace cp::server
