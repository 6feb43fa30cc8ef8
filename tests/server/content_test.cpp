// The content server: the four record shapes, refusals kept in quarantine,
// request ids stored once, SQL metacharacters kept as text.
#include <thread>

#include "server_fixture.h"

namespace cp::server::test {
namespace {

class ContentTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the server would be started on a half-prepared fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    Start();
  }
  // `key` is the request id under which the server stores a request once. Without it, sending the
  // same record again is not recognised as a repeat.
  httplib::Result PostJson(const std::string& json,
                           const std::optional<std::string>& key = std::nullopt) {
    return PostForm("/admin/json.php", {{"jsonContent", json}}, key);
  }
};

const std::string kArabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645";  // as typed

TEST_P(ContentTest, QuizAnswerIsStoredAsSent) {
  const std::string json =
      std::string(R"({"secret":")") + kSecret +
      R"(","groupName":"Groupe A","questionText":"Quelle couleur ?","questionId":131,"selectedAnswer":")" +
      kArabic + R"(","selectedAnswerId":1})";
  auto res = PostJson(json);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "stored");
  // The columns are joined so that one comparison covers the whole row. In SQL a NULL operand
  // makes the whole joined text NULL, so a missing value fails too. The record names no
  // application: app_id has to come from the secret.
  EXPECT_EQ(
      One("SELECT question_text || '|' || selected_answer || '|' || selected_answer_id || '|' "
          "|| group_name || '|' || question_id || '|' || app_id FROM quiz_answers"),
      "Quelle couleur ?|" + kArabic + "|1|Groupe A|131|" + std::to_string(kAppId));
}

