// The teachers' results page: login, session cookie, CSRF tokens, the tables
// and their CSV, over HTTP and in a real headless Chromium.
#include <filesystem>
#include <fstream>
#include <regex>

#include "crypto.h"
#include "results_fixture.h"

namespace cp::server::test {
namespace {

TEST_P(ResultsTest, WithoutASessionEveryPageLeadsToTheLogin) {
  auto client = Client();
  const std::string app = std::to_string(kAppId);
  for (const std::string& path : {std::string("/results"), "/results/course?app=" + app,
                                  "/results/course.csv?app=" + app + "&table=survey"}) {
    auto res = client->Get(path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303) << path;
    EXPECT_EQ(res->get_header_value("Location"), "/results/login");
  }
  auto forged = client->Get("/results", {{"Cookie", "cs_session=" + RandomToken()}});
  EXPECT_EQ(forged->status, 303);
  auto post = client->Post("/results/key", "app=" + app + "&question=q&answer=a",
                           "application/x-www-form-urlencoded");
  EXPECT_EQ(post->status, 403);
  EXPECT_EQ(Count("answer_key"), 0);
}

TEST_P(ResultsTest, TheSessionCookieIsHttpOnlyAndSameSiteAndOnlyItsDigestIsStored) {
  auto client = Client();
  auto page = client->Get("/results/login");
  const std::string loginCookie = page->get_header_value("Set-Cookie");
  EXPECT_NE(loginCookie.find("; HttpOnly; SameSite=Strict"), std::string::npos);
  const std::string token = loginCookie.substr(9, loginCookie.find(';') - 9);
  httplib::Headers h{{"Cookie", "cs_login=" + token}};
  auto res =
      client->Post("/results/login", h,
                   EncodeForm({{"csrf", token}, {"name", "prof"}, {"password", kAdminPassword}}),
                   "application/x-www-form-urlencoded");
  ASSERT_EQ(res->status, 303);
  std::string session;
  for (const auto& [k, v] : res->headers)
    if (k == "Set-Cookie" && v.starts_with("cs_session=")) session = v;
  EXPECT_NE(session.find("; Path=/results; HttpOnly; SameSite=Strict"), std::string::npos)
      << session;
  const std::string value = session.substr(11, session.find(';') - 11);
  EXPECT_EQ(Count("sessions"), 1);
  EXPECT_EQ(One("SELECT token_hash FROM sessions"), Digest(value));
  EXPECT_TRUE(One("SELECT password_hash FROM admins").starts_with("$argon2id$"));
}

TEST_P(ResultsTest, LoginFormsWithoutTheirTokenOrWithAWrongPasswordAreRefused) {
  auto client = Client();
  // No login cookie, or a token that does not match it.
  auto noCookie = client->Post(
      "/results/login", EncodeForm({{"csrf", "x"}, {"name", "prof"}, {"password", kAdminPassword}}),
      "application/x-www-form-urlencoded");
  EXPECT_EQ(noCookie->status, 403);
  auto mismatch = client->Post(
      "/results/login", {{"Cookie", "cs_login=" + RandomToken()}},
      EncodeForm({{"csrf", RandomToken()}, {"name", "prof"}, {"password", kAdminPassword}}),
      "application/x-www-form-urlencoded");
  EXPECT_EQ(mismatch->status, 403);
  EXPECT_EQ(Count("sessions"), 0);
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(LoginCookie(*client, "wrong", &status), "");
    EXPECT_EQ(status, 401);
  }
  EXPECT_EQ(LoginCookie(*client, kAdminPassword, &status), "");
  EXPECT_EQ(status, 429);
  clock.Advance(2000);
  EXPECT_NE(LoginCookie(*client), "");
}

TEST_P(ResultsTest, FormsNeedTheSessionsCsrfToken) {
  Seed();
  auto client = Client();
  const std::string cookie = LoginCookie(*client);
  ASSERT_FALSE(cookie.empty());
  const std::string csrf = Csrf(*client, cookie);
  ASSERT_FALSE(csrf.empty());
  httplib::Headers h{{"Cookie", "cs_session=" + cookie}};
  const FormFields mark = {
      {"app", std::to_string(kAppId)}, {"question", "Combien font 2 + 2 ?"}, {"answer", "4"}};
  for (const std::string& token : {std::string(), std::string("forged"), RandomToken()}) {
    FormFields f = mark;
    if (!token.empty()) f.emplace_back("csrf", token);
    auto res = client->Post("/results/key", h, EncodeForm(f), "application/x-www-form-urlencoded");
    EXPECT_EQ(res->status, 403);
  }
  EXPECT_EQ(Count("answer_key"), 0);
  FormFields f = mark;
  f.emplace_back("csrf", csrf);
  auto ok = client->Post("/results/key", h, EncodeForm(f), "application/x-www-form-urlencoded");
  EXPECT_EQ(ok->status, 303);
  EXPECT_EQ(One("SELECT answer FROM answer_key"), "4");
  // Logging out needs the token too; afterwards the cookie is worth nothing.
  EXPECT_EQ(client->Post("/results/logout", h, "", "application/x-www-form-urlencoded")->status,
            403);
  EXPECT_EQ(client
                ->Post("/results/logout", h, EncodeForm({{"csrf", csrf}}),
                       "application/x-www-form-urlencoded")
                ->status,
            303);
  EXPECT_EQ(client->Get("/results", h)->status, 303);
}

TEST_P(ResultsTest, ASessionEnds) {
  auto client = Client();
  const std::string cookie = LoginCookie(*client);
  httplib::Headers h{{"Cookie", "cs_session=" + cookie}};
  EXPECT_EQ(client->Get("/results", h)->status, 200);
  clock.Advance(int64_t{config.sessionHours} * 3600 * 1000 + 1);
  EXPECT_EQ(client->Get("/results", h)->status, 303);
}

TEST_P(ResultsTest, EachTableDownloadsAsCsvWithTheTextsAsTyped) {
  Seed();
  auto client = Client();
  const std::string cookie = LoginCookie(*client);
  const std::string csrf = Csrf(*client, cookie);
  httplib::Headers h{{"Cookie", "cs_session=" + cookie}};
  client->Post("/results/key", h,
               EncodeForm({{"app", std::to_string(kAppId)},
                           {"question", "Combien font 2 + 2 ?"},
                           {"answer", "4"},
                           {"csrf", csrf}}),
               "application/x-www-form-urlencoded");
  const auto csv = [&](const std::string& table) {
    auto res = client->Get(
        ("/results/course.csv?app=" + std::to_string(kAppId) + "&table=" + table).c_str(), h);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Content-Disposition"),
              "attachment; filename=\"course_play_demo-" + table + ".csv\"");
    return res->body;
  };
  EXPECT_EQ(csv("learners"),
            "user_id,email,chapter,questions_answered,last_record_at\r\n"
            "1," +
                std::string(kEmail) + ",Les bases,1," +
                One("SELECT received_at FROM user_data WHERE user_id = 1") +
                "\r\n"
                "1," +
                kEmail + ",Aller plus loin,0," +
                One("SELECT received_at FROM user_data WHERE user_id = 1") +
                "\r\n"
                "2,karim@example.org,Les bases,1," +
                One("SELECT received_at FROM user_data WHERE user_id = 2") + "\r\n");
  EXPECT_EQ(csv("answers"),
            "question,answer,right,first_answers,sent,share_right_first\r\n"
            "Combien font 2 + 2 ?,4,oui,1,0,1/2 (50 %)\r\n"
            "Combien font 2 + 2 ?,5,non,1,0,1/2 (50 %)\r\n"
            "Quelle est la capitale du Maroc ?,Casablanca,non,0,1,—\r\n"
            "Quelle est la capitale du Maroc ?,Rabat,non,2,2,—\r\n");
  const std::string freeText = csv("free_text");
  EXPECT_NE(freeText.find("121,CM2 B,\"J'ai aimé <b>les quiz</b>, \"\"vraiment\"\"\","),
            std::string::npos)
      << freeText;
  EXPECT_NE(freeText.find("121,," + kArabicAnswer + ","), std::string::npos);
  const std::string ratings = csv("ratings");
  EXPECT_NE(ratings.find("131,,4,"), std::string::npos);
  EXPECT_NE(ratings.find("131,CM2 B,5,"), std::string::npos);
  EXPECT_NE(csv("survey").find("1,2,karim@example.org," + kArabicSurvey + ","), std::string::npos);
  EXPECT_EQ(
      client
          ->Get(("/results/course.csv?app=" + std::to_string(kAppId) + "&table=secrets").c_str(), h)
          ->status,
      404);
}

