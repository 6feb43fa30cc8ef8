// The results page's fixture: an admin, a seeded course, logins over HTTP.
#pragma once

#include <regex>

#include "crypto.h"
#include "server_fixture.h"

namespace cp::server::test {

inline const std::string kArabicAnswer =
    "\u0623\u062D\u0628 \u0647\u0630\u0627 \u0627\u0644\u062F\u0631\u0633 "
    "\u0643\u062B\u064A\u0631\u0627";
inline const std::string kArabicSurvey =
    "\u0646\u0639\u0645\u060C \u0628\u0627\u0644\u062A\u0623\u0643\u064A\u062F";
// The browser tests paste this into a JavaScript string in single quotes, so keep quotes and
// backslashes out of it.
inline const char* kAdminPassword = "tableau noir 2026";

class ResultsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // After a skip in the base SetUp() there is no open database, and Admin() would dereference a
    // null `db_`.
    if (IsSkipped() || HasFatalFailure()) return;
    Admin({"admins", "add"}, {{"name", "prof"}}, kAdminPassword);
    // Start() sets `port`, which Url() and Client() read; before it the port is -1.
    Start();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // Answers of a French and an Arabic learner, as the player posts them.
  void Seed() {
    // This learner is user 2 in the posts below; the one added by ServerTest::SetUp() is user 1.
    // The tests count exact rows, so call Seed() once per test.
    Admin({"users", "add"}, {{"email", "karim@example.org"}, {"app", kApp}}, "kalimat sirr");
    // An ASSERT inside the lambda returns from the lambda alone: the test is marked as failed, but
    // the remaining posts are still sent.
    const auto post = [&](const std::string& json) {
      auto res = PostForm("/admin/json.php", {{"jsonContent", json}});
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200) << res->body;
    };
    const std::string s = kSecret;
    // The second chapter has no questions, which gives the learners table a row with 0 answered.
    post(
        R"({"AppName":"course_play_demo","UserId":1,"Score":4,"UserProgress":[{"ChapterName":"Les bases","ChapterId":0,"Quizes":[{"question":"Combien font 2 + 2 ?","questionId":0,"answers":[{"answerText":"4","isCorrect":false}]}]},{"ChapterName":"Aller plus loin","ChapterId":1,"Quizes":[]}]})");
    post(
        R"({"AppName":"course_play_demo","UserId":2,"Score":0,"UserProgress":[{"ChapterName":"Les bases","ChapterId":0,"Quizes":[{"question":"Combien font 2 + 2 ?","questionId":0,"answers":[{"answerText":"5","isCorrect":false}]}]}]})");
    // Three posts for question 111: "CM2 B" sends Rabat, then Casablanca, and a sender without a
    // group sends Rabat. The order matters, because the answers table counts first answers apart
    // from all those sent.
    post(
        R"({"secret":")" + s +
        R"(","groupName":"CM2 B","questionText":"Quelle est la capitale du Maroc ?","questionId":111,"selectedAnswer":"Rabat","selectedAnswerId":1})");
    post(
        R"({"secret":")" + s +
        R"(","groupName":"CM2 B","questionText":"Quelle est la capitale du Maroc ?","questionId":111,"selectedAnswer":"Casablanca","selectedAnswerId":0})");
    post(
        R"({"secret":")" + s +
        R"(","groupName":null,"questionText":"Quelle est la capitale du Maroc ?","questionId":111,"selectedAnswer":"Rabat","selectedAnswerId":1})");
    // The text has tags for the HTML escaping test, and a comma and quotes for the CSV quoting
    // test. The backslashes belong to the JSON, so the decoded text has plain quotes.
    post(
        R"({"secret":")" + s +
        R"(","questionId":121,"groupName":"CM2 B","selectedAnswer":"J'ai aimé <b>les quiz</b>, \"vraiment\""})");
    post(R"({"secret":")" + s + R"(","questionId":121,"groupName":null,"selectedAnswer":")" +
         kArabicAnswer + R"("})");
    post(R"({"secret":")" + s + R"(","questionId":131,"groupName":null,"selectedAnswer":"4"})");
    post(R"({"secret":")" + s + R"(","questionId":131,"groupName":"CM2 B","selectedAnswer":"5"})");
    // Unlike the JSON posts, this one identifies the learner by login and password, and sends
    // those and the response in Base64.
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
    // The login form's token must come back twice, as the cs_login cookie and as the csrf field,
    // so the page is fetched first.
    auto page = client.Get("/results/login");
    const std::string setCookie = page->get_header_value("Set-Cookie");
    // Skips the 9 characters of "cs_login=" and stops at the first semicolon: in "cs_login=abc;
    // Path" that is at 12, and 12 - 9 = 3 characters give "abc".
    const std::string token = setCookie.substr(9, setCookie.find(';') - 9);  // "cs_login="
    httplib::Headers h{{"Cookie", "cs_login=" + token}};
    auto res = client.Post("/results/login", h,
                           EncodeForm({{"csrf", token}, {"name", "prof"}, {"password", password}}),
                           "application/x-www-form-urlencoded");
    if (status) *status = res->status;
    // A response may carry several Set-Cookie headers, so each is tried for the session's prefix,
    // 11 characters long. A refused login has none and gives "".
    for (const auto& [k, v] : res->headers)
      if (k == "Set-Cookie" && v.starts_with("cs_session=")) return v.substr(11, v.find(';') - 11);
    return "";
  }
  // Takes the token from the first form on the results page. The tests use it for marking answers
  // and for logging out alike. A cookie that is not accepted leads to a page without the field,
  // and so to "".
  std::string Csrf(httplib::Client& client, const std::string& cookie) {
    auto page = client.Get("/results", {{"Cookie", "cs_session=" + cookie}});
    std::smatch m;
    std::regex re("name=\"csrf\" value=\"([^\"]+)\"");
    return std::regex_search(page->body, m, re) ? m[1].str() : "";
  }
};

}  // namespace cp::server::test