TEST_P(ContentTest, FreeTextAndRatingShareOneShapeAndAreToldApartByTheAnswer) {
  // Both arguments are pasted in as raw JSON. The caller escapes the answer, and passes the group
  // either as null or with its own quotes.
  const auto record = [](const std::string& answer, const char* group) {
    return std::string(R"({"secret":")") + kSecret + R"(","questionId":121,"groupName":)" + group +
           R"(,"selectedAnswer":")" + answer + R"("})";
  };
  // There are two layers of escaping: the compiler turns \\\" into \", which JSON then reads as a
  // plain quote, and \\n ends up as a real line break. The text expected below is the fully
  // decoded one.
  ASSERT_EQ(PostJson(record("Un \\\"avis\\\" sur\\ndeux lignes \\\\ é", "null"))->status, 200);
  ASSERT_EQ(PostJson(record("4", "\"G\""))->status, 200);
  ASSERT_EQ(PostJson(record(kArabic, "null"))->status, 200);
  // Nothing in the record says which kind it is: "4" is filed as a rating, while the sentence and
  // the Arabic text count as free text.
  EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers WHERE kind = 'free_text'"), "2");
  EXPECT_EQ(One("SELECT selected_answer FROM text_answers WHERE kind = 'rating'"), "4");
  EXPECT_EQ(One("SELECT selected_answer FROM text_answers ORDER BY id LIMIT 1"),
            "Un \"avis\" sur\ndeux lignes \\ é");
  // A JSON null is stored as SQL NULL and not as the text "null"; two of the three records were
  // sent without a group.
  EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers WHERE group_name IS NULL"), "2");
  EXPECT_EQ(One("SELECT selected_answer FROM text_answers ORDER BY id DESC LIMIT 1"), kArabic);
}

TEST_P(ContentTest, UserDataIsStoredWithItsChaptersAndAnswers) {
  const std::string json =
      std::string(R"({"AppName":")") + kApp +
      R"(","UserId":1,"Score":0,"UserProgress":[{"ChapterName":"Les bases","ChapterId":0,"Quizes":[)"
      R"({"question":"Q1","questionId":0,"answers":[{"answerText":"Oui","isCorrect":false}]},)"
      R"({"question":"Q2","questionId":1,"answers":[{"answerText":"Non","isCorrect":false}]}]},)"
      R"({"ChapterName":"Suite","ChapterId":1,"Quizes":[]}]})";
  auto res = PostJson(json);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(Count("user_data"), 1);
  // The record is kept exactly as received, next to the rows derived from it in the chapter and
  // answer tables.
  EXPECT_EQ(One("SELECT json FROM user_data"), json);
  // The second chapter has no quizzes and still gets its row.
  EXPECT_EQ(Count("user_data_chapters"), 2);
  // Positions count from 0, so 1 is the second question.
  EXPECT_EQ(One("SELECT question || '=' || answer FROM user_data_answers WHERE position = 1"),
            "Q2=Non");
}

TEST_P(ContentTest, UserDataLargerThanTheLibraryFormLimitIsStored) {
  std::string quizzes;
  for (int i = 0; i < 300; ++i) {
    if (i) quizzes += ",";
    quizzes += R"({"question":"Question numéro )" + std::to_string(i) + R"(","questionId":)" +
               std::to_string(i) + R"(,"answers":[{"answerText":"Réponse","isCorrect":false}]})";
  }
  const std::string json =
      std::string(R"({"AppName":")") + kApp +
      R"(","UserId":0,"Score":0,"UserProgress":[{"ChapterName":"C","ChapterId":0,"Quizes":[)" +
      quizzes + "]}]}";
  // Guards the test itself: if the generated record ever became small, the checks below would pass
  // without trying a large body.
  ASSERT_GT(json.size(), 20000u);
  auto res = PostJson(json);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  // One row per question shows that the record was not cut short along the way.
  EXPECT_EQ(Count("user_data_answers"), 300);
}

struct Refusal {
  const char* name;
  std::string body;  // the whole form body
  int status;
  const char* reason;
  std::string kept = {};  // the body as kept (its content secret removed), when it differs
};

// Adds nothing to its base, but gives its test a suite name of its own, which is why it needs its
// own instantiation at the end.
class RefusalTest : public ContentTest {};

TEST_P(RefusalTest, EachRefusalIsOneLineWithAReasonAndTheBodyIsKept) {
  // The member without braces, holding the real secret. The "wrong type" case uses it so that the
  // type alone can be the cause of the refusal.
  const std::string secretPart = std::string(R"("secret":")") + kSecret + R"(")";
  // The expected reasons are exact. %7Bnope decodes to {nope, whose first wrong character is at
  // offset 1, after the brace. Unknown members are listed as score, secret although they were sent
  // the other way round.
  const std::vector<Refusal> cases = {
      {"no field", "other=1", 400, "refused: the form has no jsonContent field"},
      {"not json", "jsonContent=%7Bnope", 400,
       "refused: jsonContent is not JSON (error at offset 1)"},
      {"array", "jsonContent=%5B1%5D", 400, "refused: jsonContent is not a JSON object"},
      {"unknown members", EncodeForm({{"jsonContent", R"({"secret":"x","score":3})"}}), 400,
       "refused: jsonContent is not a known record (members: score, secret)",
       EncodeForm({{"jsonContent", R"({"secret":"*removed*","score":3})"}})},
      {"wrong type",
       EncodeForm(
           {{"jsonContent",
             "{" + secretPart + R"(,"questionId":"12","groupName":null,"selectedAnswer":"a"})"}}),
       400,
       "refused: jsonContent has the members of a free-text or rating answer but a value of the "
       "wrong type",
       EncodeForm(
           {{"jsonContent",
             R"({"secret":"*removed*","questionId":"12","groupName":null,"selectedAnswer":"a"})"}})},
      {"unknown secret",
       EncodeForm({{"jsonContent",
                    R"({"secret":"guess","questionId":1,"groupName":null,"selectedAnswer":"a"})"}}),
       403, "refused: the secret is not that of a known application",
       EncodeForm(
           {{"jsonContent",
             R"({"secret":"*removed*","questionId":1,"groupName":null,"selectedAnswer":"a"})"}})},
      {"unknown app",
       EncodeForm(
           {{"jsonContent", R"({"AppName":"other","UserId":0,"Score":0,"UserProgress":[]})"}}),
       403, "refused: unknown application 'other'"},
  };
  int64_t kept = 0;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Posted as a ready-made body and not through PostJson, because some cases are wrong in the
    // form itself.
    auto res = Client()->Post("/admin/json.php", c.body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.reason);
    EXPECT_EQ(res->body.find('\n'), std::string::npos);
    // The expected count grows by one per case, so a body kept twice or not at all is reported
    // under the case that caused it.
    ++kept;
    EXPECT_EQ(Count("quarantine"), kept);
    EXPECT_EQ(One("SELECT body FROM quarantine ORDER BY id DESC LIMIT 1"),
              c.kept.empty() ? c.body : c.kept);
    // The stored reason lacks the "refused: " prefix of the reply, so the query puts it back
    // before comparing.
    EXPECT_EQ(One("SELECT 'refused: ' || reason FROM quarantine ORDER BY id DESC LIMIT 1"),
              c.reason);
  }
  EXPECT_EQ(Count("quiz_answers") + Count("text_answers") + Count("user_data"), 0);
}

TEST_P(ContentTest, ARepeatedRequestIdIsStoredOnceAndGetsTheFirstReply) {
  const std::string json = std::string(R"({"secret":")") + kSecret +
                           R"(","questionId":5,"groupName":null,"selectedAnswer":"texte"})";
  auto first = PostJson(json, "outbox-1");
  auto again = PostJson(json, "outbox-1");
  auto other = PostJson(json, "outbox-2");
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->body, "stored");
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, "stored");
  EXPECT_EQ(again->get_header_value("Idempotent-Replayed"), "true");
  // Three identical records make two rows: the request id decides what is a repeat, not the
  // content.
  EXPECT_EQ(Count("text_answers"), 2);
  // A refused body is kept once too, and its refusal repeated.
  auto bad = PostJson("{", "outbox-3");
  auto badAgain = PostJson("{", "outbox-3");
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(badAgain->status, 400);
  // The second refusal must match the first word for word, and the count below shows that it was
  // not quarantined again.
  EXPECT_EQ(badAgain->body, bad->body);
  EXPECT_EQ(Count("quarantine"), 1);
}

TEST_P(ContentTest, OneRequestIdSentByManyClientsAtOnceIsStoredOnce) {
  const std::string json = std::string(R"({"secret":")") + kSecret +
                           R"(","questionId":5,"groupName":null,"selectedAnswer":"même"})";
  std::vector<std::thread> clients;
  std::mutex mutex;
  std::vector<std::string> replies;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&] {
      auto res = PostJson(json, "same-key");
      // The lock guards `replies`, which all threads append to. They collect text, transport
      // errors included, and leave the checking to the main thread, so a failure prints every
      // outcome at once.
      std::lock_guard lock(mutex);
      replies.push_back(res ? std::to_string(res->status) + " " + res->body
                            : "no reply: " + httplib::to_string(res.error()));
    });
  }
  for (auto& t : clients) t.join();
  // All sixteen clients must see success, whether their request was the one stored or a repeat
  // that arrived meanwhile.
  EXPECT_EQ(replies, std::vector<std::string>(16, "200 stored"));
  EXPECT_EQ(Count("text_answers"), 1);
}

