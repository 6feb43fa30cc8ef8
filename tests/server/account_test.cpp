// The account and training servers: reply texts, the Base64 forms of the
// player's encryption setting, the delay after wrong passwords.
#include "crypto.h"
#include "server_fixture.h"

namespace cp::server::test {
namespace {

// Starts the server for each test; the base fixture supplies the backend parameter, the database
// helpers and the clock that the tests move by hand.
class AccountTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns from that function alone, so without
    // this check Start would still run on a fixture that was never prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    Start();
  }
  // Sends the credentials exactly as given. Any Base64 encoding is up to the caller, which lets
  // the tests choose how often each field is encoded.
  httplib::Result Login(const std::string& login, const std::string& password,
                        const std::string& app = kApp) {
    return PostForm(
        "/api/login",
        {{"login", login}, {"password", password}, {"appName", app}, {"totalNoChapters", "3"}});
  }
  httplib::Result UserId(const std::string& login, const std::string& password) {
    return PostForm("/api/get_user_id", {{"login", login}, {"password", password}});
  }
  // Reads the id straight from the database, so the server's replies are compared with a value
  // that did not come through the server.
  std::string LearnerId() {
    return One("SELECT user_id FROM learners WHERE email = $1", {std::string(kEmail)});
  }
};

// Nested calls build the twice-encoded form that some requests carry.
const std::string B64(const std::string& s) {
  return Base64Encode(s);
}

// Refusals also come with status 200, so the body text alone tells a client how the login went.
TEST_P(AccountTest, LoginRepliesWithTheExactTexts) {
  // This application exists but the learner is not enrolled in it. That makes the last case differ
  // from the unknown name, although both get the same reply.
  Admin({"apps", "add"}, {{"name", "other_course"}, {"id", "8"}}, "another secret");
  struct Case {
    const char* name;
    std::string login, password, app, reply;
  } cases[] = {
      {"plain", kEmail, kPassword, kApp, "ok"},
      {"encoded once", B64(kEmail), B64(kPassword), kApp, "ok"},
      {"unknown mail", "nobody@example.org", kPassword, kApp, "user_not_found"},
      {"wrong password", kEmail, "wrong", kApp, "password_incorrect"},
      {"unknown app", kEmail, kPassword, "no_such_course", "app_name_not_found"},
      {"not enrolled", kEmail, kPassword, "other_course", "app_name_not_found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = Login(c.login, c.password, c.app);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, c.reply);
  }
}

TEST_P(AccountTest, UserIdAcceptsThePasswordEncodedTwice) {
  const std::string id = LearnerId();
  ASSERT_FALSE(id.empty());
  for (int times = 0; times <= 2; ++times) {
    std::string login = kEmail, password = kPassword;
    // The comma keeps both encodings in the loop body, so login and password stay at the same
    // level: plain, once and twice for 0, 1 and 2.
    for (int i = 0; i < times; ++i) login = B64(login), password = B64(password);
    auto res = UserId(login, password);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, id) << times;
  }
  // Mixed levels do not pass: the password is decoded as often as the login.
  EXPECT_EQ(UserId(B64(B64(kEmail)), B64(kPassword))->status, 401);
  EXPECT_EQ(UserId("ghost", "x")->body, "user_not_found");
  // An unknown login gives 404, while a known login whose password does not match gives 401, as
  // the mixed case above shows.
  EXPECT_EQ(UserId("ghost", "x")->status, 404);
}

// The prefix shows the algorithm. The two searches make sure that neither the password nor its
// Base64 form sits anywhere in the stored text.
TEST_P(AccountTest, PasswordsAreStoredOnlyAsArgon2idHashes) {
  const std::string hash = One("SELECT password_hash FROM learners");
  EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
  EXPECT_EQ(hash.find(kPassword), std::string::npos);
  EXPECT_EQ(hash.find(B64(kPassword)), std::string::npos);
}

