// The teachers' results page: login, session cookie, CSRF tokens, the tables
// and their CSV, over HTTP and in a real headless Chromium.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "admin.h"
#include "results_query.h"

#include "crypto.h"
#include "results_fixture.h"

namespace cp::server::test {
namespace {

// Two kinds of refusal are told apart: a page request without a session is redirected with 303 to
// the login, while a form post gets a plain 403 and must leave the database untouched.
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
  // A random token sent under the right cookie name takes the same way as no cookie at all, so the
  // mere presence of cs_session opens nothing.
  auto forged = client->Get("/results", {{"Cookie", "cs_session=" + RandomToken()}});
  EXPECT_EQ(forged->status, 303);
  auto post = client->Post("/results/key", "app=" + app + "&question=q&answer=a",
                           "application/x-www-form-urlencoded");
  EXPECT_EQ(post->status, 403);
  // The status alone would not show that the write was skipped, hence the look at the table
  // itself.
  EXPECT_EQ(Count("answer_key"), 0);
}

TEST_P(ResultsTest, TheSessionCookieIsHttpOnlyAndSameSiteAndOnlyItsDigestIsStored) {
  auto client = Client();
  auto page = client->Get("/results/login");
  // The login page hands out its own cookie before anyone is logged in; the form has to send that
  // same value back in its csrf field, which is why one token fills both the Cookie header and the
  // form below.
  const std::string loginCookie = page->get_header_value("Set-Cookie");
  EXPECT_NE(loginCookie.find("; HttpOnly; SameSite=Strict"), std::string::npos);
  // "cs_login=" is 9 characters long, so for "cs_login=abc; Path" the semicolon is at 12 and
  // substr(9, 3) yields "abc".
  const std::string token = loginCookie.substr(9, loginCookie.find(';') - 9);
  httplib::Headers h{{"Cookie", "cs_login=" + token}};
  auto res =
      client->Post("/results/login", h,
                   EncodeForm({{"csrf", token}, {"name", "prof"}, {"password", kAdminPassword}}),
                   "application/x-www-form-urlencoded");
  ASSERT_EQ(res->status, 303);
  std::string session;
  // A response may carry several Set-Cookie headers, so they are walked and the one that starts
  // with the session's name is picked instead of taking the first.
  for (const auto& [k, v] : res->headers)
    if (k == "Set-Cookie" && v.starts_with("cs_session=")) session = v;
  EXPECT_NE(session.find("; Path=/results; HttpOnly; SameSite=Strict"), std::string::npos)
      << session;
  // Same cut as for the login cookie, with 11 for the length of "cs_session=".
  const std::string value = session.substr(11, session.find(';') - 11);
  EXPECT_EQ(Count("sessions"), 1);
  // The row must equal the digest of the cookie's value, so what the table stores cannot be sent
  // back as a cookie.
  EXPECT_EQ(One("SELECT token_hash FROM sessions"), Digest(value));
  // An Argon2 hash in its usual encoded form begins with the name of its variant, which makes the
  // prefix enough to tell how the password was hashed.
  EXPECT_TRUE(One("SELECT password_hash FROM admins").starts_with("$argon2id$"));
}

// The refusals come in three layers, each with its own status: 403 when the form's token does not
// match the login cookie, 401 for a wrong password, 429 once too many attempts have failed. The
// token cases send the right password, so the token alone can be the cause.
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
  // Three failures are still answered with 401. The fourth attempt below has the right password
  // and gets 429 all the same, so the count of failures decides there and not the password.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(LoginCookie(*client, "wrong", &status), "");
    EXPECT_EQ(status, 401);
  }
  EXPECT_EQ(LoginCookie(*client, kAdminPassword, &status), "");
  EXPECT_EQ(status, 429);
  // The test's clock counts in milliseconds, so this is two seconds later, without any real
  // waiting; the same password is then accepted.
  clock.Advance(2000);
  EXPECT_NE(LoginCookie(*client), "");
}