TEST_P(ContentTest, SqlMetacharactersInEveryFieldAreStoredAsText) {
  const std::vector<std::string> nasty = {"'); DROP TABLE quiz_answers; --", "\" OR 1=1 --",
                                          "x'||(SELECT password_hash FROM learners)||'",
                                          "$1 $2 ? :name @p ;", "\\'; DELETE FROM learners; --"};
  for (const std::string& n : nasty) {
    SCOPED_TRACE(n);
    std::string escaped;
    // Escaping quotes and backslashes is enough to make these strings valid JSON, since none of
    // them holds a control character.
    for (char ch : n) {
      if (ch == '"' || ch == '\\') escaped += '\\';
      escaped += ch;
    }
    const std::string quiz = std::string(R"({"secret":")") + kSecret + R"(","groupName":")" +
                             escaped + R"(","questionText":")" + escaped +
                             R"(","questionId":1,"selectedAnswer":")" + escaped +
                             R"(","selectedAnswerId":0})";
    ASSERT_EQ(PostJson(quiz, n)->status, 200);  // the request id too
    // Compares with the original string, not the escaped one, and passes it as a bound parameter.
    // The count is 1 because each string is posted as a quiz answer once.
    EXPECT_EQ(One("SELECT COUNT(*) FROM quiz_answers WHERE group_name = $1 AND question_text = $1 "
                  "AND selected_answer = $1 AND idem_key = $1",
                  {n}),
              "1");
    const std::string text = std::string(R"({"secret":")") + kSecret +
                             R"(","questionId":2,"groupName":")" + escaped +
                             R"(","selectedAnswer":")" + escaped + R"("})";
    ASSERT_EQ(PostJson(text)->status, 200);
    const std::string user =
        R"({"AppName":")" + escaped + R"(","UserId":0,"Score":0,"UserProgress":[]})";
    EXPECT_EQ(PostJson(user)->status, 403);  // an unknown application, kept as sent
    // The same text as a secret must match no application, which a secret spliced into the query
    // might do.
    EXPECT_EQ(PostJson(R"({"secret":")" + escaped +
                       R"(","questionId":2,"groupName":null,"selectedAnswer":"a"})")
                  ->status,
              403);
  }
  // With five strings, each table must hold five rows. A dropped or emptied table would show here,
  // as would a learner missing from the count below.
  EXPECT_EQ(Count("quiz_answers"), static_cast<int64_t>(nasty.size()));
  EXPECT_EQ(Count("text_answers"), static_cast<int64_t>(nasty.size()));
  EXPECT_EQ(Count("learners"), 1);
  // Two refusals per string, the unknown application and the unknown secret, make ten.
  EXPECT_EQ(Count("quarantine"), static_cast<int64_t>(2 * nasty.size()));
}

TEST_P(ContentTest, EverySecretOfAnApplicationIsAcceptedAndOnlyThose) {
  // One secret a line; an empty line registers the empty secret.
  Admin({"apps", "add"}, {{"name", "other"}, {"id", "9"}}, "quiz secret\nrating secret\n");
  const auto text = [](const std::string& secret) {
    return R"({"secret":")" + secret + R"(","questionId":3,"groupName":null,"selectedAnswer":"2"})";
  };
  EXPECT_EQ(PostJson(text("quiz secret"))->status, 200);
  EXPECT_EQ(PostJson(text("rating secret"))->status, 200);
  EXPECT_EQ(PostJson(text(""))->status, 403);
  // Both secrets lead to application 9, though the records themselves do not name it.
  EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers WHERE app_id = 9"), "2");
  Admin({"apps", "add"}, {{"name", "other"}, {"id", "9"}}, "");
  EXPECT_EQ(PostJson(text(""))->status, 200);
  // Adding an application again under the same name and id replaces its whole list of secrets, so
  // one that worked a moment ago is now refused.
  EXPECT_EQ(PostJson(text("quiz secret"))->status, 403);  // replaced
}

// Runs every test once per database, so the SQL used in the checks has to be valid in both SQLite
// and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Db, ContentTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
INSTANTIATE_TEST_SUITE_P(Db, RefusalTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