// Each round ends with exactly one counted wrong password. Rounds 0 to 2 are answered directly;
// from round 3 on the first try gets 429, the clock moves past the wait and a second try is
// refused as usual.
TEST_P(AccountTest, TwentyWrongPasswordsOnOneAccountWaitLongerEachTime) {
  std::vector<int64_t> waits;
  for (int i = 0; i < 20; ++i) {
    auto res = Login(kEmail, "wrong " + std::to_string(i));
    ASSERT_TRUE(res);
    if (res->status == 429) {
      EXPECT_EQ(res->body, "too_many_attempts");
      const int64_t wait = std::stoll(res->get_header_value("Retry-After"));
      waits.push_back(wait);
      // Even the right password must wait.
      EXPECT_EQ(Login(kEmail, kPassword)->status, 429);
      // Retry-After is in seconds and the test clock in milliseconds. Moving the clock replaces
      // real sleeping.
      clock.Advance(wait * 1000);
      res = Login(kEmail, "wrong again " + std::to_string(i));
    }
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "password_incorrect") << i;
  }
  ASSERT_EQ(waits.size(), 17u);  // three free tries, then a delay before each
  // The waits may repeat, since growth stops at a ceiling, but they must not shrink. The last one
  // has to be over a hundred times the first and at most 900 seconds.
  for (size_t i = 1; i < waits.size(); ++i) EXPECT_GE(waits[i], waits[i - 1]);
  EXPECT_GT(waits.back(), waits.front() * 100);
  EXPECT_LE(waits.back(), 15 * 60);
  // Once the delay has passed the right password is accepted and the count starts afresh.
  clock.Advance(std::stoll(Login(kEmail, kPassword)->get_header_value("Retry-After")) * 1000);
  EXPECT_EQ(Login(kEmail, kPassword)->body, "ok");
  EXPECT_EQ(Login(kEmail, "wrong")->body, "password_incorrect");
  // Twenty-one wrong passwords were counted in this test, so a 1 here proves that the successful
  // login cleared the earlier twenty.
  EXPECT_EQ(One("SELECT failures FROM login_throttle WHERE scope = $1",
                {"account:" + std::string(kEmail)}),
            "1");
}

// Each account gets a single wrong password, well within its three free tries, so a delay here can
// come only from the count kept for the address.
TEST_P(AccountTest, WrongPasswordsOverManyAccountsSlowTheAddressDown) {
  for (int i = 0; i < 12; ++i)
    Admin({"users", "add"}, {{"email", "l" + std::to_string(i) + "@example.org"}, {"app", kApp}},
          "pw");
  int refusedBeforeDelay = 0;
  int64_t firstWait = 0;
  for (int i = 0; i < 12; ++i) {
    auto res = Login("l" + std::to_string(i) + "@example.org", "wrong");
    if (res->status == 429) {
      firstWait = std::stoll(res->get_header_value("Retry-After"));
      break;
    }
    EXPECT_EQ(res->body, "password_incorrect");
    ++refusedBeforeDelay;
  }
  // Ten refusals pass and the eleventh account meets the delay. Without a delay the loop would end
  // with 12 and a wait of 0, and both checks would fail.
  EXPECT_EQ(refusedBeforeDelay, 10);
  EXPECT_GE(firstWait, 1);
  // Every account from that address waits, even with the right password.
  EXPECT_EQ(Login(kEmail, kPassword)->status, 429);
  clock.Advance(firstWait * 1000);
  EXPECT_EQ(Login(kEmail, kPassword)->body, "ok");
}

// The replies also fix the order of the checks: login first, then password, then application name.
TEST_P(AccountTest, SqlMetacharactersInLoginFieldsFindNobody) {
  for (const char* raw : {"' OR '1'='1", "amina@example.org' --", "\"; DROP TABLE learners; --",
                          "%' OR email LIKE '%"}) {
    const std::string n = raw;
    SCOPED_TRACE(n);
    EXPECT_EQ(Login(n, n, n)->body, "user_not_found");
    EXPECT_EQ(Login(kEmail, kPassword, n)->body, "app_name_not_found");
    EXPECT_EQ(Login(kEmail, n, n)->body, "password_incorrect");
    EXPECT_EQ(UserId(n, n)->status, 404);
    // Each round adds failed logins, and a pending delay would turn the next round's expected
    // texts into 429 replies.
    clock.Advance(3600 * 1000);  // past any delay
  }
  EXPECT_EQ(Count("learners"), 1);
}