TEST_P(ResultsTest, FormsNeedTheSessionsCsrfToken) {
  Seed();
  auto client = Client();
  const std::string cookie = LoginCookie(*client);
  // Stop here if the login failed: a post without a session is also answered with 403, so the loop
  // below would pass for the wrong reason.
  ASSERT_FALSE(cookie.empty());
  const std::string csrf = Csrf(*client, cookie);
  ASSERT_FALSE(csrf.empty());
  httplib::Headers h{{"Cookie", "cs_session=" + cookie}};
  // The form without its token. Each attempt copies it, so a token added for one does not carry
  // over to the next.
  const FormFields mark = {
      {"app", std::to_string(kAppId)}, {"question", "Combien font 2 + 2 ?"}, {"answer", "4"}};
  // Three ways to be wrong: the empty string stands for leaving the field out altogether, "forged"
  // has an arbitrary shape, and RandomToken() gives a made-up token that does not belong to this
  // session.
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
  // The client still sends the same cookie in h, so the redirect shows that the session ended on
  // the server and was not just dropped by the browser.
  EXPECT_EQ(client->Get("/results", h)->status, 303);
}

TEST_P(ResultsTest, ASessionEnds) {
  auto client = Client();
  const std::string cookie = LoginCookie(*client);
  httplib::Headers h{{"Cookie", "cs_session=" + cookie}};
  EXPECT_EQ(client->Get("/results", h)->status, 200);
  // The cast comes first so that the whole product is computed in 64 bits: in 32 bits it would
  // overflow from 597 hours on. The extra millisecond steps just past the end of the session's
  // life.
  clock.Advance(int64_t{config.sessionHours} * 3600 * 1000 + 1);
  EXPECT_EQ(client->Get("/results", h)->status, 303);
}

// The expected rows are written out in full where possible, so they depend on the records that
// Seed() makes and on the order in which the tables sort them. A change to either shows up here.
TEST_P(ResultsTest, EachTableDownloadsAsCsvWithTheTextsAsTyped) {
  Seed();
  auto client = Client();
  const std::string cookie = LoginCookie(*client);
  const std::string csrf = Csrf(*client, cookie);
  httplib::Headers h{{"Cookie", "cs_session=" + cookie}};
  // Marks "4" as right before any table is read. That fills the right column and the share for
  // this question; the question about the capital gets no key, so its right cell stays empty and
  // its share is a dash.
  client->Post("/results/key", h,
               EncodeForm({{"app", std::to_string(kAppId)},
                           {"question", "Combien font 2 + 2 ?"},
                           {"answer", "4"},
                           {"csrf", csrf}}),
               "application/x-www-form-urlencoded");
  // Fetches one table, checks the headers they all share, and returns the text after the
  // byte-order mark so that the comparisons below start at the column names.
  const auto csv = [&](const std::string& table) {
    auto res = client->Get(
        ("/results/course.csv?app=" + std::to_string(kAppId) + "&table=" + table).c_str(), h);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Content-Disposition"),
              "attachment; filename=\"course_play_demo-" + table + ".csv\"");
    // A UTF-8 byte-order mark first, so that spreadsheet programs read UTF-8.
    EXPECT_TRUE(res->body.starts_with("\xEF\xBB\xBF"));
    // substr throws when its start lies beyond the end, so a body shorter than the 3-byte mark is
    // cut at its own size and fails the comparison instead.
    return res->body.substr(std::min<size_t>(3, res->body.size()));
  };
  // One row per learner, its last chapter; times in the server's zone, named.
  const auto local = [&](int user) {
    // The time of receipt is read back from the database and formatted for the server's zone, so
    // the expected rows hold wherever and whenever the test runs.
    return IsoLocalTime(One("SELECT received_at FROM user_data WHERE user_id = $1", {int64_t{user}}));
  };
  // Both learners gave one answer that the key can judge: the first was right (1,1,1), the second
  // wrong (1,0,1).
  EXPECT_EQ(csv("learners"),
            "user_id,email,language,chapter,questions_answered,right_first_answers,judged_answers,"
            "last_record_at (" +
                ServerZone() + ")\r\n1," + std::string(kEmail) + ",,Aller plus loin,1,1,1," +
                local(1) + "\r\n2,karim@example.org,,Les bases,1,0,1," + local(2) + "\r\n");
  // The share belongs to the question, not to the answer: one "4" and one "5" make 1 right of 2
  // first answers, and both rows repeat 1/2. Casablanca was sent once but was nobody's first
  // answer, hence 0 and 1.
  EXPECT_EQ(csv("answers"),
            "question,answer,right,first_answers,sent,share_right_first\r\n"
            "Combien font 2 + 2 ?,4,oui,1,0,1/2 (50 %)\r\n"
            "Combien font 2 + 2 ?,5,non,1,0,1/2 (50 %)\r\n"
            "Quelle est la capitale du Maroc ?,Casablanca,,0,1,—\r\n"
            "Quelle est la capitale du Maroc ?,Rabat,,2,2,—\r\n");
  // From here on rows are searched for by their beginning, up to the comma before the cells that
  // are not pinned. A text with commas or quotes is wrapped in quotes and its inner quotes are
  // doubled, while its HTML tags stay as typed.
  const std::string freeText = csv("free_text");
  EXPECT_NE(freeText.find("121,CM2 B,\"J'ai aimé <b>les quiz</b>, \"\"vraiment\"\"\","),
            std::string::npos)
      << freeText;
  EXPECT_NE(freeText.find("121,," + kArabicAnswer + ","), std::string::npos);
  const std::string ratings = csv("ratings");
  EXPECT_NE(ratings.find("131,,4,"), std::string::npos);
  EXPECT_NE(ratings.find("131,CM2 B,5,"), std::string::npos);
  EXPECT_NE(csv("survey").find("1,2,karim@example.org," + kArabicSurvey + ","), std::string::npos);
  // An unknown table name is answered with 404, not with an empty file.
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
    // What the learner posts, and the exact bytes expected between the commas of the CSV. The
    // first cell needs the raw string delimiter x because its text contains a parenthesis followed
    // by a quote, which would end a plain raw string early.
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
  // Escapes an answer for the hand-built JSON below. JSON allows no raw control characters inside
  // strings, so the tab and carriage return of the cases are spelled out; other bytes, the UTF-8
  // of the Arabic included, pass unchanged.
  const auto jsonText = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      // Adds just the backslash; the character itself follows in the last branch, so a quote
      // becomes a backslash and a quote.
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
  // The group name starts with an equals sign too, so each post tests two columns at once.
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
  // The search begins at the line break before the row and ends at the comma after the cell, so an
  // apostrophe missing or added in either column makes it fail. The question number 121 stays
  // unquoted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_NE(res->body.find("\r\n121,\"'=G1\"," + c.cell + ","), std::string::npos) << res->body;
  }
  // The page shows the answers as typed.
  auto page = client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h);
  // The surrounding angle brackets pin the whole content of the element. On the page an apostrophe
  // would appear as &#39;, so that is the form the next check looks for.
  EXPECT_NE(page->body.find(">@SOMME(A1:A9)<"), std::string::npos);
  EXPECT_EQ(page->body.find("&#39;@SOMME"), std::string::npos);
}

