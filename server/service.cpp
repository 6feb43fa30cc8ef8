// Shared steps of the roles: form decoding, the once-only transaction, the
// quarantine, learner lookup and the login throttle.
#include "service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "crypto.h"
#include "platform/log.h"
#include "platform/math.h"
#include "scrub.h"

namespace cp::server {

// Turns a raw form post into fields that handlers look up by name, and runs the writes for it
// inside one transaction that a request id can claim once, so that a repeat gets the stored reply.
// Quarantine, FindLearner and the Throttle functions work on the connection they are given, so
// what they write is kept or dropped with the transaction around them. A reply of 503 is the
// signal between these steps: Quarantine returns it when its insert fails, and StoreOnce rolls
// back on it.
int64_t SystemClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TimeText(int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  // Appends the milliseconds right behind the text strftime wrote, padded to three digits: 1500
  // gives "1970-01-01T00:00:01.500Z".
  std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms % 1000));
  return buf;
}

const std::string* FormRequest::Field(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (k == name) return &v;
  return nullptr;
}

// Takes the pointer that Field or Query returns, so a missing field and a malformed one both end
// as nothing. Empty text, a leading space or plus sign and a number beyond 64 bits fail in
// from_chars; the check on `end` refuses trailing text such as "12a".
std::optional<int64_t> ParseDecimal(const std::string* text) {
  if (!text) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return v;
}

const std::string* FormRequest::Query(std::string_view name) const {
  for (const auto& [k, v] : query)
    if (k == name) return &v;
  return nullptr;
}

// Walks the header one "name=value" part at a time. For "a=1; b=2" and the name b, the first part
// does not match, the space before "b" is dropped and "2" is returned. Only the first '=' splits a
// part, so a value may contain more of them.
std::string FormRequest::Cookie(std::string_view name) const {
  std::string_view rest = cookieHeader;
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    std::string_view part = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    const size_t eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == name)
      return std::string(part.substr(eq + 1));
  }
  return {};
}

bool UnescapeFormPart(std::string_view in, std::string* out, bool lenient) {
  out->clear();
  out->reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out->push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the input, so a "%4" at the end counts as malformed. "%41"
      // gives 4 * 16 + 1 = 65, the letter A.
      const int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
      const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        if (!lenient) return false;
        // Only the '%' is copied here; the characters after it take their own turns in the loop,
        // so "%zz" comes out unchanged.
        out->push_back(c);
        continue;
      }
      out->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out->push_back(c);
    }
  }
  return true;
}

bool DecodeFormBody(std::string_view body, std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  size_t start = 0;
  // The last part has no '&' behind it: `end` becomes the body's size and `start` then passes it,
  // which ends the loop. An empty body makes one pass and adds nothing.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view part = body.substr(start, end - start);
    if (!part.empty()) {
      const size_t eq = part.find('=');
      std::string name, value;
      // Splitting comes before unescaping, so that an escaped '&' or '=' stays part of its name or
      // value. "a=1&&b" gives a with "1" and b with an empty value. On failure `out` still holds
      // the pairs decoded so far.
      if (!UnescapeFormPart(part.substr(0, eq), &name)) return false;
      if (eq != std::string_view::npos && !UnescapeFormPart(part.substr(eq + 1), &value)) return false;
      out->emplace_back(std::move(name), std::move(value));
    }
    start = end + 1;
  }
  return true;
}

Reply StoreOnce(Context& ctx, const FormRequest& req,
                const std::function<Reply(SqlConnection&)>& store) {
  // The work may share its transaction with other requests' (group commit)
  // and run again alone: each run sets the reply afresh, which is sent only
  // once the transaction that holds it is committed.
  Reply reply;
  const bool committed = ctx.db.Transact([&](SqlConnection& c) {
    // Every early failure below leaves this reply standing, and a second run does not inherit the
    // first one's result.
    reply = Reply{503, "database unavailable"};
    const auto fail = [&](const SqlResult& r) {
      Log::Error("database: " + r.error);
      return false;
    };
    if (req.idempotencyKey) {
      // Claims the request id; a second request with it finds the row (in
      // PostgreSQL it waits for the first one's transaction to end).
      SqlResult r = c.Run(
          "INSERT INTO idempotency (path, idem_key, created_at) VALUES ($1, $2, $3) "
          "ON CONFLICT DO NOTHING RETURNING idem_key",
          {req.path, *req.idempotencyKey, TimeText(ctx.now())});
      if (!r) return fail(r);
      if (r.rows.empty()) {
        // Seen before (or earlier in this same transaction): nothing is written.
        SqlResult seen =
            c.Run("SELECT status, reply FROM idempotency WHERE path = $1 AND idem_key = $2",
                  {req.path, *req.idempotencyKey});
        if (!seen) return fail(seen);
        // A row without a status has been claimed but has no reply to replay yet.
        if (seen.rows.empty() || !seen.rows[0][0]) {
          reply = Reply{409, "request in progress"};
          return true;
        }
        // A replay carries the stored status and body; the content type is the default of Reply.
        reply = Reply{};
        reply.status = std::stoi(*seen.rows[0][0]);
        reply.body = seen.rows[0][1].value_or("");
        reply.headers.emplace_back("Idempotent-Replayed", "true");
        return true;
      }
    }
    reply = store(c);
    // Returning false undoes the claim on the request id along with the writes, so the client can
    // send the same id again. Other refusals are committed, which keeps their quarantine row and
    // makes a repeat receive the same answer.
    if (reply.status == 503) return false;
    if (req.idempotencyKey) {
      SqlResult r =
          c.Run("UPDATE idempotency SET status = $1, reply = $2 WHERE path = $3 AND idem_key = $4",
                {int64_t{reply.status}, reply.body, req.path, *req.idempotencyKey});
      if (!r) return fail(r);
    }
    return true;
  });
  if (committed) return reply;
  // Nothing of the request was kept: the client sends it again.
  return reply.status == 503 ? reply : Reply{503, "database unavailable"};
}