// Borrows the account fixture for its helpers. The tests registered for AccountTest are not run
// again under this name.
class TrainingTest : public AccountTest {
 protected:
  // Encodes the response itself but sends login and password as given. Quiz 3 and score 1 are
  // fixed, and the count query below relies on them.
  httplib::Result Survey(const std::string& login, const std::string& password,
                         const std::string& response,
                         const std::string& appId = std::to_string(kAppId),
                         const std::optional<std::string>& key = std::nullopt) {
    return PostForm("/app_dev.php/api/training_quiz_response",
                    {{"login", login},
                     {"password", password},
                     {"appId", appId},
                     {"quizId", "3"},
                     {"score", "1"},
                     {"response", B64(response)}},
                    key);
  }
};

TEST_P(TrainingTest, SurveyAnswersAreDecodedAndLinkedToTheLearner) {
  const std::string arabic = "\u0646\u0639\u0645\u060C \u0643\u062B\u064A\u0631\u0627";
  // The survey encodes the login the panel holds: once, or twice with encryption.
  auto once = Survey(B64(kEmail), B64(kPassword), arabic, std::to_string(kAppId), "s-1");
  auto twice = Survey(B64(B64(kEmail)), B64(B64(kPassword)), "Très bien");
  // Same request id as the first post, so it is answered "ok" without a new row; that is why three
  // posts leave two answers.
  auto replay = Survey(B64(kEmail), B64(kPassword), arabic, std::to_string(kAppId), "s-1");
  ASSERT_TRUE(once && twice && replay);
  EXPECT_EQ(once->body, "ok");
  EXPECT_EQ(twice->body, "ok");
  EXPECT_EQ(replay->body, "ok");
  EXPECT_EQ(Count("survey_answers"), 2);
  EXPECT_EQ(One("SELECT response FROM survey_answers ORDER BY id LIMIT 1"), arabic);
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM survey_answers WHERE user_id = $1 AND quiz_id = 3 AND score = 1",
          {std::stoll(LearnerId())}),
      "2");
  // An empty answer is the Base64 of the empty text.
  EXPECT_EQ(Survey(B64(kEmail), B64(kPassword), "")->body, "ok");
}

TEST_P(TrainingTest, RefusedSurveyPostsAreKeptWithTheirReason) {
  struct Case {
    const char* name;
    // httplib::Result can be moved but not copied, so the cases live in a plain array and are
    // visited by reference.
    httplib::Result res;
    int status;
    const char* body;
  };
  Admin({"apps", "add"}, {{"name", "other_course"}, {"id", "8"}}, "another secret");
  // The requests are sent while this array is being filled, from top to bottom, before the loop
  // checks the first reply.
  Case cases[] = {
      {"wrong password", Survey(B64(kEmail), B64("nope"), "x"), 403, "refused: password_incorrect"},
      {"unknown learner", Survey(B64("who@example.org"), B64("x"), "x"), 403,
       "refused: user_not_found"},
      {"not enrolled", Survey(B64(kEmail), B64(kPassword), "x", "8"), 403,
       "refused: the learner is not enrolled in application 8"},
      {"app id not a number",
       Survey(B64(kEmail), B64(kPassword), "x", "7; DROP TABLE survey_answers"), 400,
       "refused: appId, quizId and score must be decimal numbers"},
      {"missing field",
       PostForm("/app_dev.php/api/training_quiz_response", {{"login", B64(kEmail)}}), 400,
       "refused: the form has no password field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.res);
    EXPECT_EQ(c.res->status, c.status);
    EXPECT_EQ(c.res->body, c.body);
  }
  // One row for each of the five cases, whether the status was 400 or 403.
  EXPECT_EQ(Count("quarantine"), 5);
  EXPECT_EQ(Count("survey_answers"), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, AccountTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);
// A derived fixture is a test suite of its own and needs its own instantiation to run on both
// databases.
INSTANTIATE_TEST_SUITE_P(Db, TrainingTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
