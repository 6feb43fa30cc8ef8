// The account server ("/api/login", "/api/get_user_id") and the training
// server ("/app_dev.php/api/training_quiz_response").
//
// Logins may arrive as typed or Base64-encoded once or twice (the player's
// encryption setting encodes the user-id request twice); FindLearner finds
// how many times and the password is decoded as often. Every wrong password
// counts against the account and the client address; past a few, each
// further try must wait twice as long (429 with Retry-After).
#include <algorithm>
#include <charconv>

#include "crypto.h"
#include "platform/log.h"
#include "service.h"

namespace cp::server {
namespace {

const Reply kUnavailable{503, "database unavailable"};

std::optional<std::string> DecodeTimes(std::string text, int times) {
  for (int i = 0; i < times; ++i) {
    auto decoded = Base64Decode(text);
    if (!decoded) return std::nullopt;
    text = std::move(*decoded);
  }
  return text;
}

Reply TooMany(int64_t seconds) {
  Reply r{429, "too_many_attempts"};
  r.headers.emplace_back("Retry-After", std::to_string(seconds));
  return r;
}

enum class Check { Ok, UserNotFound, PasswordIncorrect, Throttled };

struct Checked {
  Check outcome = Check::UserNotFound;
  Learner learner;
  int64_t waitSeconds = 0;
};

// Finds the learner and checks the password, throttled per account and address.
Checked CheckLogin(SqlConnection& c, Context& ctx, const FormRequest& req, const std::string& login,
                   const std::string& password) {
  Checked out;
  const int64_t now = ctx.now();
  const std::string addressScope = "address:" + req.remoteAddr;
  const int64_t addressWait = Throttle::WaitSeconds(c, addressScope, now);
  auto learner = FindLearner(c, login);
  const std::string accountScope = learner ? "account:" + learner->email : std::string();
  // The longer of the two waits, so that a client waiting that long gets through.
  out.waitSeconds =
      std::max(addressWait, learner ? Throttle::WaitSeconds(c, accountScope, now) : int64_t{0});
  if (out.waitSeconds > 0) {
    out.outcome = Check::Throttled;
    return out;
  }
  if (!learner) return out;
  out.learner = *learner;
  const auto plain = DecodeTimes(password, learner->encodings);
  if (!plain || !VerifyPassword(learner->passwordHash, *plain)) {
    Throttle::Fail(c, accountScope, now, ctx.config.accountFreeFailures);
    Throttle::Fail(c, addressScope, now, ctx.config.addressFreeFailures);
    Log::Warning("wrong password for learner " + std::to_string(learner->userId) + " from " +
                 req.remoteAddr);
    out.outcome = Check::PasswordIncorrect;
    return out;
  }
  Throttle::Clear(c, accountScope);
  out.outcome = Check::Ok;
  return out;
}

std::string FieldOr(const FormRequest& req, const char* name) {
  const std::string* v = req.Field(name);
  return v ? *v : std::string();
}

}  // namespace

Reply PostLogin(Context& ctx, const FormRequest& req) {
  return ctx.db.With([&](SqlConnection& c) -> Reply {
    const Checked k = CheckLogin(c, ctx, req, FieldOr(req, "login"), FieldOr(req, "password"));
    switch (k.outcome) {
      case Check::Throttled:
        return TooMany(k.waitSeconds);
      case Check::UserNotFound:
        return Reply{200, "user_not_found"};
      case Check::PasswordIncorrect:
        return Reply{200, "password_incorrect"};
      case Check::Ok:
        break;
    }
    SqlResult r = c.Run(
        "SELECT 1 FROM applications a JOIN enrolments e ON e.app_id = a.app_id "
        "WHERE a.name = $1 AND e.user_id = $2",
        {FieldOr(req, "appName"), k.learner.userId});
    if (!r) return kUnavailable;
    if (r.rows.empty()) return Reply{200, "app_name_not_found"};
    return Reply{200, "ok"};
  });
}

Reply PostGetUserId(Context& ctx, const FormRequest& req) {
  return ctx.db.With([&](SqlConnection& c) -> Reply {
    const Checked k = CheckLogin(c, ctx, req, FieldOr(req, "login"), FieldOr(req, "password"));
    switch (k.outcome) {
      case Check::Throttled:
        return TooMany(k.waitSeconds);
      case Check::UserNotFound:
        return Reply{404, "user_not_found"};
      case Check::PasswordIncorrect:
        return Reply{401, "password_incorrect"};
      case Check::Ok:
        break;
    }
    return Reply{200, std::to_string(k.learner.userId)};
  });
}

Reply PostTraining(Context& ctx, const FormRequest& req) {
  // The password is checked before the transaction: Argon2 takes a while and
  // must not hold a write lock.
  const auto checked = ctx.db.With([&](SqlConnection& c) {
    return CheckLogin(c, ctx, req, FieldOr(req, "login"), FieldOr(req, "password"));
  });
  if (checked.outcome == Check::Throttled) return TooMany(checked.waitSeconds);
  return StoreOnce(ctx, req, [&](SqlConnection& c) -> Reply {
    for (const char* name : {"login", "password", "appId", "quizId", "score", "response"}) {
      if (!req.Field(name))
        return Quarantine(c, ctx, req, 400, std::string("the form has no ") + name + " field");
    }
    if (checked.outcome == Check::UserNotFound)
      return Quarantine(c, ctx, req, 403, "user_not_found");
    if (checked.outcome == Check::PasswordIncorrect)
      return Quarantine(c, ctx, req, 403, "password_incorrect");
    const auto appId = ParseDecimal(req.Field("appId"));
    const auto quizId = ParseDecimal(req.Field("quizId"));
    const auto score = ParseDecimal(req.Field("score"));
    if (!appId || !quizId || !score)
      return Quarantine(c, ctx, req, 400, "appId, quizId and score must be decimal numbers");
    const auto response = Base64Decode(*req.Field("response"));
    if (!response) return Quarantine(c, ctx, req, 400, "the response is not Base64");
    SqlResult r = c.Run("SELECT 1 FROM enrolments WHERE app_id = $1 AND user_id = $2",
                        {*appId, checked.learner.userId});
    if (!r) return kUnavailable;
    if (r.rows.empty())
      return Quarantine(c, ctx, req, 403,
                        "the learner is not enrolled in application " + std::to_string(*appId));
    if (!c.Run("INSERT INTO survey_answers (received_at, app_id, user_id, quiz_id, score, "
               "response, idem_key) VALUES ($1, $2, $3, $4, $5, $6, $7)",
               {TimeText(ctx.now()), *appId, checked.learner.userId, *quizId, *score, *response,
                req.idempotencyKey ? SqlValue(*req.idempotencyKey) : SqlValue()}))
      return kUnavailable;
    return Reply{200, "ok"};
  });
}

}  // namespace cp::server
