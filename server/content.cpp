// The content server: "/admin/json.php" stores each "jsonContent" record in
// the table of its shape; anything else is refused and kept in quarantine.
#include <type_traits>

#include "crypto.h"
#include "records.h"
#include "service.h"

namespace cp::server {
namespace {

// An absent value is stored as SQL NULL, which keeps it distinct from an empty string.
SqlValue Text(const std::optional<std::string>& s) {
  return s ? SqlValue(*s) : SqlValue();
}

// The application whose panels send this secret.
std::optional<int64_t> AppOfSecret(SqlConnection& c, const std::optional<std::string>& secret,
                                   bool* failed) {
  // Without a secret there is no query and `*failed` is left untouched, so the caller must set it
  // to false beforehand.
  if (!secret) return std::nullopt;
  // The table holds digests, so the secret goes through the same Digest as in `apps add` before
  // the comparison.
  SqlResult r =
      c.Run("SELECT app_id FROM content_secrets WHERE secret_hash = $1", {Digest(*secret)});
  *failed = !r;
  // Nothing is returned both for a failed query and for an unknown secret; `*failed` tells them
  // apart.
  if (!r || r.rows.empty()) return std::nullopt;
  return std::stoll(*r.rows[0][0]);
}

const Reply kStored{200, "stored"};
const Reply kUnavailable{503, "database unavailable"};

Reply StoreUserData(SqlConnection& c, Context& ctx, const FormRequest& req, const std::string& json,
                    const UserDataRecord& u) {
  std::optional<int64_t> app;
  // This record names its application instead of sending a secret. A null name skips the query and
  // ends in quarantine like an unknown one.
  if (u.AppName) {
    SqlResult r = c.Run("SELECT app_id FROM applications WHERE name = $1", {*u.AppName});
    if (!r) return kUnavailable;
    if (!r.rows.empty()) app = std::stoll(*r.rows[0][0]);
  }
  if (!app)
    return Quarantine(c, ctx, req, 403, "unknown application '" + u.AppName.value_or("null") + "'");
  // The posted JSON is kept whole beside the extracted columns. RETURNING gives the new row's id,
  // which the chapter and answer rows below refer to.
  SqlResult r = c.Run(
      "INSERT INTO user_data (received_at, app_id, app_name, user_id, score, idem_key, json) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
      {TimeText(ctx.now()), *app, Text(u.AppName), int64_t{u.UserId}, int64_t{u.Score},
       Text(req.idempotencyKey), json});
  if (!r || r.rows.empty()) return kUnavailable;
  const int64_t id = std::stoll(*r.rows[0][0]);
  // A record without progress is complete with this one row.
  if (!u.UserProgress) return kStored;
  int64_t chapterPos = 0;
  // Positions count from 0 and preserve the order in the JSON; the first question of the second
  // chapter is stored with chapter_position 1 and position 0.
  for (const auto& chapter : *u.UserProgress) {
    if (!c.Run("INSERT INTO user_data_chapters (user_data_id, position, chapter_id, chapter_name) "
               "VALUES ($1, $2, $3, $4)",
               {id, chapterPos, int64_t{chapter.ChapterId}, Text(chapter.ChapterName)}))
      return kUnavailable;
    int64_t pos = 0;
    // A chapter without a question list is treated as one with an empty list: its own row stays
    // and no answer rows follow. The loop keeps the temporary vector alive until it ends.
    for (const auto& q : chapter.Quizes.value_or(std::vector<UserDataRecord::Question>{})) {
      std::optional<std::string> answer;
      // Only the first answer's text gets a column; further ones remain in the stored JSON. A
      // question without answers is stored with NULL.
      if (q.answers && !q.answers->empty()) answer = q.answers->front().answerText;
      if (!c.Run("INSERT INTO user_data_answers (user_data_id, chapter_position, position, "
                 "question_id, question, answer) VALUES ($1, $2, $3, $4, $5, $6)",
                 {id, chapterPos, pos, int64_t{q.questionId}, Text(q.question), Text(answer)}))
        return kUnavailable;
      ++pos;
    }
    // Advances for chapters without questions as well, so the numbers match the places in the
    // posted list.
    ++chapterPos;
  }
  return kStored;
}

Reply StoreQuizAnswer(SqlConnection& c, Context& ctx, const FormRequest& req,
                      const QuizAnswerRecord& q) {
  bool failed = false;
  const auto app = AppOfSecret(c, q.secret, &failed);
  // A database failure is answered with 503 before the secret is judged, as otherwise an outage
  // would put good records in quarantine as having an unknown secret.
  if (failed) return kUnavailable;
  if (!app) return Quarantine(c, ctx, req, 403, "the secret is not that of a known application");
  if (!c.Run("INSERT INTO quiz_answers (received_at, app_id, group_name, question_id, "
             "question_text, selected_answer, selected_answer_id, idem_key) "
             "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
             {TimeText(ctx.now()), *app, Text(q.groupName), int64_t{q.questionId},
              Text(q.questionText), Text(q.selectedAnswer), int64_t{q.selectedAnswerId},
              Text(req.idempotencyKey)}))
    return kUnavailable;
  return kStored;
}

Reply StoreTextAnswer(SqlConnection& c, Context& ctx, const FormRequest& req,
                      const TextAnswerRecord& t) {
  bool failed = false;
  const auto app = AppOfSecret(c, t.secret, &failed);
  if (failed) return kUnavailable;
  if (!app) return Quarantine(c, ctx, req, 403, "the secret is not that of a known application");
  // Ratings and free text arrive in the same shape, so the kind is decided from the answer itself.
  // A missing answer counts as free text.
  const char* kind =
      t.selectedAnswer && LooksLikeRating(*t.selectedAnswer) ? "rating" : "free_text";
  if (!c.Run("INSERT INTO text_answers (received_at, app_id, kind, question_id, group_name, "
             "selected_answer, idem_key) VALUES ($1, $2, $3, $4, $5, $6, $7)",
             {TimeText(ctx.now()), *app, std::string(kind), int64_t{t.questionId},
              Text(t.groupName), Text(t.selectedAnswer), Text(req.idempotencyKey)}))
    return kUnavailable;
  return kStored;
}

}  // namespace

Reply PostContent(Context& ctx, const FormRequest& req) {
  // The checks and inserts all use the connection that StoreOnce hands in, and the Reply returned
  // from here is passed back to it.
  return StoreOnce(ctx, req, [&](SqlConnection& c) -> Reply {
    const std::string* json = req.Field("jsonContent");
    if (!json) return Quarantine(c, ctx, req, 400, "the form has no jsonContent field");
    Classified k = ClassifyContent(*json);
    // `reason` says why the text matched no record shape, and goes into quarantine with the
    // request.
    if (!k.record) return Quarantine(c, ctx, req, 400, k.reason);
    // The visitor is compiled once per record type, and `if constexpr` keeps only the matching
    // call. A new record type would fall into the last branch, so it needs its own branch before
    // that.
    return std::visit(
        [&](const auto& record) -> Reply {
          using T = std::decay_t<decltype(record)>;
          if constexpr (std::is_same_v<T, UserDataRecord>) {
            // Only this record type needs the raw text as well, because its table has a column for
            // it.
            return StoreUserData(c, ctx, req, *json, record);
          } else if constexpr (std::is_same_v<T, QuizAnswerRecord>) {
            return StoreQuizAnswer(c, ctx, req, record);
          } else {
            return StoreTextAnswer(c, ctx, req, record);
          }
        },
        *k.record);
  });
}

}  // namespace cp::server
