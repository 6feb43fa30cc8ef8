// courseserver as a learning record store: statements stored whole with
// `stored` and `authority`, the same id taken again (204) or refused with
// other contents (409), the filters, the "more" paging, Basic auth per
// registered key, and bad statements refused with their reason.
#include <rapidjson/document.h>

#include <sstream>

#include "crypto.h"
#include "lrs.h"
#include "server_fixture.h"
#include "service.h"

namespace cp::server::test {
namespace {

// The name does double duty. It is the user half of the Basic credentials, and the tests expect to
// find it again as the account name in a stored statement's authority.
constexpr const char* kKey = "player-7";
// The space and the non-ASCII letters are deliberate test material: the secret has to be read as a
// whole line, and the same UTF-8 bytes must come out of registration and out of the Base64 header.
constexpr const char* kLrsSecret = "lrs-secret ünï";

// Builds a predictable id from a number, so Uuid(7) ends in 000000000007. The fixed 4 and 8 are
// the version and variant digits of a random UUID, which keeps the result well formed.
std::string Uuid(int n) {
  // A UUID is 36 characters long, and the last place is for the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}

// A valid statement of the player's shape; `extra` goes inside it.
std::string Statement(const std::string& id, const std::string& verb = "answered",
                      const std::string& actor = "mailto:amina@example.org",
                      const std::string& activity = "urn:courseplay:demo/chapter/1",
                      const std::string& registration = Uuid(999)) {
  // The arguments are pasted into the JSON without escaping, so they must hold no quotes or
  // backslashes. Everything else, the timestamp included, is constant: equal arguments give
  // identical text, which the tests that resend a statement rely on.
  return R"({"id":")" + id + R"(","actor":{"objectType":"Agent","mbox":")" + actor +
         R"("},"verb":{"id":"http://adlnet.gov/expapi/verbs/)" + verb +
         R"(","display":{"en-US":")" + verb + R"("}},"object":{"objectType":"Activity","id":")" +
         activity +
         R"(","definition":{"name":{"fr":"Les bases","ar":"الأساسيات"}}},"result":{"success":true,"score":{"raw":2,"min":0,"max":2}},"context":{"registration":")" +
         registration + R"(","language":"fr"},"timestamp":"2027-01-03T08:00:00.000Z"})";
}

// Runs each test against a started server with one registered key. The helpers send real HTTP
// requests with that key's credentials, and the tests then look at the status, the returned JSON
// or the row count in the database. A test that needs other credentials passes its own headers.
class LrsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the fixture's database and server are used.
    if (IsSkipped() || HasFatalFailure()) return;
    Admin({"lrs-keys", "add"}, {{"app", "course_play_demo"}, {"key", kKey}},
          std::string(kLrsSecret) + "\n");
    Start();
  }
  // Joins key and secret with a colon before encoding, as Basic authentication requires. Passing
  // another secret gives a header that is well formed but should not match.
  httplib::Headers Auth(const std::string& secret = kLrsSecret) const {
    return {{"X-Experience-API-Version", "1.0.3"},
            {"Authorization", "Basic " + Base64Encode(std::string(kKey) + ":" + secret)}};
  }
  httplib::Result Post(const std::string& body, const httplib::Headers& h) const {
    return Client()->Post("/xapi/statements", h, body, "application/json");
  }
  httplib::Result Post(const std::string& body) const { return Post(body, Auth()); }
  // The id goes into the query as it is, which works because a UUID has no characters that need
  // percent-encoding.
  httplib::Result Put(const std::string& id, const std::string& body) const {
    return Client()->Put(("/xapi/statements?statementId=" + id).c_str(), Auth(), body,
                         "application/json");
  }
  // The query brings its own leading question mark and must already be percent-encoded. An empty
  // one asks for the plain list.
  httplib::Result Get(const std::string& query) const {
    return Client()->Get(("/xapi/statements" + query).c_str(), Auth());
  }
  // The ids of a page of statements, in the page's order, and its "more" link.
  std::vector<std::string> Ids(const std::string& body, std::string* more = nullptr) const {
    rapidjson::Document d;
    d.Parse(body.c_str());
    std::vector<std::string> ids;
    // An error body or a single statement gives an empty list and leaves the caller's link
    // untouched, so a caller should pass in a fresh string.
    if (!d.IsObject() || !d.HasMember("statements")) return ids;
    for (const auto& s : d["statements"].GetArray()) ids.push_back(s["id"].GetString());
    if (more) *more = d["more"].GetString();
    return ids;
  }
};