TEST_P(ResultsTest, CellsThatASpreadsheetWouldReadAsAFormulaAreNeutralisedInCsv) {
  // Learners' answers in French and Arabic that start like a formula, each
  // with the cell the CSV must hold: an apostrophe first, and quoted.
  struct Case {
    std::string answer, cell;
  } cases[] = {
      {R"(=HYPERLINK("http://x","y"))", R"x("'=HYPERLINK(""http://x"",""y"")")x"},
      {"+33 6 12 34 56 78", "\"'+33 6 12 34 56 78\""},
      {"-2+3 réponse", "\"'-2+3 réponse\""},
      {"@SOMME(A1:A9)", "\"'@SOMME(A1:A9)\""},
      {"\t=1+1", "\"'\t=1+1\""},
      {"\r=1+1", "\"'\r=1+1\""},
      {"=\u0645\u0631\u062D\u0628\u0627()", "\"'=\u0645\u0631\u062D\u0628\u0627()\""},
      {"-\u0644\u0627 \u0623\u0639\u0631\u0641", "\"'-\u0644\u0627 \u0623\u0639\u0631\u0641\""},
      {"@\u0627\u0644\u0623\u0633\u062A\u0627\u0630",
       "\"'@\u0627\u0644\u0623\u0633\u062A\u0627\u0630\""},
      // Elsewhere in the text a sign is only text.
      {"2 + 2 = 4", "2 + 2 = 4"},
      {"\u0661 + \u0661 = \u0662", "\u0661 + \u0661 = \u0662"},
  };
  const auto jsonText = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\t') {
        out += "\\t";
      } else if (c == '\r') {
        out += "\\r";
      } else {
        out += c;
      }
    }
    return out;
  };
  for (const Case& c : cases) {
    auto res =
        PostForm("/admin/json.php",
                 {{"jsonContent", std::string(R"({"secret":")") + kSecret +
                                      R"(","questionId":121,"groupName":"=G1","selectedAnswer":")" +
                                      jsonText(c.answer) + R"("})"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << c.answer << ": " << res->body;
  }
  auto client = Client();
  httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
  auto res = client->Get(
      ("/results/course.csv?app=" + std::to_string(kAppId) + "&table=free_text").c_str(), h);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_NE(res->body.find("\r\n121,\"'=G1\"," + c.cell + ","), std::string::npos) << res->body;
  }
  // The page shows the answers as typed.
  auto page = client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h);
  EXPECT_NE(page->body.find(">@SOMME(A1:A9)<"), std::string::npos);
  EXPECT_EQ(page->body.find("&#39;@SOMME"), std::string::npos);
}

