// The results page's fixture: an admin, a seeded course, logins over HTTP.
#pragma once

#include <regex>
#include <sstream>

#include "admin.h"

#include "crypto.h"
#include "server_fixture.h"

namespace cp::server::test {

// Prepares the state that the results tests read back: SetUp stores the admin and starts the
// server, then Seed or SeedLearners posts answers to the endpoints the player uses. Tests without
// a browser pass the value from LoginCookie to Csrf and to their own requests as cs_session. The
// row counts, shares and times expected in the tests follow from the posts made here, so a changed
// answer, group or order changes those too.
inline const std::string kArabicAnswer =
    "\u0623\u062D\u0628 \u0647\u0630\u0627 \u0627\u0644\u062F\u0631\u0633 "
    "\u0643\u062B\u064A\u0631\u0627";
// Both seeds send this Base64-encoded, while pages and exports are compared with the plain text.
inline const std::string kArabicSurvey =
    "\u0646\u0639\u0645\u060C \u0628\u0627\u0644\u062A\u0623\u0643\u064A\u062F";
inline const char* kAdminPassword = "tableau noir 2026";

class ResultsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Without this check the admin command and the server would run on a base fixture that was
    // skipped or failed.
    if (IsSkipped() || HasFatalFailure()) return;
    // Added before the server starts, so the first login already finds its account.
    Admin({"admins", "add"}, {{"name", "prof"}}, kAdminPassword);
    Start();
  }

  // The path must begin with a slash, as nothing is put between it and the port.
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // Answers of a French and an Arabic learner, as the player posts them.
  void Seed() {
    // Becomes learner 2, after the one the base fixture already holds; the UserId values below
    // rely on that order.
    Admin({"users", "add"}, {{"email", "karim@example.org"}, {"app", kApp}}, "kalimat sirr");
    // A failed ASSERT leaves this lambda but not Seed, so the later posts are still sent.
    const auto post = [&](const std::string& json) {
      auto res = PostForm("/admin/json.php", {{"jsonContent", json}});
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200) << res->body;
    };
    // A std::string, so that raw literals can be joined to it with +.
    const std::string s = kSecret;
    // isCorrect is false even for the right answer 4, so a share such as 1/2 cannot come from this
    // flag.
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
    // Tags and quotes in a free text. The backslashes belong to the JSON: the server receives
    // plain quotes around the last word.
    post(
        R"({"secret":")" + s +
        R"(","questionId":121,"groupName":"CM2 B","selectedAnswer":"J'ai aimé <b>les quiz</b>, \"vraiment\""})");
    // Pasted into the JSON unescaped, which works because the text has no quote or backslash.
    post(R"({"secret":")" + s + R"(","questionId":121,"groupName":null,"selectedAnswer":")" +
         kArabicAnswer + R"("})");
    post(R"({"secret":")" + s + R"(","questionId":131,"groupName":null,"selectedAnswer":"4"})");
    post(R"({"secret":")" + s + R"(","questionId":131,"groupName":"CM2 B","selectedAnswer":"5"})");
    // Login, password and response are all Base64 here; SeedLearners sends the first two plain,
    // and both forms are answered "ok".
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

  // The demo course's question texts (courseserver courses add).
  void AddDemoCourse() {
    std::string message;
    std::istringstream none;
    // Called directly rather than through Admin, with an empty input; 0 means success and the
    // message explains anything else.
    ASSERT_EQ(RunAdminCommand(db(), {"courses", "add", cp::test::SourceDir() + "/content/demo/course.yaml"},
                              {}, none, &message),
              0)
        << message;
  }
  // As in Seed, a failure ends this call and not the caller.
  void Post(const std::string& json) {
    auto res = PostForm("/admin/json.php", {{"jsonContent", json}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  }
  // A French learner whose response-quiz answer ties it to group CM2 B, an
  // Arabic one nothing ties to a group, and answers of two groups.
  void SeedLearners() {
    Admin({"users", "add"}, {{"email", "karim@example.org"}, {"app", kApp}}, "kalimat sirr");
    const std::string s = kSecret;
    // This post names no learner. Its question and answer return in learner 1's record below,
    // which is what ties that learner to CM2 B, so the texts must stay equal.
    Post(R"({"secret":")" + s +
         R"(","groupName":"CM2 B","questionText":"Quel format vous aide le plus à apprendre ?","questionId":221,"selectedAnswer":"Les exercices","selectedAnswerId":2})");
    Post(R"({"secret":")" + s +
         R"(","questionId":222,"groupName":"CM2 B","selectedAnswer":"Apprendre à mon rythme"})");
    Post(R"({"secret":")" + s + R"(","questionId":223,"groupName":"CM2 B","selectedAnswer":"5"})");
    // Same question but another group: this answer must stay off learner 1's page.
    Post(R"({"secret":")" + s +
         R"(","questionId":222,"groupName":"CE1","selectedAnswer":"Une autre classe"})");
    // Puts the answers above one minute before the records below; the export test expects clock.ms
    // - 60'000 for the free text.
    clock.Advance(60'000);
    // With the demo course loaded, the first answer is right, the second wrong and the third has
    // no right answer: 1 right of 2 judged, 3 answered.
    Post(R"({"AppName":"course_play_demo","UserId":1,"Score":2,"UserProgress":[)"
         R"({"ChapterName":"Introduction","ChapterId":0,"Quizes":[{"question":"Comment passe-t-on d'une étape à la suivante ?","questionId":0,"answers":[{"answerText":"Avec la flèche de droite","isCorrect":false}]}]},)"
         R"({"ChapterName":"Les bases","ChapterId":1,"Quizes":[{"question":"Quand vos progrès sont-ils enregistrés ?","questionId":0,"answers":[{"answerText":"Jamais","isCorrect":false}]}]},)"
         R"({"ChapterName":"Pour finir","ChapterId":2,"Quizes":[{"question":"Quel format vous aide le plus à apprendre ?","questionId":1,"answers":[{"answerText":"Les exercices","isCorrect":false}]}]}]})");
    // Arabic chapter and question texts, and no response-quiz answer: the learner's language is ar
    // and its group stays unknown.
    Post(R"({"AppName":"course_play_demo","UserId":2,"Score":2,"UserProgress":[)"
         R"({"ChapterName":"مقدمة","ChapterId":0,"Quizes":[{"question":"كيف تنتقل من خطوة إلى التالية؟","questionId":0,"answers":[{"answerText":"بالسهم الأيمن","isCorrect":false}]}]}]})");
    auto survey = PostForm("/app_dev.php/api/training_quiz_response",
                           {{"login", "karim@example.org"},
                            {"password", "kalimat sirr"},
                            {"appId", std::to_string(kAppId)},
                            {"quizId", "2"},
                            {"score", "5"},
                            {"response", Base64Encode(kArabicSurvey)}});
    ASSERT_EQ(survey->body, "ok");
  }
  // Logs in over HTTP; returns the session cookie's value.
  std::string LoginCookie(httplib::Client& client, const std::string& password = kAdminPassword,
                          int* status = nullptr) {
    // The login page has to be fetched first, because it hands out the token that the form must
    // carry.
    auto page = client.Get("/results/login");
    const std::string setCookie = page->get_header_value("Set-Cookie");
    // Skips the 9 characters of the name: in "cs_login=abc; Path=/" the semicolon is at 12, so 12
    // - 9 = 3 characters are kept, "abc".
    const std::string token = setCookie.substr(9, setCookie.find(';') - 9);  // "cs_login="
    // The same token goes out twice, as this cookie and as the csrf field.
    httplib::Headers h{{"Cookie", "cs_login=" + token}};
    auto res = client.Post("/results/login", h,
                           EncodeForm({{"csrf", token}, {"name", "prof"}, {"password", password}}),
                           "application/x-www-form-urlencoded");
    // Set before the search for the cookie, so a refused login still reports its status along with
    // the empty string.
    if (status) *status = res->status;
    // Walks all headers since a reply may set several cookies. "cs_session=" has 11 characters, so
    // "cs_session=xyz; Path=/" gives 14 - 11 = 3, "xyz".
    for (const auto& [k, v] : res->headers)
      if (k == "Set-Cookie" && v.starts_with("cs_session=")) return v.substr(11, v.find(';') - 11);
    return "";
  }
  std::string Csrf(httplib::Client& client, const std::string& cookie) {
    auto page = client.Get("/results", {{"Cookie", "cs_session=" + cookie}});
    std::smatch m;
    std::regex re("name=\"csrf\" value=\"([^\"]+)\"");
    // Takes the first token on the page, or "" when there is none. The match points into the
    // page's body, so str() copies it before the page goes.
    return std::regex_search(page->body, m, re) ? m[1].str() : "";
  }
};

}  // namespace cp::server::test