TEST_P(LrsTest, AStatementIsKeptWholeWithStoredAndAuthority) {
  auto res = Post(Statement(Uuid(1)));
  // The result is empty when no response arrived, so this must hold before the status is read.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
  // The answer is an array of ids even when a single statement was posted.
  EXPECT_EQ(res->body, "[\"" + Uuid(1) + "\"]");
  EXPECT_EQ(res->get_header_value("X-Experience-API-Version"), "1.0.3");
  auto got = Get("?statementId=" + Uuid(1));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->status, 200);
  EXPECT_FALSE(got->get_header_value("X-Experience-API-Consistent-Through").empty());
  rapidjson::Document d;
  d.Parse(got->body.c_str());
  ASSERT_TRUE(d.IsObject()) << got->body;
  // The Arabic name sits deep in the object and checks that nested, non-ASCII content comes back
  // unchanged.
  EXPECT_STREQ(d["object"]["definition"]["name"]["ar"].GetString(), "الأساسيات");
  EXPECT_STREQ(d["timestamp"].GetString(), "2027-01-03T08:00:00.000Z");
  EXPECT_TRUE(d.HasMember("stored"));
  // The statement was sent without an authority, so this name can only come from the credentials
  // of the request.
  EXPECT_STREQ(d["authority"]["account"]["name"].GetString(), kKey);
  EXPECT_EQ(Get("?statementId=" + Uuid(2))->status, 404);
}

TEST_P(LrsTest, TheSameIdIsTakenAgainWithTheSameStatementAndRefusedWithAnother) {
  ASSERT_EQ(Put(Uuid(3), Statement(Uuid(3)))->status, 204);
  // A resend (the player's outbox after a crash): taken, nothing changes.
  EXPECT_EQ(Put(Uuid(3), Statement(Uuid(3)))->status, 204);
  EXPECT_EQ(Post(Statement(Uuid(3)))->status, 200);
  // A batch may mix a statement already held with a new one: 3 is known here and 4 is added.
  EXPECT_EQ(Post("[" + Statement(Uuid(3)) + "," + Statement(Uuid(4)) + "]")->status, 200);
  // Only the verb differs from the stored statement, and that is enough for a conflict.
  auto other = Put(Uuid(3), Statement(Uuid(3), "completed"));
  EXPECT_EQ(other->status, 409);
  EXPECT_NE(other->body.find(Uuid(3)), std::string::npos) << other->body;
  EXPECT_EQ(Post(Statement(Uuid(4), "failed"))->status, 409);
  // Only ids 3 and 4 have rows: neither the resends nor the refused versions added any.
  EXPECT_EQ(Count("xapi_statements"), 2);
  // A PUT without its id, or with another id inside.
  EXPECT_EQ(Client()->Put("/xapi/statements", Auth(), Statement(Uuid(5)), "application/json")->status,
            400);
  EXPECT_EQ(Put(Uuid(6), Statement(Uuid(5)))->status, 400);
}

TEST_P(LrsTest, AnArrayIsStoredInOrderAndAStatementWithoutIdGetsOne) {
  const std::string noId = R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://adlnet.gov/expapi/verbs/experienced"},"object":{"id":"urn:x:1"}})";
  auto res = Post("[" + Statement(Uuid(10)) + "," + noId + "," + Statement(Uuid(11)) + "]");
  ASSERT_EQ(res->status, 200) << res->body;
  rapidjson::Document ids;
  ids.Parse(res->body.c_str());
  ASSERT_TRUE(ids.IsArray() && ids.Size() == 3) << res->body;
  EXPECT_EQ(std::string(ids[0].GetString()), Uuid(10));
  // The id is made by the server, so only its length can be checked here. The lists below use the
  // value returned.
  EXPECT_EQ(std::string(ids[1].GetString()).size(), 36u);
  // All three came in one request, so the order within a batch must survive even where their
  // stored times do not tell them apart.
  EXPECT_EQ(Ids(Get("?ascending=true")->body),
            (std::vector<std::string>{Uuid(10), ids[1].GetString(), Uuid(11)}));
  EXPECT_EQ(Ids(Get("")->body),
            (std::vector<std::string>{Uuid(11), ids[1].GetString(), Uuid(10)}));
}

