// Credentials never reach the quarantine: the scrubbing of a refused body,
// the migration that scrubs the rows kept before, and the database file
// itself searched for the password after refused posts.
#include <fstream>
#include <iterator>

#include "testkit/engine_fixture.h"
#include "crypto.h"
#include "schema.h"
#include "scrub.h"
#include "server_fixture.h"

namespace cp::server::test {
namespace {

// Checks scrubbing at three depths: ScrubCredentials alone on a table of bodies, refused posts
// sent to a running server, and Migrate on rows inserted unscrubbed. The two database tests end in
// the same search: Stored gathers what the backend holds, and ExpectNoPassword looks in it for
// each spelling from PasswordForms. That search proves something only if the bodies really carried
// one of those spellings, so the posts and the inserted rows use the same kPassword and the same
// Base64 nesting.
std::string B64(const std::string& s) {
  return Base64Encode(s);
}

TEST(ScrubTest, CredentialsAreReplacedAndTheRestKeptAsSent) {
  // The spaces matter: form encoding turns them into plus signs, so the typed password is
  // "mot+de+passe" in a body and the plain text never appears there.
  const std::string pw = "mot de passe";
  struct Case {
    const char* name;
    // kept is the exact expected output. Field order, escapes and even malformed parts must come
    // through unchanged, with only the credential's value replaced by the marker.
    std::string body, kept;
  } cases[] = {
      {"typed", "login=a%40b.org&password=mot+de+passe&quizId=x",
       "login=a%40b.org&password=*removed*&quizId=x"},
      {"Base64 once and twice", EncodeForm({{"password", B64(pw)}, {"appId", "1"}}),
       "password=*removed*&appId=1"},
      {"twice", EncodeForm({{"login", "eA=="}, {"password", B64(B64(pw))}}),
       "login=eA%3D%3D&password=*removed*"},
      {"every field of the name", "password=a&x=1&password=b",
       "password=*removed*&x=1&password=*removed*"},
      {"the name escaped, any case", "pass%77ord=zz&PASSWORD=yy",
       "pass%77ord=*removed*&PASSWORD=*removed*"},
      {"an empty password", "password=&x=1", "password=*removed*&x=1"},
      {"a value behind an escaped '='", "x=1&password%3Dmot+de+passe", "x=1&*removed*"},
      {"a malformed escape elsewhere", "jsonContent=%7Bnope%&password=%zz",
       "jsonContent=%7Bnope%&password=*removed*"},
      {"the password echoed in another field",
       EncodeForm({{"password", B64(pw)}, {"response", "I typed " + pw + " and " + B64(B64(pw))}}),
       "password=*removed*&response=I+typed+*removed*+and+*removed*"},
      {"a content secret", EncodeForm({{"jsonContent", R"({"secret":"s3cret","questionId":1})"}}),
       EncodeForm({{"jsonContent", R"({"secret":"*removed*","questionId":1})"}})},
      {"a secret in broken JSON, escaped name, spaces",
       EncodeForm({{"jsonContent", R"({"s\u0065cret" : "abc\"def", "x":)"}}),
       EncodeForm({{"jsonContent", R"({"s\u0065cret" : "*removed*", "x":)"}})},
      {"an unclosed secret", EncodeForm({{"jsonContent", R"({"secret":"abc)"}}),
       EncodeForm({{"jsonContent", R"({"secret":"*removed*")"}})},
      {"a secret that is not a string", EncodeForm({{"jsonContent", R"({"secret":12345})"}}),
       EncodeForm({{"jsonContent", R"({"secret":"*removed*"})"}})},
      {"nothing to remove, kept byte for byte", "jsonContent=%7B%22a%22%3A1%7D&x=%C3%A9+&&y",
       "jsonContent=%7B%22a%22%3A1%7D&x=%C3%A9+&&y"},
      {"a secret member's value elsewhere",
       EncodeForm({{"jsonContent", R"({"secret":"panel-key","note":"panel-key"})"}}),
       EncodeForm({{"jsonContent", R"({"secret":"*removed*","note":"*removed*"})"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrubCredentials(c.body), c.kept);
    // The marker itself must pass as an already scrubbed value, so a body that is scrubbed again
    // keeps its text.
    EXPECT_EQ(ScrubCredentials(c.kept), c.kept);  // scrubbing twice changes nothing
  }
}


// Every form in which the player sends the learner's password.
std::vector<std::string> PasswordForms() {
  std::vector<std::string> forms;
  // Three nestings, each raw and form-encoded, give six entries. Where encoding changes nothing
  // the two are equal, which only repeats a search.
  for (const std::string& p : {std::string(kPassword), B64(kPassword), B64(B64(kPassword))}) {
    forms.push_back(p);
    // An empty field name encodes to "=" and the value, so dropping the first character leaves the
    // encoded value alone.
    forms.push_back(EncodeForm({{"", p}}).substr(1));  // as the form carries it
  }
  return forms;
}

class QuarantineScrubTest : public ServerTest {
 protected:
  // The places where the database keeps bytes: for SQLite its file and its
  // write-ahead log; for PostgreSQL the table's text.
  std::string Stored() {
    // Raw bytes are read rather than rows, because SQLite can leave old content in free space or
    // in its log where a SELECT no longer shows it. The rollback journal is searched as well.
    if (GetParam() == Backend::Sqlite) {
      const std::string& file = testDb_->target();
      return cp::test::ReadFile(file) + cp::test::ReadFile(file + "-wal") + cp::test::ReadFile(file + "-journal");
    }
    std::string all;
    SqlResult r = db().With([](SqlConnection& c) { return c.Run("SELECT body FROM quarantine"); });
    // A NULL body counts as empty, and the newline keeps a match from running across two rows.
    for (const auto& row : r.rows) all += row[0].value_or("") + "\n";
    return all;
  }
  void ExpectNoPassword(const std::string& stored) {
    for (const std::string& form : PasswordForms())
      EXPECT_EQ(stored.find(form), std::string::npos) << "found " << form;
  }
};

TEST_P(QuarantineScrubTest, RefusedPostsLeaveNoPasswordInTheDatabaseFile) {
  Start();
  // Only login, password and quizId vary, so each refusal comes from one of these three.
  const auto survey = [&](const std::string& login, const std::string& password,
                          const std::string& quizId) {
    return PostForm("/app_dev.php/api/training_quiz_response", {{"login", login},
                                                                {"password", password},
                                                                {"appId", std::to_string(kAppId)},
                                                                {"quizId", quizId},
                                                                {"score", "1"},
                                                                {"response", B64("oui")}});
  };
  // An unknown login, a non-numeric quizId, a wrong password: typed, and
  // encoded once and twice as the player's encryption setting does.
  const std::string once = B64(kPassword), twice = B64(B64(kPassword));
  // A braced list is evaluated left to right, so the posts go out in this order and the statuses
  // line up with the expected list. The last password is the real one plus "!", so the search for
  // the plain form would find it too.
  const int statuses[] = {survey("who@example.org", kPassword, "3")->status,
                          survey(B64("who@example.org"), once, "3")->status,
                          survey(B64(kEmail), once, "trois")->status,
                          survey(B64(B64(kEmail)), twice, "3; DROP")->status,
                          survey(kEmail, std::string(kPassword) + "!", "3")->status};
  // 403 stands for a login or password that does not match, 400 for a quizId that is not a number
  // although the credentials are right, in the third and fourth posts.
  EXPECT_EQ(std::vector<int>(std::begin(statuses), std::end(statuses)),
            (std::vector<int>{403, 403, 400, 400, 403}));
  // A body that does not decode, with the password in it.
  auto broken = Client()->Post("/app_dev.php/api/training_quiz_response",
                               "login=x%&password=" + once + "&quizId=%zz",
                               "application/x-www-form-urlencoded");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 400);
  // Five survey posts and the broken one make six, and none may have been stored as an answer.
  EXPECT_EQ(Count("quarantine"), 6);
  EXPECT_EQ(Count("survey_answers"), 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM quarantine WHERE body LIKE '%password=*removed*%'"), "6");
  // The rest of the body is kept for diagnosis.
  EXPECT_EQ(One("SELECT COUNT(*) FROM quarantine WHERE body LIKE '%quizId=trois%'"), "1");
  // The server is stopped first so that it is not writing to the database files while they are
  // read.
  StopServer();
  const std::string stored = Stored();
  // An empty read would let the search below pass without having looked at anything.
  ASSERT_FALSE(stored.empty());
  ExpectNoPassword(stored);
}

TEST_P(QuarantineScrubTest, TheMigrationScrubsRowsKeptBefore) {
  // Rows as an older server kept them, then the database as it was before
  // the scrubbing migration.
  const std::string plain = EncodeForm({{"login", kEmail}, {"password", kPassword}});
  const std::string encoded = EncodeForm({{"login", B64(kEmail)}, {"password", B64(kPassword)}});
  const std::string record =
      EncodeForm({{"jsonContent", R"({"secret":"old-panel-key","questionId":1})"}});
  // Inserted directly with SQL, so nothing scrubs the bodies on their way in. The last one holds
  // no credential and must survive untouched.
  for (const std::string& body : {plain, encoded, record, std::string("other=1")}) {
    ASSERT_TRUE(db().With([&](SqlConnection& c) {
      return c.Run(
          "INSERT INTO quarantine (received_at, path, status, reason, body) "
          "VALUES ('2026-01-01T00:00:00.000Z', '/x', 403, 'r', $1)",
          {body});
    }));
  }
  // Only the record that version 25 ran is removed, while the tables stay as they are, so Migrate
  // has that step to run again. The rows must be in place before this, or it would find nothing to
  // scrub.
  ASSERT_TRUE(db().With(
      [](SqlConnection& c) { return c.Run("DELETE FROM schema_migrations WHERE version = 25"); }));
  std::string error;
  ASSERT_TRUE(Migrate(db(), &error)) << error;
  // The highest recorded version must be the current one again after the rerun.
  EXPECT_EQ(One("SELECT MAX(version) FROM schema_migrations"), std::to_string(SchemaVersion()));
  SqlResult rows =
      db().With([](SqlConnection& c) { return c.Run("SELECT body FROM quarantine ORDER BY id"); });
  // Fatal on a mismatch, since the checks below index the rows directly. Ordering by id returns
  // them in the order they were inserted.
  ASSERT_EQ(rows.rows.size(), 4u);
  EXPECT_EQ(rows.rows[0][0], "login=amina%40example.org&password=*removed*");
  EXPECT_EQ(rows.rows[1][0], EncodeForm({{"login", B64(kEmail)}}) + "&password=*removed*");
  EXPECT_EQ(rows.rows[2][0],
            EncodeForm({{"jsonContent", R"({"secret":"*removed*","questionId":1})"}}));
  EXPECT_EQ(rows.rows[3][0], "other=1");
  // Gone from the file too, not only from the rows.
  const std::string stored = Stored();
  ExpectNoPassword(stored);
  // PasswordForms covers only the learner's password, so the content secret of the third row needs
  // its own search.
  EXPECT_EQ(stored.find("old-panel-key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Db, QuarantineScrubTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace cp::server::test