Reply Quarantine(SqlConnection& c, Context& ctx, const FormRequest& req, int status,
                 const std::string& reason) {
  SqlResult r = c.Run(
      "INSERT INTO quarantine (received_at, path, remote_addr, status, reason, body, idem_key) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7)",
      {TimeText(ctx.now()), req.path, req.remoteAddr, int64_t{status}, reason,
       ScrubCredentials(req.body),
       req.idempotencyKey ? SqlValue(*req.idempotencyKey) : SqlValue()});
  if (!r) {
    Log::Error("database: " + r.error);
    return Reply{503, "database unavailable"};
  }
  Log::Warning("refused " + req.path + " from " + req.remoteAddr + ": " + reason);
  return Reply{status, "refused: " + reason};
}

std::optional<Learner> FindLearner(SqlConnection& c, const std::string& login) {
  std::optional<std::string> candidate = login;
  for (int encodings = 0; encodings <= 2 && candidate; ++encodings) {
    SqlResult r =
        c.Run("SELECT user_id, email, password_hash FROM learners WHERE email = $1", {*candidate});
    if (r && !r.rows.empty()) {
      Learner l;
      l.userId = std::stoll(r.rows[0][0].value_or("0"));
      l.email = r.rows[0][1].value_or("");
      l.passwordHash = r.rows[0][2].value_or("");
      l.encodings = encodings;
      return l;
    }
    candidate = Base64Decode(*candidate);
  }
  return std::nullopt;
}

namespace Throttle {

namespace {
constexpr int64_t kMaxDelayMs = 15 * 60 * 1000;
// A scope quiet for this long after its last delay starts counting afresh.
constexpr int64_t kForgetMs = 60 * 60 * 1000;
}  // namespace

int64_t WaitSeconds(SqlConnection& c, const std::string& scope, int64_t nowMs) {
  SqlResult r = c.Run("SELECT locked_until FROM login_throttle WHERE scope = $1", {scope});
  if (!r || r.rows.empty()) return 0;
  const int64_t until = std::stoll(r.rows[0][0].value_or("0"));
  // Rounds up, so that a lock with 1 ms left still reports 1 second and 0 means the lock is over.
  return until > nowMs ? (until - nowMs + 999) / 1000 : 0;
}

void Fail(SqlConnection& c, const std::string& scope, int64_t nowMs, int freeFailures) {
  // Counted in one statement, so that failures at the same moment on several
  // threads or server instances all add up (a read, then a write, loses some).
  SqlResult r = c.Run(
      "INSERT INTO login_throttle (scope, failures, locked_until) VALUES ($1, 1, 0) "
      "ON CONFLICT (scope) DO UPDATE SET "
      "failures = CASE WHEN login_throttle.locked_until > 0 AND "
      "$2 - login_throttle.locked_until > $3 THEN 1 ELSE login_throttle.failures + 1 END, "
      "locked_until = CASE WHEN login_throttle.locked_until > 0 AND "
      "$2 - login_throttle.locked_until > $3 THEN 0 ELSE login_throttle.locked_until END "
      "RETURNING failures",
      {scope, nowMs, kForgetMs});
  if (!r || r.rows.empty()) {
    Log::Error("database: login throttle: " + r.error);
    return;
  }
  const int64_t failures = std::stoll(r.rows[0][0].value_or("0"));
  if (failures < freeFailures) return;
  // The cap on the steps keeps the shift within 64 bits however high the count goes. With 5 free
  // failures the fifth waits 1 s and the sixth 2 s; the fifteenth would wait 1024 s and is held to
  // 900 s.
  const int64_t steps = std::min<int64_t>(failures - freeFailures, 20);
  const int64_t until = nowMs + std::min<int64_t>(int64_t{1000} << steps, kMaxDelayMs);
  // The condition lets a lock only grow: when two failures overlap, the one with the shorter delay
  // cannot overwrite the longer.
  c.Run("UPDATE login_throttle SET locked_until = $2 WHERE scope = $1 AND locked_until < $2",
        {scope, until});
}

// Removes the count and any lock together, so the next failure starts again at 1.
void Clear(SqlConnection& c, const std::string& scope) {
  c.Run("DELETE FROM login_throttle WHERE scope = $1", {scope});
}

}  // namespace Throttle

}  // namespace cp::server