// Checks both sides: the raw tag must be absent and its escaped form present, since absence alone
// would also hold if the answer were not shown at all.
TEST_P(ResultsTest, LearnersTextIsEscapedOnThePage) {
  Seed();
  auto client = Client();
  httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
  auto page = client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h);
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->body.find("<b>les quiz</b>"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;les quiz&lt;/b&gt;, &quot;vraiment&quot;"),
            std::string::npos);
  // With default-src 'none' the browser loads nothing that the policy does not list, a second
  // barrier should some text ever get through unescaped.
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);
}

// `courses add` reads the demo course with the player's loader: the posted
// ids of its free text, rating and survey entry show their texts in each
// language, on the page and in the CSV.
TEST_P(ResultsTest, TheCourseGivesThePostedNumbersTheirQuestionTexts) {
  Seed();
  std::string message;
  // An empty input stream, as the command must not need anything typed.
  std::istringstream none;
  ASSERT_EQ(RunAdminCommand(db(), {"courses", "add", cp::test::SourceDir() + "/content/demo/course.yaml"},
                            {}, none, &message),
            0)
      << message;
  EXPECT_NE(message.find("question(s)"), std::string::npos) << message;
  const std::string s = kSecret;
  for (const std::string& json :
       {R"({"secret":")" + s + R"(","questionId":222,"groupName":"CM2 B","selectedAnswer":"Apprendre"})",
        R"({"secret":")" + s + R"(","questionId":223,"groupName":"CM2 B","selectedAnswer":"4"})"})
    ASSERT_EQ(PostForm("/admin/json.php", {{"jsonContent", json}})->status, 200);
  // The first element names its type so that the compiler can deduce the list's; the others can
  // then be bare braces. Each pair is an entry's id and the learner's response, which this
  // endpoint receives in Base64.
  for (const auto& [quizId, response] :
       {std::pair{"1", "Un peu"}, {"2", "4"}, {"3", "Des exemples"}}) {
    auto survey = PostForm("/app_dev.php/api/training_quiz_response",
                           {{"login", "karim@example.org"},
                            {"password", "kalimat sirr"},
                            {"appId", std::to_string(kAppId)},
                            {"quizId", quizId},
                            {"score", "4"},
                            {"response", Base64Encode(response)}});
    ASSERT_EQ(survey->body, "ok");
  }
  auto client = Client();
  httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
  const std::string app = std::to_string(kAppId);
  auto page = client->Get(("/results/course?app=" + app).c_str(), h);
  ASSERT_EQ(page->status, 200);
  // The page escapes apostrophes, so the first French text is searched with &#39;. The three
  // languages of one question must all be there, followed by the titles of the rating and of a
  // survey entry.
  for (const std::string& text :
       {std::string("Qu&#39;attendez-vous de ce parcours ?"), std::string("What do you expect from this course?"),
        std::string("\u0645\u0627\u0630\u0627 \u062A\u0646\u062A\u0638\u0631 \u0645\u0646 \u0647\u0630\u0627 "
                    "\u0627\u0644\u0645\u0633\u0627\u0631\u061F"),
        std::string("Notez ce parcours"), std::string("Quelle note donnez-vous au parcours ?")})
    EXPECT_NE(page->body.find(text), std::string::npos) << text;
  // Arabic texts carry their language and let the browser choose the direction from the content.
  EXPECT_NE(page->body.find("lang=\"ar\" dir=\"auto\""), std::string::npos);
  // With the course known, the cell grows from the bare number 223 to the number and one line per
  // language. The line breaks inside it are why the cell is quoted.
  auto csv = client->Get(("/results/course.csv?app=" + app + "&table=ratings").c_str(), h);
  EXPECT_NE(csv->body.find("\"223\n[fr] Notez ce parcours\n[en] Rate this course\n[ar] "
                           "\u0642\u064A\u0651\u0645 \u0647\u0630\u0627 \u0627\u0644\u0645\u0633\u0627\u0631\""),
            std::string::npos)
      << csv->body;
  // An id the course does not have keeps its number alone.
  EXPECT_NE(csv->body.find("131,,4,"), std::string::npos);
  // The ratings' averages name their questions.
  EXPECT_NE(page->body.find("« Notez ce parcours » (223) : 4,0 étoiles en moyenne (1 notes)."),
            std::string::npos);
  // Every survey entry: the rating's question is the course's, the
  // questionnaire's and the input's are the scene's panels', in each
  // language's labels.
  const std::string survey =
      client->Get(("/results/course.csv?app=" + app + "&table=survey").c_str(), h)->body;
  // The 2 after each entry is the learner's user id, the same one that the learner page below is
  // asked for.
  for (const std::string& entry :
       {std::string("\"1\n[fr] Ce parcours vous a-t-il aidé dans votre travail ?\n[en] Has this "
                    "course helped you in your work?\n[ar] هل ساعدك هذا المسار في عملك؟\",2,"),
        std::string("\"2\n[fr] Quelle note donnez-vous au parcours ?\n[en] How would you rate the "
                    "course?\n[ar] ما تقييمك للدورة؟\",2,"),
        std::string("\"3\n[fr] Que faudrait-il ajouter au parcours ?\n[en] What should the course "
                    "add?\n[ar] ماذا يجب أن يضاف إلى المسار؟\",2,")})
    EXPECT_NE(survey.find(entry), std::string::npos) << entry << "\n" << survey;
  // The learner's own page names them the same way.
  const std::string learner =
      client->Get(("/results/learner?app=" + app + "&user=2").c_str(), h)->body;
  EXPECT_NE(learner.find("<span class=\"qtext\" lang=\"ar\" dir=\"auto\">ماذا يجب أن يضاف إلى المسار؟</span>"),
            std::string::npos);
}