TEST_P(LrsTest, TheFiltersSelectByAgentVerbActivityRegistrationAndTime) {
  // The three statements overlap in pairs: 20 and 22 share the verb, 21 and 22 the agent and
  // registration, 20 and 21 the activity. Each single filter therefore has one statement to leave
  // out.
  ASSERT_EQ(Post("[" + Statement(Uuid(20), "answered", "mailto:amina@example.org", "urn:a:1", Uuid(900)) +
                 "," + Statement(Uuid(21), "completed", "mailto:omar@example.org", "urn:a:1", Uuid(901)) +
                 "," + Statement(Uuid(22), "answered", "mailto:omar@example.org", "urn:a:2", Uuid(901)) + "]")
                ->status,
            200);
  // Appends a further parameter, so each query passed in must already start with a question mark
  // and a first parameter.
  const auto ids = [&](const std::string& query) { return Ids(Get(query + "&ascending=true")->body); };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids("?verb=http%3A%2F%2Fadlnet.gov%2Fexpapi%2Fverbs%2Fanswered"), (V{Uuid(20), Uuid(22)}));
  // The agent filter is a JSON object, percent-encoded: here one with just Omar's mbox.
  EXPECT_EQ(ids("?agent=%7B%22mbox%22%3A%22mailto%3Aomar%40example.org%22%7D"), (V{Uuid(21), Uuid(22)}));
  EXPECT_EQ(ids("?activity=urn%3Aa%3A1"), (V{Uuid(20), Uuid(21)}));
  // Filters narrow each other: the registration alone would give 21 and 22, the verb alone 20 and
  // 22, and only 22 meets both.
  EXPECT_EQ(ids("?registration=" + Uuid(901) + "&verb=http%3A%2F%2Fadlnet.gov%2Fexpapi%2Fverbs%2Fanswered"),
            (V{Uuid(22)}));
  // Stored times: everything so far is before now + 1 s and after now - 1 s.
  clock.Advance(5000);
  ASSERT_EQ(Post(Statement(Uuid(23)))->status, 200);
  // The clock has just moved on by 5000, so a cut 1000 back falls after the first batch and before
  // statement 23.
  const std::string before = TimeText(clock.ms - 1000);
  EXPECT_EQ(ids("?since=" + before), (V{Uuid(23)}));
  EXPECT_EQ(ids("?until=" + before), (V{Uuid(20), Uuid(21), Uuid(22)}));
  EXPECT_EQ(Get("?since=yesterday")->status, 400);
  // An agent of {} identifies nobody and is refused, not treated as a missing filter.
  EXPECT_EQ(Get("?agent=%7B%7D")->status, 400);
}

TEST_P(LrsTest, PagesOfAThousandStatementsFollowTheirMoreLinks) {
  constexpr int kStatements = 1050;
  // Sends 21 batches of 50, with ids running from Uuid(1000) to Uuid(2049).
  for (int batch = 0; batch < kStatements / 50; ++batch) {
    std::string body = "[";
    for (int i = 0; i < 50; ++i) body += (i ? "," : "") + Statement(Uuid(1000 + batch * 50 + i));
    body += "]";
    auto res = Post(body);
    ASSERT_EQ(res->status, 200) << res->body;
  }
  std::vector<std::string> all;
  std::string next = "/xapi/statements?ascending=true&limit=100";
  int pages = 0;
  // The page limit ends the loop if the links never run out. An empty link marks the last page.
  while (!next.empty() && pages < 50) {
    auto page = Client()->Get(next.c_str(), Auth());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << page->body;
    std::string more;
    for (const std::string& id : Ids(page->body, &more)) all.push_back(id);
    // The link is used as the next request path unchanged, so it must be relative to the host and
    // carry the ordering and limit along.
    next = more;
    ++pages;
  }
  // 1050 statements at 100 a page make ten full pages and a last one of 50.
  EXPECT_EQ(pages, 11);
  ASSERT_EQ(all.size(), static_cast<size_t>(kStatements));
  // Comparing every position shows that no statement is lost or repeated where one page ends and
  // the next begins.
  for (int i = 0; i < kStatements; ++i) EXPECT_EQ(all[static_cast<size_t>(i)], Uuid(1000 + i));
  // Newest first by default, with the default page size.
  std::string more;
  const auto first = Ids(Get("")->body, &more);
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(first.front(), Uuid(1000 + kStatements - 1));
  EXPECT_FALSE(more.empty());
}

TEST_P(LrsTest, OnlyARegisteredKeyWithItsSecretAndTheVersionHeaderGetsIn) {
  EXPECT_EQ(Post(Statement(Uuid(30)), Auth("wrong"))->status, 401);
  EXPECT_EQ(Post(Statement(Uuid(30)), {{"X-Experience-API-Version", "1.0.3"}})->status, 401);
  httplib::Headers noVersion = Auth();
  noVersion.erase("X-Experience-API-Version");
  // The credentials are right here, so the missing version header alone causes the 400.
  EXPECT_EQ(Post(Statement(Uuid(30)), noVersion)->status, 400);
  EXPECT_EQ(Client()->Get("/xapi/statements", {{"X-Experience-API-Version", "1.0.3"}})->status, 401);
  EXPECT_EQ(Count("xapi_statements"), 0);
  // The secret is kept as a digest only.
  EXPECT_EQ(One("SELECT COUNT(*) FROM lrs_keys WHERE secret_hash LIKE $1",
                {"%" + std::string(kLrsSecret) + "%"}),
            "0");
  // This request carries neither credentials nor a version header, and is still answered.
  auto about = Client()->Get("/xapi/about");
  ASSERT_TRUE(about);
  EXPECT_EQ(about->status, 200);
  EXPECT_NE(about->body.find("1.0.3"), std::string::npos);
}

