// The teachers' results page: login, session cookie, CSRF tokens, the tables
// and their CSV, over HTTP and in a real headless Chromium.
#include <filesystem>
#include <fstream>
#include <regex>

#include "browser.h"
#include "crypto.h"
#include "server_fixture.h"

namespace cp::server::test {
namespace {

const std::string kArabicAnswer =
    "\u0623\u062D\u0628 \u0647\u0630\u0627 \u0627\u0644\u062F\u0631\u0633 "
    "\u0643\u062B\u064A\u0631\u0627";
const std::string kArabicSurvey =
    "\u0646\u0639\u0645\u060C \u0628\u0627\u0644\u062A\u0623\u0643\u064A\u062F";
const char* kAdminPassword = "tableau noir 2026";

class ResultsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Admin({"admins", "add"}, {{"name", "prof"}}, kAdminPassword);
    Start();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // Answers of a French and an Arabic learner, as the player posts them.
  void Seed() {
    Admin({"users", "add"}, {{"email", "karim@example.org"}, {"app", kApp}}, "kalimat sirr");
    const auto post = [&](const std::string& json) {
      auto res = PostForm("/admin/json.php", {{"jsonContent", json}});
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200) << res->body;
    };
    const std::string s = kSecret;
    post(
        R"({"AppName":"course_play_demo","UserId":1,"Score":4,"UserProgress":[{"ChapterName":"Les bases","ChapterId":0,"Quizes":[{"question":"Combien font 2 + 2 ?","questionId":0,"answers":[{"answerText":"4","isCorrect":false}]}]},{"ChapterName":"Aller plus loin","ChapterId":1,"Quizes":[]}]})");
    post(
        R"({"AppName":"course_play_demo","UserId":2,"Score":0,"UserProgress":[{"ChapterName":"Les bases","ChapterId":0,"Quizes":[{"question":"Combien font 2 + 2 ?","questionId":0,"answers":[{"answerText":"5","isCorrect":false}]}]}]})");
    post(
        R"({"secret":")" + s +
        R"(","groupName":"CM2 B","questionText":"Quelle est la capitale du Maroc ?","questionId":111,"selectedAnswer":"Rabat","selectedAnswerId":1})");
    post(
        R"({"secret":")" + s +
        R"(","groupName":"CM2 B","questionText":"Quelle est la capitale du Maroc ?","questionId":111,"selectedAnswer":"Casablanca","selectedAnswerId":0})");
    post(
        R"({"secret":")" + s +
        R"(","groupName":null,"questionText":"Quelle est la capitale du Maroc ?","questionId":111,"selectedAnswer":"Rabat","selectedAnswerId":1})");
    post(
        R"({"secret":")" + s +
        R"(","questionId":121,"groupName":"CM2 B","selectedAnswer":"J'ai aimé <b>les quiz</b>, \"vraiment\""})");
    post(R"({"secret":")" + s + R"(","questionId":121,"groupName":null,"selectedAnswer":")" +
         kArabicAnswer + R"("})");
    post(R"({"secret":")" + s + R"(","questionId":131,"groupName":null,"selectedAnswer":"4"})");
    post(R"({"secret":")" + s + R"(","questionId":131,"groupName":"CM2 B","selectedAnswer":"5"})");
    auto survey = PostForm("/app_dev.php/api/training_quiz_response",
                           {{"login", Base64Encode("karim@example.org")},
                            {"password", Base64Encode("kalimat sirr")},
                            {"appId", std::to_string(kAppId)},
                            {"quizId", "1"},
                            {"score", "1"},
                            {"response", Base64Encode(kArabicSurvey)}});
    ASSERT_TRUE(survey);
    ASSERT_EQ(survey->body, "ok");
  }

  // Logs in over HTTP; returns the session cookie's value.
  std::string LoginCookie(httplib::Client& client, const std::string& password = kAdminPassword,
                          int* status = nullptr) {
    auto page = client.Get("/results/login");
    const std::string setCookie = page->get_header_value("Set-Cookie");
    const std::string token = setCookie.substr(9, setCookie.find(';') - 9);  // "cs_login="
    httplib::Headers h{{"Cookie", "cs_login=" + token}};
    auto res = client.Post("/results/login", h,
                           EncodeForm({{"csrf", token}, {"name", "prof"}, {"password", password}}),
                           "application/x-www-form-urlencoded");
    if (status) *status = res->status;
    for (const auto& [k, v] : res->headers)
      if (k == "Set-Cookie" && v.starts_with("cs_session=")) return v.substr(11, v.find(';') - 11);
    return "";
  }
  std::string Csrf(httplib::Client& client, const std::string& cookie) {
    auto page = client.Get("/results", {{"Cookie", "cs_session=" + cookie}});
    std::smatch m;
    std::regex re("name=\"csrf\" value=\"([^\"]+)\"");
    return std::regex_search(page->body, m, re) ? m[1].str() : "";
  }
};