// Without the course the server cannot tell a learner's language nor judge
// its answers by a key: the learners' table says so instead of leaving the
// cells silently empty.
TEST_P(ResultsTest, WithoutTheCourseTheLearnersTableSaysWhyTheLanguageIsUnknown) {
  Seed();
  auto client = Client();
  httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
  const std::string body =
      client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h)->body;
  // Cuts the learners' section out of the page, so that the same words in another section cannot
  // satisfy the checks. The assertion comes first because substr would throw on npos.
  const size_t at = body.find("<section id=\"learners\">");
  ASSERT_NE(at, std::string::npos);
  const std::string learners = body.substr(at, body.find("</section>", at) - at);
  EXPECT_NE(learners.find("Le serveur ne connaît pas le cours (courseserver courses add FICHIER)"),
            std::string::npos);
  EXPECT_NE(learners.find("amina@example.org</a></td><td>—</td>"), std::string::npos) << learners;
}

TEST_P(ResultsTest, ACourseWithErrorsOrNoApplicationIsRefusedWithTheReason) {
  // Joins exit status and message into one string, so that one comparison covers both: "1 courses
  // add: ..." is a failure, "0 ..." a success. The message starts empty on each call.
  const auto run = [&](const std::vector<std::string>& words, const Options& options) {
    std::string message;
    std::istringstream none;
    const int status = RunAdminCommand(db(), words, options, none, &message);
    return std::to_string(status) + " " + message;
  };
  const std::string bad = dir.str() + "/bad.yaml";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // command reads it. The wrong value, chapters: 3, stands on the fourth line, which is what ":4:"
  // looks for in the message.
  std::ofstream(bad) << "id: bad\nlanguages:\n  - alias: fr\n    chapters: 3\n";
  const std::string broken = run({"courses", "add", bad}, {});
  EXPECT_TRUE(broken.starts_with("1 courses add: " + bad + " has errors:")) << broken;
  EXPECT_NE(broken.find(bad + ":4:"), std::string::npos) << broken;
  // A course with errors must leave no questions behind, not even those read before the error.
  EXPECT_EQ(Count("course_questions"), 0);
  const std::string demo = cp::test::SourceDir() + "/content/demo/course.yaml";
  EXPECT_EQ(run({"courses", "add", demo}, {{"app", "nope"}}),
            "1 courses add: unknown application 'nope' (add it with apps add)");
  EXPECT_TRUE(run({"courses", "add"}, {}).starts_with("1 courses add: expected a course file"));
  // Added twice: the second replaces the first.
  EXPECT_TRUE(run({"courses", "add"}, {{"course", demo}, {"app", kApp}}).starts_with("0 "));
  // The count after the first successful add. An add that appended instead of replacing would make
  // the second count larger. The file is named once by the course option and once as a plain word,
  // and both forms must work.
  const int64_t once = Count("course_questions");
  EXPECT_TRUE(run({"courses", "add", demo}, {}).starts_with("0 "));
  EXPECT_EQ(Count("course_questions"), once);
}