TEST_P(ResultsTest, LearnersTextIsEscapedOnThePage) {
  Seed();
  auto client = Client();
  httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
  auto page = client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h);
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->body.find("<b>les quiz</b>"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;les quiz&lt;/b&gt;, &quot;vraiment&quot;"),
            std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);
}

// Over TLS (a certificate made for the test): the same server, and the
// session cookie is marked Secure.
class TlsTest : public ServerTest {};

TEST_P(TlsTest, TheServerSpeaksHttpsAndItsCookiesAreSecure) {
  std::string cert, key;
  if (!MakeTestCertificate(dir.str(), &cert, &key))
    GTEST_SKIP() << "the openssl command cannot make a certificate";
  ServerConfig c;
  c.tlsCert = cert;
  c.tlsKey = key;
  Start(c);
  httplib::SSLClient client("127.0.0.1", port);
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health) << httplib::to_string(health.error());
  EXPECT_EQ(health->body, "ok");
  auto login = client.Post(
      "/api/login", EncodeForm({{"login", kEmail}, {"password", kPassword}, {"appName", kApp}}),
      "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->body, "ok");
  auto page = client.Get("/results/login");
  ASSERT_TRUE(page);
  EXPECT_NE(page->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
  // Plain HTTP on the same port gets no answer.
  httplib::Client plain("127.0.0.1", port);
  plain.set_read_timeout(5, 0);
  auto refused = plain.Get("/healthz");
  EXPECT_FALSE(refused && refused->status == 200);
}

INSTANTIATE_TEST_SUITE_P(Db, TlsTest, ::testing::Values(Backend::Sqlite), BackendName);

INSTANTIATE_TEST_SUITE_P(Db, ResultsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
