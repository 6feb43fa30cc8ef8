// The results page reads the learning records too: a learner known only
// through the LRS still gets a row, with their answers and chapters.
#include "crypto.h"
#include "results_fixture.h"
#include "results_query.h"

namespace cp::server::test {
namespace {

// Sends xAPI statements through the LRS endpoint, then reads them back as a logged-in teacher,
// once as CSV and once as the HTML page. The key and secret in PostStatements must match those
// given to lrs-keys add, so that command has to run before the first post. Statement glues its
// JSON together without escaping, so its arguments must already be valid JSON fragments or plain
// text.
class ResultsXapiTest : public ResultsTest {
 protected:
  void PostStatements(const std::string& body) {
    auto res = Client()->Post(
        "/xapi/statements",
        {{"X-Experience-API-Version", "1.0.3"},
         {"Authorization", "Basic " + Base64Encode(std::string("player-1:s3cret"))}},
        body, "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  }
  // actor goes in as raw JSON. success is the bare JSON word "true" or "false", and nullptr leaves
  // the whole result member out.
  static std::string Statement(const std::string& actor, const std::string& verb,
                               const std::string& activity, const char* success) {
    return R"({"actor":)" + actor + R"(,"verb":{"id":"http://adlnet.gov/expapi/verbs/)" + verb +
           R"("},"object":{"id":"urn:courseplay:demo)" + activity + R"("})" +
           (success ? std::string(R"(,"result":{"success":)") + success + "}" : "") + "}";
  }
};

TEST_P(ResultsXapiTest, LearnersOfTheLearningRecordsGetTheirRowWithAnswersAndChapters) {
  Admin({"lrs-keys", "add"}, {{"app", kApp}, {"key", "player-1"}}, "s3cret\n");
  const std::string amina = R"({"mbox":"mailto:amina@example.org"})";
  const std::string someone =
      R"({"account":{"homePage":"http://127.0.0.1:8080","name":"5d9c1a7e-0000-4000-8000-000000000001"}})";
  // Expected counts: amina has 4 statements, 2 of them answers, 1 right, and 1 completed chapter,
  // since completing subchapter 1 is not counted as a chapter. The account learner has 2
  // statements but 1 answer, because "experienced" is not an answer.
  PostStatements("[" + Statement(amina, "answered", "/chapter/1/subchapter/1/case/5", "true") + "," +
                 Statement(amina, "answered", "/chapter/1/subchapter/1/case/6", "false") + "," +
                 Statement(amina, "completed", "/chapter/1/subchapter/1", "true") + "," +
                 Statement(amina, "completed", "/chapter/1", "true") + "," +
                 Statement(someone, "answered", "/chapter/2/subchapter/1/case/1", "true") + "," +
                 Statement(someone, "experienced", "/chapter/2/subchapter/1/case/2", nullptr) + "]");
  auto client = Client();
  httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
  auto csv = client->Get(("/results/course.csv?app=" + std::to_string(kAppId) + "&table=xapi").c_str(), h);
  ASSERT_TRUE(csv);
  ASSERT_EQ(csv->status, 200);
  // After the byte-order mark; the time column names the server's zone.
  ASSERT_TRUE(csv->body.starts_with("\xEF\xBB\xBF"));
  const std::string body = csv->body.substr(3);
  EXPECT_EQ(body.substr(0, body.find("\r\n")),
            "learner,statements,answers,right_answers,chapters_completed,last_stored_at (" +
                ServerZone() + ")");
  // The leading line break ties the match to the start of a row, and the trailing comma stops it
  // before the storage time, which varies.
  EXPECT_NE(body.find("\r\n5d9c1a7e-0000-4000-8000-000000000001 (http://127.0.0.1:8080),2,1,1,0,"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\r\namina@example.org,4,2,1,1,"), std::string::npos) << body;
  auto page = client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h);
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<section id=\"xapi\">"), std::string::npos);
  EXPECT_NE(page->body.find("amina@example.org"), std::string::npos);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Db, ResultsXapiTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace cp::server::test
