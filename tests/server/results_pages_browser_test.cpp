// The results page for many learners in a real headless Chromium: a
// teacher opens a learner's page from the table, filters the course page
// with its form, and pages and sorts 10,000 learners by their links; the
// question texts show in French and in Arabic, each in its own direction.
// Screenshots go to screenshots/ beside the tests.
#include <filesystem>

#include "browser.h"
#include "many_learners.h"
#include "results_fixture.h"

namespace cp::server::test {
namespace {

class ResultsPagesBrowserTest : public ResultsTest {
 protected:
  void SetUp() override {
    ResultsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(AddDemoCourse());
    std::string why;
    if (!browser.Start(dir.str() + "/chromium-profile", &why)) GTEST_SKIP() << why;
  }
  void LogIn() {
    ASSERT_TRUE(LogInToResults(browser, Url("/results/login"), "prof", kAdminPassword))
        << browser.error();
  }
  std::string Js(const std::string& expression) { return browser.Eval(expression).value_or("?"); }
  std::string Title() { return Js("document.title"); }
  // Clicks the first element matching `selector` and waits for the next page.
  void Click(const std::string& selector) {
    ASSERT_TRUE(browser.EvalAndWaitForLoad("document.querySelector('" + selector +
                                           "').click(); true"))
        << selector << ": " << browser.error();
  }
  std::string ScreenshotPath(const std::string& name) {
    std::filesystem::create_directories("screenshots");
    return "screenshots/" + name + "-" + BackendName({GetParam(), 0}) + ".png";
  }
  Browser browser;
};

TEST_P(ResultsPagesBrowserTest, ATeacherOpensALearnersPageFromTheTable) {
  SeedLearners();
  LogIn();
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  Click("#learners a.learner[href$=\"user=1\"]");
  EXPECT_EQ(Title(), "Résultats : course_play_demo : apprenant 1");
  EXPECT_EQ(Js("document.querySelectorAll('#progress tbody tr').length"), "5");
  EXPECT_EQ(Js("document.querySelector('#progress tbody tr').innerText"),
            "Introduction\tBienvenue\t1 / 1\t1");
  EXPECT_EQ(Js("[...document.querySelectorAll('#learner_answers tbody tr')].map(r => "
               "r.cells[4].innerText).join('|')"),
            "✓ juste|✗ faux|—");
  EXPECT_EQ(Js("document.querySelectorAll('#learner_texts tbody tr').length"), "2");
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-learner")));
  // The Arabic learner: its answers right to left, and the page says why no
  // free text or rating is its own.
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  Click("#survey a.learner");
  EXPECT_EQ(Title(), "Résultats : course_play_demo : apprenant 2");
  EXPECT_EQ(Js("getComputedStyle(document.querySelector('#learner_answers tbody td')).direction"),
            "rtl");
  EXPECT_NE(Js("document.querySelector('#learner_texts .note').textContent")
                .find("les données ne permettent pas"),
            std::string::npos);
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-learner-ar")));
}

TEST_P(ResultsPagesBrowserTest, TheFiltersFormKeepsItsChoicesInTheUrlAndTheTablesFollow) {
  SeedLearners();
  LogIn();
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  // Question texts: the rating's, in French left to right and in Arabic right to left.
  const std::string direction =
      "[...document.querySelectorAll('#ratings .qtext')].map(s => s.lang + ':' + "
      "getComputedStyle(s).direction).join(' ')";
  EXPECT_EQ(Js(direction), "fr:ltr en:ltr ar:rtl") << Js(direction);
  EXPECT_EQ(Js("document.querySelector('#ratings .qtext[lang=ar]').textContent"),
            "\u0642\u064A\u0651\u0645 \u0647\u0630\u0627 \u0627\u0644\u0645\u0633\u0627\u0631");
  EXPECT_EQ(Js("document.querySelectorAll('#free_text tbody tr').length"), "2");
  ASSERT_TRUE(browser.EvalAndWaitForLoad(
      "const f = document.querySelector('#filters');"
      "f.querySelector('select[name=group]').value = 'CM2 B';"
      "f.querySelector('select[name=lang]').value = 'ar';"
      "f.querySelector('button').click(); true"));
  EXPECT_NE(Js("location.search").find("group=CM2+B&lang=ar"), std::string::npos)
      << Js("location.search");
  EXPECT_EQ(Js("document.querySelectorAll('#free_text tbody tr').length"), "1");
  EXPECT_EQ(Js(direction), "ar:rtl");
  EXPECT_EQ(Js("document.querySelector('#filters select[name=group]').value"), "CM2 B");
  // The learners' table: the French learner is in the group, not in Arabic.
  EXPECT_EQ(Js("document.querySelector('#learners .empty') !== null"), "true");
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-filtered")));
  // A sort keeps the filters.
  Click("#free_text th a.sort[data-sort=received]");
  EXPECT_NE(Js("location.search").find("group=CM2+B&lang=ar&free_text_sort=received"),
            std::string::npos)
      << Js("location.search");
}

TEST_P(ResultsPagesBrowserTest, TenThousandLearnersComeInPagesAndSortByTheirHeaders) {
  std::string error;
  ASSERT_TRUE(SeedManyLearners(db(), kAppId, ManyLearners{}, &error)) << error;
  LogIn();
  ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  const std::string pages = "document.querySelector('#learners nav.pages').textContent";
  EXPECT_NE(Js(pages).find("Page 1 sur 201 (10001 lignes)"), std::string::npos) << Js(pages);
  EXPECT_EQ(Js("document.querySelectorAll('#learners tbody tr').length"), "50");
  Click("#learners a.next");
  EXPECT_NE(Js(pages).find("Page 2 sur 201"), std::string::npos) << Js(pages);
  EXPECT_EQ(Js("document.querySelector('#learners tbody td').textContent"), "51");
  // Sorting by the e-mail, then the other way, starts again at page 1.
  Click("#learners th a.sort[data-sort=email]");
  EXPECT_NE(Js(pages).find("Page 1 sur 201"), std::string::npos);
  EXPECT_EQ(Js("document.querySelector('#learners tbody td:nth-child(2)').textContent"),
            std::string(kEmail));
  Click("#learners th a.sort[data-sort=email]");
  EXPECT_EQ(Js("document.querySelector('#learners tbody td:nth-child(2)').textContent"),
            "learner10000@example.org");
  EXPECT_EQ(Js("document.querySelector('#learners th[aria-sort]').textContent"), "E-mail ▼");
  // The search box finds one learner among them.
  ASSERT_TRUE(browser.EvalAndWaitForLoad(
      "const f = document.querySelector('#filters');"
      "f.querySelector('input[name=q]').value = 'learner04321';"
      "f.querySelector('button').click(); true"));
  EXPECT_EQ(Js("document.querySelectorAll('#learners tbody tr').length"), "1");
  ASSERT_TRUE(browser.Screenshot(ScreenshotPath("results-many")));
}

INSTANTIATE_TEST_SUITE_P(Db, ResultsPagesBrowserTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
}  // namespace cp::server::test
