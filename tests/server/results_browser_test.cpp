// The results page in a real headless Chromium: a teacher's login, the
// course page with Arabic right to left, stolen and missing cookies, forms
// without their CSRF token. Screenshots go to screenshots/ beside the tests.
#include <filesystem>

#include "browser.h"
#include "crypto.h"
#include "results_fixture.h"

namespace cp::server::test {
namespace {

// Runs the pages against the live server of ResultsTest, once on SQLite and once on Postgres.
// SetUp starts the browser after that server; a test then puts data in over HTTP or the admin
// command, logs in through the form and reads the page back with scripts. Titles tell which page
// came back, and One and Count check what reached the database. A click that loads a page goes
// through EvalAndWaitForLoad, so that the next read sees the new page and not the old one.
class ResultsBrowserTest : public ResultsTest {
 protected:
  void SetUp() override {
    ResultsTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here before a browser is started.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    // A machine where the browser cannot start skips the test and gives the reason, instead of
    // failing.
    if (!browser.Start(dir.str() + "/chromium-profile", &why)) GTEST_SKIP() << why;
  }
  // Types the admin's login into the form and sends it, as a teacher would.
  void LogIn(const std::string& password = kAdminPassword) {
    // True does not mean that the login was accepted: the last test gets true for a refused form.
    // Check the title for that.
    ASSERT_TRUE(LogInToResults(browser, Url("/results/login"), "prof", password))
        << browser.error();
  }
  // "?" matches no title expected here, so a script that fails shows up as a plain mismatch.
  std::string Title() { return browser.Eval("document.title").value_or("?"); }
  std::string ScreenshotPath(const std::string& name) {
    std::filesystem::create_directories("screenshots");
    // The backend's name keeps the second run from overwriting the first one's pictures.
    // BackendName takes gtest's parameter info, hence the index 0 beside the parameter.
    return "screenshots/" + name + "-" + BackendName({GetParam(), 0}) + ".png";
  }
  Browser browser;
};

TEST_P(ResultsBrowserTest, ATeacherLogsInAndSeesTheCourseWithArabicRightToLeft) {
  Seed();
  LogIn();
  EXPECT_EQ(Title(), "Résultats");
  // The fallback must differ from "", or a failed script would pass for a hidden cookie.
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
  // The cell is looked up by its exact text, so a damaged answer gives "none" rather than a wrong
  // direction.
  EXPECT_EQ(cell, "rtl|" + kArabicAnswer);
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#survey tbody tr').length").value_or("?"),
            "1");
  // Seed rates question 131 twice: 4 without a group and 5 from CM2 B.
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#ratings tbody tr').length").value_or("?"),
            "2");
  // One row per learner (two learners have sent records).
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#learners tbody tr').length").value_or("?"),
            "2");
  // Marking a right answer goes through the form with its token.
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("[...document.querySelectorAll('#answers tr')].find(r => "
                                 "r.cells[1] && r.cells[1].textContent === '4')"
                                 ".querySelector('button').click(); true"));
  EXPECT_EQ(One("SELECT answer FROM answer_key"), "4");
  // Learner 1 answered 4 and learner 2 answered 5, so marking 4 makes one of two right.
  EXPECT_NE(browser.Eval("document.querySelector('#answers').textContent")
                .value_or("")
                .find("1/2 (50 %)"),
            std::string::npos);
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-course")));
}

TEST_P(ResultsBrowserTest, TheLearnersOfTheLearningRecordsShowOnTheCoursePage) {
  // The secret is the command's input; it comes back below as the password half of the Basic
  // header.
  Admin({"lrs-keys", "add"}, {{"app", kApp}, {"key", "player-1"}}, "s3cret\n");
  const std::string statement =
      R"({"actor":{"mbox":"mailto:amina@example.org"},"verb":{"id":"http://adlnet.gov/expapi/verbs/answered"},"object":{"id":"urn:courseplay:demo/chapter/1/subchapter/1/case/5"},"result":{"success":true}})";
  // The same statement goes twice in one array, without an id, and both copies count: hence the 2s
  // in the row expected below.
  auto posted = Client()->Post(
      "/xapi/statements",
      {{"X-Experience-API-Version", "1.0.3"},
       {"Authorization", "Basic " + Base64Encode(std::string("player-1:s3cret"))}},
      "[" + statement + "," + statement + "]", "application/json");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 200) << posted->body;
  LogIn();
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId) + "#xapi")));
  EXPECT_EQ(browser
                .Eval("[...document.querySelectorAll('#xapi tbody td')].map(t => "
                      "t.textContent).slice(0, 5).join('|')")
                .value_or("?"),
            "amina@example.org|2|2|2|0");
  ASSERT_TRUE(browser.Eval("document.querySelector('#xapi').scrollIntoView(); true"));
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-xapi")));
}

TEST_P(ResultsBrowserTest, AStolenOrMissingCookieGetsTheLoginPage) {
  LogIn();
  ASSERT_EQ(Title(), "Résultats");
  // Read through the browser itself, since page scripts cannot see this cookie, and kept before
  // the cookies are cleared.
  const auto stolen = browser.CookieValue("cs_session");
  ASSERT_TRUE(stolen.has_value());
  // Missing: the browser without its cookies.
  ASSERT_TRUE(browser.ClearCookies());
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  EXPECT_EQ(Title(), "Résultats : connexion");
  // Stolen, then the teacher logs out: the copy is worth nothing.
  ASSERT_TRUE(browser.SetCookie("cs_session", *stolen, Url("/results")));
  ASSERT_TRUE(browser.Navigate(Url("/results")));
  // The copy has to work while the session lives; otherwise its refusal after the logout would
  // prove nothing.
  ASSERT_EQ(Title(), "Résultats");
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("document.querySelector('header form button').click(); true"));
  EXPECT_EQ(Title(), "Résultats : connexion");
  // Set again so that the browser sends the copy whatever the logout did to its own cookie.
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
  // The field is removed and the button clicked in one script, so the form leaves with everything
  // but its token.
  ASSERT_TRUE(
      browser.EvalAndWaitForLoad("const f = document.querySelector('#answers form'); "
                                 "f.querySelector('input[name=csrf]').remove();"
                                 "f.querySelector('button').click(); true"));
  EXPECT_EQ(Title(), "Accès refusé");
  EXPECT_EQ(browser.Eval("document.querySelector('.error').textContent").value_or("?"),
            "Jeton de formulaire absent ou incorrect.");
  // The refusal comes before any write: no answer was marked.
  EXPECT_EQ(Count("answer_key"), 0);
  // The login form without its token is refused as well.
  ASSERT_TRUE(browser.ClearCookies());
  // With the cookies gone the browser is a stranger again, and the extra script takes the token
  // out of the login form.
  ASSERT_TRUE(LogInToResults(browser, Url("/results/login"), "prof", kAdminPassword,
                             "document.querySelector('input[name=csrf]').remove();"));
  EXPECT_EQ(Title(), "Résultats : connexion");
  EXPECT_EQ(browser.Eval("document.querySelector('.error').textContent").value_or("?"),
            "Le formulaire a expiré : veuillez vous reconnecter.");
  // Clearing the browser's cookies does not end the session on the server, so its row remains, and
  // the refused login adds none.
  EXPECT_EQ(Count("sessions"), 1);  // only the first login's
}

INSTANTIATE_TEST_SUITE_P(Db, ResultsBrowserTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace cp::server::test
