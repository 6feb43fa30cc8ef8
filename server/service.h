// What the three roles do with a request, apart from HTTP: the handlers take
// a decoded request and give a reply; every write goes through StoreOnce so
// that a request id is stored once.
//
// Index:
//   Clock, Context     the database, the settings and the time
//   FormRequest, Reply a decoded form post and its answer
//   StoreOnce          a request's writes, committed once, deduplicated by Idempotency-Key
//   Quarantine         keeps a refused body (without credentials) with its reason
//   Post...            the endpoints of the roles
//   Throttle           growing delays after wrong passwords
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config.h"
#include "db.h"

namespace cp::server {

// Milliseconds since 1970; tests drive it.
using Clock = std::function<int64_t()>;
int64_t SystemClockMs();
std::string TimeText(int64_t ms);  // UTC, ISO 8601 with milliseconds

struct Context {
  Database& db;
  const ServerConfig& config;
  Clock now;
};

struct FormRequest {
  std::string method = "POST";
  std::string path;
  std::string remoteAddr;
  std::vector<std::pair<std::string, std::string>> query;  // of the URL
  std::string cookieHeader;
  // Headers of the learning record store's requests.
  std::string authorization, xapiVersion, host;
  bool secure = false;  // came over TLS
  std::string body;     // raw, as received
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<std::string> idempotencyKey;
  // The first form field / query parameter of that name.
  const std::string* Field(std::string_view name) const;
  const std::string* Query(std::string_view name) const;
  // The value of a cookie, or empty.
  std::string Cookie(std::string_view name) const;
};

struct Reply {
  Reply() = default;
  Reply(int s, std::string b) : status(s), body(std::move(b)) {}
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

// A whole decimal number (an optional minus sign, digits only), or nothing.
std::optional<int64_t> ParseDecimal(const std::string* text);

// Decodes one name or value of a URL-encoded form ('+' is a space). A
// malformed %-escape makes it return false, or, `lenient`, is kept as it is.
bool UnescapeFormPart(std::string_view in, std::string* out, bool lenient = false);

// Decodes an application/x-www-form-urlencoded body ('+' is a space).
// Returns false when a %-escape is malformed.
bool DecodeFormBody(std::string_view body, std::vector<std::pair<std::string, std::string>>* out);

// Runs `store` in a transaction (shared with concurrent requests', see
// Database::Transact) and returns its reply once that is committed. With a
// request id already seen on this path, returns the reply stored then and
// runs nothing. A database failure gives 503 and keeps nothing (the client
// sends again). `store` may run more than once: it only writes through `c`.
Reply StoreOnce(Context& ctx, const FormRequest& req,
                const std::function<Reply(SqlConnection&)>& store);

// Keeps the body in the quarantine table, its credentials replaced by a
// marker (ScrubCredentials), and returns the refusal: `status` with the body
// "refused: " + reason (one line).
Reply Quarantine(SqlConnection& c, Context& ctx, const FormRequest& req, int status,
                 const std::string& reason);

Reply PostContent(Context& ctx, const FormRequest& req);    // /admin/json.php
Reply PostLogin(Context& ctx, const FormRequest& req);      // /api/login
Reply PostGetUserId(Context& ctx, const FormRequest& req);  // /api/get_user_id
Reply PostTraining(Context& ctx,
                   const FormRequest& req);  // /app_dev.php/api/training_quiz_response

// The learner a login names: the login may come as typed, or Base64-encoded
// once or twice (the player's encryption setting); the password is decoded
// the same number of times.
struct Learner {
  int64_t userId = 0;
  std::string email;
  std::string passwordHash;
  int encodings = 0;
};
std::optional<Learner> FindLearner(SqlConnection& c, const std::string& login);

// Failed-login bookkeeping for one scope ("account:EMAIL" or "address:IP").
namespace Throttle {
// Seconds until the scope may try again; 0 when it may now.
int64_t WaitSeconds(SqlConnection& c, const std::string& scope, int64_t nowMs);
// Counts a failure; from the `freeFailures`th on, the scope waits 1 s, 2 s, 4 s ... (at most 15
// min).
void Fail(SqlConnection& c, const std::string& scope, int64_t nowMs, int freeFailures);
void Clear(SqlConnection& c, const std::string& scope);
}  // namespace Throttle

}  // namespace cp::server
