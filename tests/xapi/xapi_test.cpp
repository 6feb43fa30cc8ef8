// The learning records on the player's side: the JSON forms the statements
// need, statement ids and times, the LRS settings (address and key file
// rules), and the outbox target that sends statements in batches to a real
// local HTTP server: its headers, the replies that mean delivered, refused
// (kept aside with the reason), one by one or later; no secret in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>

#include "account/login_panel.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/outbox.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"
#include "xapi/learning_record.h"
#include "xapi/lrs.h"
#include "xapi/statement.h"

namespace cp {
namespace {

using test::ReceivedRequest;
using test::ServerReply;

using test::ReadFile;

// --- the JSON forms

struct Tagged {
  // The four members cover the cases that differ: an optional that vanishes when absent, a keyed
  // list that is always written, a keyed list that may vanish, and a plain optional that stays as
  // null.
  std::optional<std::string> maybe;
  LanguageMap names;
  std::optional<LanguageMap> more;
  std::optional<int> plain;
  // The order of these calls is the order of the members in the JSON text, which the tests compare
  // as a whole string.
  static void Describe(TypeBuilder& t) {
    t.Field("maybe", &Tagged::maybe, JsonForm::OmitAbsent);
    t.Field("names", &Tagged::names, JsonForm::Keyed);
    t.Field("more", &Tagged::more, JsonForm::Keyed | JsonForm::OmitAbsent);
    t.Field("plain", &Tagged::plain);
  }
};

TEST(JsonForms, AbsentMembersAreLeftOutAndKeyedListsAreObjects) {
  Tagged t;
  t.names = {{"fr", "Les bases"}, {"ar", "الأساسيات"}};
  // `maybe` and `more` are unset and leave no trace, while `plain` is just as unset but lacks
  // OmitAbsent, so it is written as null. The languages keep the order of the list: "fr" stays
  // before "ar".
  EXPECT_EQ(ToJson(t), R"({"names":{"fr":"Les bases","ar":"الأساسيات"},"plain":null})");
  t.maybe = "here";
  t.more = LanguageMap{{"en-US", "answered"}};
  const std::string text = ToJson(t);
  EXPECT_EQ(text,
            R"({"maybe":"here","names":{"fr":"Les bases","ar":"الأساسيات"},"more":{"en-US":"answered"},"plain":null})");
  Tagged back;
  ASSERT_TRUE(FromJson(text, back));
  ASSERT_EQ(back.names.size(), 2u);
  // Reading back keeps the order too, so the second key of the object becomes index 1.
  EXPECT_EQ(back.names[1].language, "ar");
  EXPECT_EQ(back.names[1].text, "الأساسيات");
  ASSERT_TRUE(back.more);
  EXPECT_EQ((*back.more)[0].text, "answered");
  EXPECT_FALSE(FromJson(R"({"names":["fr"]})", back));  // a keyed list is an object
}

TEST(Statements, IdsAreVersion4UuidsAndTimesAreUtcWithMilliseconds) {
  // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the variant
  // bits. Upper-case hex digits do not match.
  const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = NewUuid();
    ASSERT_TRUE(std::regex_match(id, uuid)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeated id would leave 999 or fewer.
  EXPECT_EQ(seen.size(), 1000u);
  // The milliseconds always take three digits: 5 ms has to be written as .005, and the time ends
  // in Z rather than an offset.
  EXPECT_TRUE(std::regex_match(XapiTimestampNow(),
                               std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")));
}

TEST(Statements, AStatementHasNoNullsAndItsNamesAreLanguageMaps) {
  XapiStatement s;
  s.id = NewUuid();
  s.actor.account = XapiAccount{"http://127.0.0.1:8080", "42"};
  s.verb = AdlVerb("answered");
  s.object.id = "urn:courseplay:demo/chapter/1/subchapter/1/case/5";
  s.object.definition = XapiDefinition{{{"fr", "Q ?"}, {"ar", "س؟"}},
                                       std::string(kXapiActivityTypeBase) + "cmi.interaction",
                                       "choice"};
  // The score is given as scaled, raw, min, max. The nullopt stands between success and response
  // and must leave no member there in the text checked below.
  s.result = XapiResult{XapiScore{1.0f, 2, 0, 2}, true, std::nullopt, "Oui"};
  s.context.registration = NewUuid();
  s.context.language = "ar";
  s.timestamp = XapiTimestampNow();
  const std::string text = ToJson(s);
  // This searches the whole text, so none of the sample values above may contain the word "null"
  // themselves.
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("name":{"fr":"Q ?","ar":"س؟"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("verb":{"id":"http://adlnet.gov/expapi/verbs/answered","display":{"en-US":"answered"}})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("result":{"score":{"scaled":1.0,"raw":2,"min":0,"max":2},"success":true,"response":"Oui"})"),
            std::string::npos)
      << text;
}

// --- the LRS settings

class LrsTest : public test::EngineTest {
 protected:
  // The LRS settings outlive a single test object, so they are cleared here, or the next test
  // would start with this one's address and key.
  void TearDown() override {
    ResetLrs();
    EngineTest::TearDown();
  }
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // mode changes. Setting the mode afterwards also makes it exact whatever the umask, and lets a
  // 0400 file be written first.
  std::string KeyFile(const std::string& text, mode_t mode) {
    const std::string path = dataDir.str() + "/lrs-" + std::to_string(files++) + ".key";
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }
  // Numbers the key files so that each call gets a fresh path and never has to reopen an earlier
  // file that may be read-only.
  int files = 0;
};

TEST_F(LrsTest, TheKeyFileMustBeTheOwnersAloneAndHoldKeyColonSecret) {
  struct Case {
    std::string text;
    mode_t mode;
    const char* why;  // empty: accepted
  };
  // A line may end in LF or CRLF, and 0400 is as good as 0600. Any group or other read bit refuses
  // the file, even when its text is right. An empty file gets the same message as a missing one.
  const std::vector<Case> cases = {
      {"player:s3cret\n", 0600, ""},
      {"player:s3cret\r\n", 0400, ""},
      {"player:s3cret\n", 0644, "is readable by others (mode 644)"},
      {"player:s3cret\n", 0640, "chmod 600"},
      {"player:s3cret\n", 0660, "readable by others"},
      {"no colon here\n", 0600, "expected one line KEY:SECRET"},
      {":secret\n", 0600, "expected one line KEY:SECRET"},
      {"key:\n", 0600, "expected one line KEY:SECRET"},
      {"", 0600, "cannot be read"},
  };
  for (const Case& c : cases) {
    const std::string file = KeyFile(c.text, c.mode);
    std::string why;
    const bool ok = ConfigureLrs("http://127.0.0.1:9/xapi", file, why);
    EXPECT_EQ(ok, std::string(c.why).empty()) << c.text << ": " << why;
    if (!ok) EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;  // never in a message
    // Clears an accepted case's settings so that the next row is judged alone.
    ResetLrs();
  }
  std::string why;
  EXPECT_FALSE(ConfigureLrs("http://127.0.0.1:9/xapi", dataDir.str() + "/none.key", why));
  EXPECT_NE(why.find("cannot be read"), std::string::npos);
  EXPECT_FALSE(log.Contains("s3cret"));
}

TEST_F(LrsTest, TheLrsIsRefusedOffTheLoopbackUnlessHttps) {
  const std::string key = KeyFile("k:s\n", 0600);
  struct Case {
    const char* url;
    bool ok;
  };
  // Plain http passes only for the loopback, with or without a port. The host
  // 127.0.0.1.example.org begins like the loopback address but is another machine, so a prefix
  // comparison would wrongly let it through. Being on the loopback does not help ftp.
  for (const Case& c : {Case{"http://127.0.0.1:8080/xapi", true}, Case{"http://localhost/xapi", true},
                        Case{"https://lrs.example.org/xapi/", true},
                        Case{"http://lrs.example.org/xapi", false},
                        Case{"http://127.0.0.1.example.org/xapi", false},
                        Case{"ftp://127.0.0.1/xapi", false}}) {
    std::string why;
    EXPECT_EQ(ConfigureLrs(c.url, key, why), c.ok) << c.url << ": " << why;
    if (!c.ok) EXPECT_NE(why.find("the LRS"), std::string::npos) << why;
    ResetLrs();
  }
  std::string why;
  ASSERT_TRUE(ConfigureLrs("https://lrs.example.org/xapi/", key, why));
  // The base address was given with a trailing slash, which must not turn into a double slash
  // before "statements".
  EXPECT_EQ(LrsStatementsUrl(), "https://lrs.example.org/xapi/statements");
}

TEST_F(LrsTest, WithoutAnLrsNoStatementIsMade) {
  // An empty address is how the absence of an LRS shows; the calls below must then neither queue a
  // post nor log anything.
  ASSERT_TRUE(LrsStatementsUrl().empty());
  xapi::CourseStarted("fr");
  xapi::Answered({.response = "Oui", .success = true, .raw = 2, .max = 2});
  xapi::CourseCompleted();
  xapi::Terminated();
  EXPECT_EQ(Outbox::Get().Pending(), 0u);
  EXPECT_FALSE(log.ContainsPrefix("xapi: "));
}

// --- sending through the outbox

class LrsSendingTest : public LrsTest {
 protected:
  void SetUp() override {
    LrsTest::SetUp();
    lrs.Handle("/xapi/statements", [this](const ReceivedRequest& r) {
      std::lock_guard lock(mutex);
      // Once the script is used up, or when a test sets none, every request is accepted.
      if (replies.empty()) return ServerReply{200, "[]", "application/json"};
      // The reply is copied before the erase, which destroys the element. Each request uses up one
      // reply, so the script maps to requests in order of arrival.
      ServerReply reply = replies.front();
      replies.erase(replies.begin());
      (void)r;
      return reply;
    });
    std::string why;
    ASSERT_TRUE(ConfigureLrs(lrs.Url("/xapi"), KeyFile("player-1:the secret\n", 0600), why)) << why;
  }
  // Runs frames until `done` or 20 s of real time.
  bool RunUntil(const std::function<bool()>& done, float step = 0.25f) {
    // The limit is on the real clock, because the server is a real one, while `step` is only the
    // time each Tick is told has passed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Engine::Get().Tick(step);
      Http().Drain(0.01);
    }
    // Asks once more, so a condition met during the last pass counts; false means the time ran
    // out.
    return done();
  }
  // Queues one statement's JSON text under the "statement" field. The xapi target takes that text
  // as an array element, so {"n":1} sent alone arrives as [{"n":1}].
  void Send(const std::string& item) {
    OutboxPost post;
    post.url = LrsStatementsUrl();
    post.fields = {{"statement", item}};
    post.target = kXapiTarget;
    (void)Outbox::Get().Post(std::move(post));
  }
  // Replaces whatever is left of the earlier script rather than adding to it. The lock is the one
  // the server's handler takes.
  void Replies(std::vector<ServerReply> list) {
    std::lock_guard lock(mutex);
    replies = std::move(list);
  }
  // The items of each request, as the JSON arrays' texts.
  std::vector<std::string> Bodies() {
    std::vector<std::string> out;
    for (const ReceivedRequest& r : lrs.Requests()) out.push_back(r.body);
    return out;
  }

  test::TestHttpServer lrs;
  std::mutex mutex;
  std::vector<ServerReply> replies;
};

TEST_F(LrsSendingTest, StatementsGoInOrderAsJsonArraysWithTheVersionAndBasicAuth) {
  for (int i = 1; i <= 6; ++i) Send(R"({"n":)" + std::to_string(i) + "}");
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  // The first goes at once; the five queued behind it go together.
  EXPECT_EQ(Bodies(), (std::vector<std::string>{R"([{"n":1}])",
                                                R"([{"n":2},{"n":3},{"n":4},{"n":5},{"n":6}])"}));
  for (const ReceivedRequest& r : lrs.Requests()) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.contentType, "application/json");
    EXPECT_EQ(r.Header("X-Experience-API-Version"), "1.0.3");
    // The expected value is built from the key file's line without its newline, so a line end left
    // in the credentials would fail here.
    EXPECT_EQ(r.Header("Authorization"), "Basic " + LoginPanel::EncryptData("player-1:the secret"));
  }
  // The statements wait in a queue of their own at their server.
  EXPECT_TRUE(log.Contains("outbox: every post to http://127.0.0.1:" + std::to_string(lrs.port()) +
                           " (xapi) has been taken"));
}

TEST_F(LrsSendingTest, AnLrsThatIsDownOrRefusesTheKeyGetsThemLaterAndTheFileHoldsNoSecret) {
  // Three failures that must all mean "later". The fourth request finds the script empty and is
  // accepted, which gives the four bodies counted below.
  Replies({ServerReply{503, "down"}, ServerReply{401, "who are you"}, ServerReply{429, "slow down"}});
  Send(R"({"n":1})");
  Send(R"({"n":2})");
  ASSERT_TRUE(RunUntil([&] { return lrs.Requests().size() >= 2; }));
  // Two tries have failed by now, and neither may have dropped an item.
  EXPECT_EQ(Outbox::Get().Pending(), 2u);
  const std::string file = ReadFile(dataDir.path() / "Outbox.json");
  // The statement is stored as a string inside the file's own JSON, so its quotes appear there
  // with backslashes.
  EXPECT_NE(file.find(R"(\"n\":2)"), std::string::npos) << file;
  EXPECT_EQ(file.find("the secret"), std::string::npos);
  // The encoded form gives the secret away as well, so it is looked for separately.
  EXPECT_EQ(file.find(LoginPanel::EncryptData("player-1:the secret")), std::string::npos);
  EXPECT_NE(file.find(R"("target":"xapi")"), std::string::npos);
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  const std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 4u);
  // Only the last body is compared: by then both statements are waiting and go as one batch, in
  // their original order.
  EXPECT_EQ(bodies.back(), R"([{"n":1},{"n":2}])");
  // None of the three statuses may count as a refusal for good, so nothing is set aside.
  EXPECT_FALSE(std::filesystem::exists(dataDir.path() / "OutboxRefused.json"));
  EXPECT_FALSE(log.Contains("the secret"));
}

TEST_F(LrsSendingTest, ARefusedBatchIsToldApartOneByOne) {
  // 1 goes alone (taken); 2-5 go together and are refused; then one by one:
  // 2 taken, 3 refused for good (kept with the reason), 4 known (409: taken), 5 taken.
  Replies({ServerReply{200, "[]"}, ServerReply{400, "refused: statement 2: actor is required"},
           ServerReply{200, "[]"}, ServerReply{400, "refused: actor is required\nmore"},
           ServerReply{409, "refused: held already"}, ServerReply{200, "[]"}});
  for (int i = 1; i <= 5; ++i) Send(R"({"n":)" + std::to_string(i) + "}");
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(Bodies(), (std::vector<std::string>{R"([{"n":1}])", R"([{"n":2},{"n":3},{"n":4},{"n":5}])",
                                                R"([{"n":2}])", R"([{"n":3}])", R"([{"n":4}])",
                                                R"([{"n":5}])"}));
  const std::string refused = ReadFile(dataDir.path() / "OutboxRefused.json");
  EXPECT_NE(refused.find(R"(\"n\":3)"), std::string::npos) << refused;
  // The 409 says the server already holds statement 4, so it must not be listed among the refused.
  EXPECT_EQ(refused.find(R"(\"n\":4)"), std::string::npos) << refused;
  // The server's reply had a second line, "more". The closing quote right after "required" shows
  // that only the first line is kept as the reason.
  EXPECT_NE(refused.find(R"("reason":"refused: actor is required")"), std::string::npos) << refused;
  // The count is 1 although the batch held four: the refusal that gets reported is that of
  // statement 3 sent alone.
  EXPECT_TRUE(log.ContainsPrefix("outbox: " + LrsStatementsUrl() +
                                 " refused 1 item(s) (status 400: refused: actor is required)"));
}

TEST_F(LrsSendingTest, LeftOverStatementsWaitForTheirDestinationAndGoWhenItIsBack) {
  // Undoes the setup's configuration, so the xapi target has no destination when the post is
  // queued.
  ResetLrs();
  OutboxPost post;
  // The address is built from the server, not through Send(), because LrsStatementsUrl() is empty
  // without an LRS.
  post.url = lrs.Url("/xapi/statements");
  post.fields = {{"statement", R"({"n":7})"}};
  post.target = kXapiTarget;
  (void)Outbox::Get().Post(std::move(post));
  Run(5);
  EXPECT_TRUE(lrs.Requests().empty());
  EXPECT_TRUE(log.ContainsPrefix("outbox: a post to " + lrs.Url("/xapi/statements") +
                                 " waits for its destination (xapi)"));
  std::string why;
  ASSERT_TRUE(ConfigureLrs(lrs.Url("/xapi"), KeyFile("k:s\n", 0600), why));
  // A later start reads it from the file and sends it.
  test::TempDir elsewhere;
  // Calling Outbox::Get() while the data folder is elsewhere makes the outbox leave its queue in
  // memory. After the path is set back, the statement has to come from the saved file. Without the
  // call in between, the change of folder would go unnoticed.
  DataFolder::SetPath(elsewhere.str());
  (void)Outbox::Get();
  DataFolder::SetPath(dataDir.str());
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  // Exactly one request: the reload must neither lose the statement nor send it twice.
  EXPECT_EQ(Bodies(), (std::vector<std::string>{R"([{"n":7}])"}));
}

}  // namespace
}  // namespace cp