TEST_P(LrsTest, ABadStatementIsRefusedWithItsReasonAndItsBatchIsNotStored) {
  // The reason is only a fragment looked for in the response body, so the wording around it may
  // change freely.
  struct Case {
    std::string body, reason;
  };
  const std::vector<Case> cases = {
      {"not json", "not JSON"},
      {R"({"verb":{"id":"http://x/v"},"object":{"id":"urn:a"}})", "actor is required"},
      {R"({"actor":{"name":"no identifier"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"}})",
       "exactly one of mbox"},
      {R"({"actor":{"mbox":"amina@example.org"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"}})",
       "mailto:"},
      {R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"answered"},"object":{"id":"urn:a"}})",
       "verb.id must be an IRI"},
      {R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"}})", "object is required"},
      {R"({"id":"42","actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"}})",
       "id must be a UUID"},
      {R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"},"result":{"score":{"raw":5,"min":0,"max":2}}})",
       "raw must lie between"},
      {R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"},"context":{"registration":"run-1"}})",
       "registration must be a UUID"},
      {R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"},"timestamp":"today"})",
       "timestamp"},
      {R"({"actor":{"mbox":"mailto:a@b.c"},"verb":{"id":"http://x/v"},"object":{"id":"urn:a"},"colour":"red"})",
       "unknown property 'colour'"},
      {"[" + Statement(Uuid(40)) + ",{\"verb\":1}]", "statement 2: actor is required"},
      {"[" + Statement(Uuid(41)) + "," + Statement(Uuid(41)) + "]", "twice"},
  };
  for (const Case& c : cases) {
    auto res = Post(c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << c.body;
    EXPECT_NE(res->body.find(c.reason), std::string::npos) << c.body << " -> " << res->body;
  }
  // Counted after the whole loop, this also covers the last two cases, where a valid statement
  // comes first in a batch that is then refused.
  EXPECT_EQ(Count("xapi_statements"), 0);
}

TEST_P(LrsTest, AKeyIsForARegisteredApplicationAndItsSecretIsReplacedByTheNextOne) {
  std::string message;
  // The secret is usable, so the unknown application is the only cause of failure.
  std::istringstream in("secret\n");
  EXPECT_EQ(AddLrsKey(db(), "no_such_course", "k2", in, &message), 1);
  EXPECT_NE(message.find("unknown application"), std::string::npos) << message;
  std::istringstream none("");
  EXPECT_EQ(AddLrsKey(db(), kApp, "k2", none, &message), 1);
  EXPECT_NE(message.find("secret on standard input"), std::string::npos) << message;
  // Registers the same key name as SetUp did, while the server is already running. The next two
  // requests show that the change takes effect without a restart.
  Admin({"lrs-keys", "add"}, {{"app", kApp}, {"key", kKey}}, "the new one\n");
  EXPECT_EQ(Post(Statement(Uuid(60)))->status, 401);
  EXPECT_EQ(Post(Statement(Uuid(60)), Auth("the new one"))->status, 200);
}

TEST_P(LrsTest, AVoidedStatementIsFoundOnlyAsVoided) {
  ASSERT_EQ(Post(Statement(Uuid(50)))->status, 200);
  // Voiding is itself a statement: it has the voided verb, and its object is a reference to the id
  // being withdrawn.
  const std::string voiding =
      R"({"id":")" + Uuid(51) +
      R"(","actor":{"mbox":"mailto:prof@example.org"},"verb":{"id":"http://adlnet.gov/expapi/verbs/voided"},"object":{"objectType":"StatementRef","id":")" +
      Uuid(50) + R"("}})";
  ASSERT_EQ(Post(voiding)->status, 200);
  EXPECT_EQ(Get("?statementId=" + Uuid(50))->status, 404);
  EXPECT_EQ(Get("?voidedStatementId=" + Uuid(50))->status, 200);
  // The voided statement leaves the ordinary lists, while the one that voided it stays.
  EXPECT_EQ(Ids(Get("")->body), (std::vector<std::string>{Uuid(51)}));
}

}  // namespace

// Runs the whole suite once per database, so any expectation added above has to hold on both.
INSTANTIATE_TEST_SUITE_P(Db, LrsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace cp::server::test