TEST_P(ResultsTest, WithoutASessionEveryPageLeadsToTheLogin) {
  auto client = Client();
  for (const char* path :
       {"/results", "/results/course?app=7", "/results/course.csv?app=7&table=survey"}) {
    auto res = client->Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303) << path;
    EXPECT_EQ(res->get_header_value("Location"), "/results/login");
  }
  auto forged = client->Get("/results", {{"Cookie", "cs_session=" + RandomToken()}});
  EXPECT_EQ(forged->status, 303);
  auto post = client->Post("/results/key", "app=7&question=q&answer=a",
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

INSTANTIATE_TEST_SUITE_P(Db, ResultsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

// --- in a real browser

class ResultsBrowserTest : public ResultsTest {
 protected:
  void SetUp() override {
    ResultsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    if (!browser.Start(dir.str() + "/chromium-profile", &why)) GTEST_SKIP() << why;
  }
  // Types the admin's login into the form and sends it, as a teacher would.
  void LogIn(const std::string& password = kAdminPassword) {
    ASSERT_TRUE(browser.Navigate(Url("/results/login"))) << browser.error();
    ASSERT_TRUE(
        browser.EvalAndWaitForLoad("document.querySelector('input[name=name]').value = 'prof';"
                                   "document.querySelector('input[name=password]').value = '" +
                                   password +
                                   "';"
                                   "document.querySelector('form.login button').click(); true"))
        << browser.error();
  }
  std::string Title() { return browser.Eval("document.title").value_or("?"); }
  std::string ScreenshotPath(const std::string& name) {
    std::filesystem::create_directories("screenshots");
    return "screenshots/" + name + "-" + BackendName({GetParam(), 0}) + ".png";
  }
  Browser browser;
};

TEST_P(ResultsBrowserTest, ATeacherLogsInAndSeesTheCourseWithArabicRightToLeft) {
  Seed();
  LogIn();
  EXPECT_EQ(Title(), "Résultats");
  EXPECT_EQ(browser.Eval("document.cookie").value_or("?"), "");  // HttpOnly: invisible to scripts
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-courses")));
  ASSERT_TRUE(browser.EvalAndWaitForLoad(
      "document.querySelector('a[href^=\"/results/course\"]').click(); true"));
  EXPECT_EQ(Title(), "Résultats : course_play_demo");
  // The Arabic answer is shown as typed, in a cell that runs right to left.
  const std::string cell = browser
                               .Eval(
                                   "(() => { const td = [...document.querySelectorAll('#free_text "
                                   "td')].find(t => t.textContent === '" +
                                   kArabicAnswer +
                                   "'); return td ? getComputedStyle(td).direction + '|' + "
                                   "td.textContent : 'none'; })()")
                               .value_or("?");
  EXPECT_EQ(cell, "rtl|" + kArabicAnswer);
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#survey tbody tr').length").value_or("?"),
            "1");
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#ratings tbody tr').length").value_or("?"),
            "2");
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#learners tbody tr').length").value_or("?"),
            "3");
  // Marking a right answer goes through the form with its token.
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("[...document.querySelectorAll('#answers tr')].find(r => "
                                 "r.cells[1] && r.cells[1].textContent === '4')"
                                 ".querySelector('button').click(); true"));
  EXPECT_EQ(One("SELECT answer FROM answer_key"), "4");
  EXPECT_NE(browser.Eval("document.querySelector('#answers').textContent")
                .value_or("")
                .find("1/2 (50 %)"),
            std::string::npos);
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-course")));
}

TEST_P(ResultsBrowserTest, AStolenOrMissingCookieGetsTheLoginPage) {
  LogIn();
  ASSERT_EQ(Title(), "Résultats");
  const auto stolen = browser.CookieValue("cs_session");
  ASSERT_TRUE(stolen.has_value());
  // Missing: the browser without its cookies.
  ASSERT_TRUE(browser.ClearCookies());
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  EXPECT_EQ(Title(), "Résultats : connexion");
  // Stolen, then the teacher logs out: the copy is worth nothing.
  ASSERT_TRUE(browser.SetCookie("cs_session", *stolen, Url("/results")));
  ASSERT_TRUE(browser.Navigate(Url("/results")));
  ASSERT_EQ(Title(), "Résultats");
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("document.querySelector('header form button').click(); true"));
  EXPECT_EQ(Title(), "Résultats : connexion");
  ASSERT_TRUE(browser.SetCookie("cs_session", *stolen, Url("/results")));
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  EXPECT_EQ(Title(), "Résultats : connexion");
  // A made-up one neither.
  ASSERT_TRUE(browser.SetCookie("cs_session", RandomToken(), Url("/results")));
  ASSERT_TRUE(browser.Navigate(Url("/results")));
  EXPECT_EQ(Title(), "Résultats : connexion");
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-login")));
}

TEST_P(ResultsBrowserTest, AFormSentWithoutItsCsrfTokenIsRefused) {
  Seed();
  LogIn();
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("const f = document.querySelector('#answers form'); "
                                 "f.querySelector('input[name=csrf]').remove();"
                                 "f.querySelector('button').click(); true"));
  EXPECT_EQ(Title(), "Accès refusé");
  EXPECT_EQ(browser.Eval("document.querySelector('.error').textContent").value_or("?"),
            "Jeton de formulaire absent ou incorrect.");
  EXPECT_EQ(Count("answer_key"), 0);
  // The login form without its token is refused as well.
  ASSERT_TRUE(browser.ClearCookies());
  ASSERT_TRUE(browser.Navigate(Url("/results/login")));
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("document.querySelector('input[name=csrf]').remove();"
                                 "document.querySelector('input[name=name]').value = 'prof';"
                                 "document.querySelector('input[name=password]').value = '" +
                                 std::string(kAdminPassword) +
                                 "';"
                                 "document.querySelector('form.login button').click(); true"));
  EXPECT_EQ(Title(), "Résultats : connexion");
  EXPECT_EQ(browser.Eval("document.querySelector('.error').textContent").value_or("?"),
            "Le formulaire a expiré : veuillez vous reconnecter.");
  EXPECT_EQ(Count("sessions"), 1);  // only the first login's
}

INSTANTIATE_TEST_SUITE_P(Db, ResultsBrowserTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace cp::server::test