// Over TLS (a certificate made for the test): the same server, and the
// session cookie is marked Secure.
class TlsTest : public ServerTest {};

TEST_P(TlsTest, TheServerSpeaksHttpsAndItsCookiesAreSecure) {
  std::string cert, key;
  // Without a certificate there is nothing to test, so the case is reported as skipped and not as
  // failed.
  if (!MakeTestCertificate(dir.str(), &cert, &key))
    GTEST_SKIP() << "the openssl command cannot make a certificate";
  ServerConfig c;
  c.tlsCert = cert;
  c.tlsKey = key;
  Start(c);
  httplib::SSLClient client("127.0.0.1", port);
  // The test's certificate is signed by no known authority, so the client is given that very file
  // as its authority. Verification can then stay on, and the handshake is checked as in real use.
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
  // Five seconds at most: a server waiting for a TLS handshake might otherwise leave this plain
  // request hanging.
  plain.set_read_timeout(5, 0);
  auto refused = plain.Get("/healthz");
  // Two outcomes pass: no response at all, which makes the result false, or a response with a
  // status other than 200.
  EXPECT_FALSE(refused && refused->status == 200);
}

INSTANTIATE_TEST_SUITE_P(Db, TlsTest, ::testing::Values(Backend::Sqlite), BackendName);

// Each results test runs once per database, so the expected rows, their order and their number
// formats must come out the same from SQLite and PostgreSQL. The TLS test above runs on SQLite
// alone.
INSTANTIATE_TEST_SUITE_P(Db, ResultsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
