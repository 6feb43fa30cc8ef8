// The player and the server on one machine: the real courseplay plays the
// demo against a real courseserver (the response quiz, the free text, the
// rating, the login and the survey); each answer is then stored once and
// shows once on the results page and in its CSV.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "browser.h"
#include "platform/credentials.h"
#include "platform/settings.h"
#include "results_fixture.h"

namespace cp::server::test {
namespace {

class LoopTest : public ResultsTest {
 protected:
  void TearDown() override {
    // A player's login kept the learner's password in the desktop's store:
    // it goes with the test, so that no later test finds it there (a delete
    // that leaves it says so).
    if (LoadSecret("PASS")) {
      EXPECT_TRUE(DeleteSecret("PASS"));
    }
    ResultsTest::TearDown();
  }
  void SetUp() override {
    ResultsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The demo's panels send the secret compiled into the player.
    Admin({"apps", "add"}, {{"name", kApp}, {"id", std::to_string(kAppId)}},
          std::string(kSecret) + "\n" + CP_SETTING_RESPONSE_QUIZ_SECRET + "\n" +
              CP_SETTING_FREE_TEXT_SECRET + "\n" + CP_SETTING_RATING_SECRET + "\n");
  }

  // Plays `steps` from the case CHAPTER/SUBCHAPTER/CASE of `language`, or
  // from the language selection when `start` is empty, with `extra` options;
  // returns the exit status.
  int Play(const std::string& language, const std::string& start, const std::string& steps,
           const std::vector<std::string>& extra = {}) {
    const std::string script = dir.str() + "/" + language + ".txt";
    std::ofstream(script) << steps;
    const std::string server = Url("");
    const std::string source = cp::test::SourceDir();
    std::vector<std::string> args = {COURSEPLAY_PATH,
                                     "--offscreen",
                                     "--scene",
                                     source + "/content/scene.yaml",
                                     "--course",
                                     source + "/content/demo/course.yaml",
                                     "--data-dir",
                                     dir.str() + "/player-" + language,
                                     "--content-server",
                                     server,
                                     "--account-server",
                                     server,
                                     "--training-server",
                                     server,
                                     "--log",
                                     dir.str() + "/player-" + language + ".log",
                                     "--script",
                                     script};
    if (!start.empty())
      for (const std::string& a :
           {std::string("--language"), language, std::string("--start"), start})
        args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string out = dir.str() + "/player-" + language + ".out";
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

  std::string AnswersCsv() { return ResultsCsv("answers"); }
  // A table of the demo course's results, as CSV or as the page's section.
  std::string ResultsCsv(const std::string& table) {
    auto client = Client();
    httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
    auto csv = client->Get(
        ("/results/course.csv?app=" + std::to_string(kAppId) + "&table=" + table).c_str(), h);
    return csv ? csv->body : "";
  }
  std::string ResultsSection(const std::string& table) {
    auto client = Client();
    httplib::Headers h{{"Cookie", "cs_session=" + LoginCookie(*client)}};
    auto page = client->Get(("/results/course?app=" + std::to_string(kAppId)).c_str(), h);
    if (!page) return "";
    const size_t at = page->body.find("<section id=\"" + table + "\">");
    if (at == std::string::npos) return "";
    return page->body.substr(at, page->body.find("</section>", at) - at);
  }

  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // The course's results page in `browser`, logged in as the teacher.
  void OpenResultsPage(Browser& browser) {
    ASSERT_TRUE(LogInToResults(browser, Url("/results/login"), "prof", kAdminPassword))
        << browser.error();
    ASSERT_TRUE(browser.Navigate(Url("/results/course?app=" + std::to_string(kAppId))));
  }
  // How many cells of the page's table `table` hold exactly `text`.
  static std::string Cells(Browser& browser, const std::string& table, const std::string& text) {
    return browser
        .Eval("[...document.querySelectorAll('#" + table +
              " td')].filter(t => t.textContent === " + JsString(text) + ").length")
        .value_or("?");
  }
  // How many rows of `table` hold `first` in one cell and `second` in another.
  static std::string RowsWith(Browser& browser, const std::string& table, const std::string& first,
                              const std::string& second) {
    return browser
        .Eval("[...document.querySelectorAll('#" + table +
              " tbody tr')].filter(r => { const c = [...r.cells].map(t => t.textContent); "
              "return c.includes(" +
              JsString(first) + ") && c.includes(" + JsString(second) + "); }).length")
        .value_or("?");
  }
  // The cells' texts of each row of `table`.
  static std::vector<std::vector<std::string>> TableTexts(Browser& browser,
                                                          const std::string& table) {
    const std::string all =
        browser
            .Eval("[...document.querySelectorAll('#" + table +
                  " tbody tr')].map(r => [...r.cells].map(t => t.textContent).join('\\t'))"
                  ".join('\\n')")
            .value_or("");
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
      rows.emplace_back();
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) rows.back().push_back(cell);
    }
    return rows;
  }
  static std::string JsString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\\' || c == '\'') out += '\\';
      out += c;
    }
    return out + "'";
  }
  std::vector<std::vector<std::string>> Rows(const std::string& sql,
                                             const std::vector<SqlValue>& params = {}) {
    SqlResult r = db().With([&](SqlConnection& c) { return c.Run(sql, params); });
    EXPECT_TRUE(r.ok) << r.error << " in " << sql;
    std::vector<std::vector<std::string>> out;
    for (const auto& row : r.rows) {
      out.emplace_back();
      for (const auto& v : row) out.back().push_back(v.value_or("(null)"));
    }
    return out;
  }

  // What the player wrote on its standard error (its log lines and script errors).
  std::string PlayerLog(const std::string& language) {
    std::ifstream in(dir.str() + "/player-" + language + ".out");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

const char* kTapSecond =
    "expect-active /Canvas/QuizPanelV2\n"
    "tap /Canvas/QuizPanelV2/Answers/A2\n"
    "wait 1\n";

TEST_P(LoopTest, TheResponseQuizAnsweredInFrenchIsStoredOnceAndShowsOnce) {
  ASSERT_EQ(Play("fr", "3/2/3", kTapSecond), 0) << PlayerLog("fr");
  const std::string question = "Quel format vous aide le plus à apprendre ?";
  EXPECT_EQ(Count("quiz_answers"), 1) << PlayerLog("fr");
  EXPECT_EQ(One("SELECT COUNT(*) FROM quiz_answers WHERE question_text = $1 AND selected_answer = "
                "$2 AND selected_answer_id = 1 AND group_name IS NULL AND idem_key IS NOT NULL",
                {question, std::string("Les textes courts")}),
            "1");
  EXPECT_EQ(Count("quarantine"), 0);
  const std::string csv = AnswersCsv();
  EXPECT_EQ(Occurrences(csv, question + ",Les textes courts,,1,1,"), 1) << csv;
}

// The free-text case and the rating are played in runs of their own: the
// free-text panel moves on when the server's reply has come, and a script's
// waits run on the simulated clock; the player sends what it holds as it quits.
std::string FreeText(const std::string& typed) {
  return "expect-active /Canvas/FreeTextPanel\n"
         "tap /Canvas/FreeTextPanel/Input\n"
         "type " +
         typed +
         "\n"
         "tap /Canvas/FreeTextPanel/Validate\n"
         "wait 1\n";
}
const char* kThreeStars =
    "expect-active /Canvas/FiveStarsPanel\n"
    "tap /Canvas/FiveStarsPanel/Stars/Star3\n"
    "tap /Canvas/FiveStarsPanel/Validate\n"
    "wait 1\n";

TEST_P(LoopTest, AFreeTextAnswerAndARatingInFrenchAndArabicArriveAsTypedAndShowOnce) {
  const std::string french = "Apprendre à mon rythme, \"sans\" stress";
  const std::string arabic =
      "\u0623\u0646 \u0623\u062A\u0639\u0644\u0645 \u0628\u0633\u0631\u0639\u062A\u064A";
  ASSERT_EQ(Play("fr", "3/2/9", FreeText(french)), 0) << PlayerLog("fr");
  ASSERT_EQ(Play("fr", "3/2/10", kThreeStars), 0) << PlayerLog("fr");
  ASSERT_EQ(Play("ar", "3/2/9", FreeText(arabic)), 0) << PlayerLog("ar");
  ASSERT_EQ(Play("ar", "3/2/10", kThreeStars), 0) << PlayerLog("ar");
  EXPECT_EQ(Count("quarantine"), 0);
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM text_answers WHERE kind = 'free_text' AND selected_answer = $1",
          {french}),
      "1");
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM text_answers WHERE kind = 'free_text' AND selected_answer = $1",
          {arabic}),
      "1");
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM text_answers WHERE kind = 'rating' AND selected_answer = '3'"),
      "2");
  EXPECT_EQ(Count("text_answers"), 4);

  const std::string freeText = ResultsCsv("free_text"), ratings = ResultsCsv("ratings");
  EXPECT_EQ(Occurrences(freeText,
                        ",\"" + std::string("Apprendre à mon rythme, \"\"sans\"\" stress") + "\","),
            1)
      << freeText;
  EXPECT_EQ(Occurrences(freeText, "," + arabic + ","), 1) << freeText;
  EXPECT_EQ(Occurrences(ratings, ",3,"), 2) << ratings;
}

// The question and answer arrive as written in the course, not as drawn.
TEST_P(LoopTest, TheResponseQuizAnsweredInArabicArrivesAsTyped) {
  ASSERT_EQ(Play("ar", "3/2/3", kTapSecond), 0) << PlayerLog("ar");
  const std::string question =
      "\u0645\u0627 \u0627\u0644\u0634\u0643\u0644 \u0627\u0644\u0630\u064A "
      "\u064A\u0633\u0627\u0639\u062F\u0643 \u0623\u0643\u062B\u0631 \u0639\u0644\u0649 "
      "\u0627\u0644\u062A\u0639\u0644\u0645\u061F";
  const std::string answer =
      "\u0627\u0644\u0646\u0635\u0648\u0635 \u0627\u0644\u0642\u0635\u064A\u0631\u0629";
  EXPECT_EQ(One("SELECT COUNT(*) FROM quiz_answers WHERE question_text = $1 AND selected_answer = "
                "$2 AND selected_answer_id = 1",
                {question, answer}),
            "1")
      << One("SELECT question_text || ' / ' || selected_answer FROM quiz_answers");
  const std::string csv = AnswersCsv();
  EXPECT_EQ(Occurrences(csv, question + "," + answer + ",,1,1,"), 1) << csv;
}

// The login and the survey: their replies come over real HTTP, so the script
// waits for the player's log lines in real time. The learner logs in from the
// start panel, then takes the survey: the second answer of the questionnaire,
// the rating entry (which posts nothing), and a typed answer.
std::string LoginAndSurvey(const std::string& language, const std::string& userId,
                           const std::string& typed) {
  return "wait 0.5\n"
         "tap /Canvas/LanguageSelect/Buttons/" +
         language +
         "\n"
         "wait 1\n"
         "tap /Canvas/StartPanel/LoginButton\n"
         "tap /Canvas/Login/Card/Email\n"
         "type " +
         std::string(kEmail) +
         "\n"
         "tap /Canvas/Login/Card/Password\n"
         "type " +
         kPassword +
         "\n"
         "tap /Canvas/Login/Card/Connect\n"
         "wait-for-log 60 UserId: " +
         userId +
         "\n"
         "expect-log login response: ok\n"
         "expect-text /Canvas/Login/Card/Warning Accès réussi\n"
         "wait 0.5\n"
         "expect-active /Canvas/StartPanel\n"
         "tap /Canvas/StartPanel/SurveyButton\n"
         "tap /Canvas/SurveyStart/Card/Begin\n"
         "wait 1.1\n"
         "tap /Canvas/SurveyQuestionnaire/Card/A1\n"
         "wait-for-log 60 no error. returned ok\n"
         "wait 1.1\n"
         "tap /Canvas/SurveyRating/Card/Confirm\n"
         "wait 1.1\n"
         "tap /Canvas/SurveyInput/Card/Field\n"
         "type " +
         typed +
         "\n"
         "tap /Canvas/SurveyInput/Card/Send\n"
         "wait-for-log 60 no error. returned ok\n"
         "expect-active /Canvas/SurveyEnd\n";
}

// The survey answers of each language: the questionnaire's second answer as
// the course writes it (for Arabic, not as the screen draws it), and the text typed.
struct SurveyRun {
  std::string language, chosen, typed;
};
const SurveyRun kSurveyRuns[] = {
    {"fr", "Un peu", "Des exemples vécus en équipe"},
    {"ar", "\u0642\u0644\u064A\u0644\u0627",
     "\u0623\u0645\u062B\u0644\u0629 \u0623\u0643\u062B\u0631 \u0645\u0646 "
     "\u0627\u0644\u062D\u064A\u0627\u0629"},
};

TEST_P(LoopTest, ALoginAndTheSurveyInFrenchAndArabicReachTheLearnerAndShowOnce) {
  const std::string userId = One("SELECT user_id FROM learners WHERE email = $1", {kEmail});
  for (const SurveyRun& run : kSurveyRuns)
    ASSERT_EQ(Play(run.language, "", LoginAndSurvey(run.language, userId, run.typed)), 0)
        << PlayerLog(run.language);
  EXPECT_EQ(Count("quarantine"), 0);
  EXPECT_EQ(Count("survey_answers"), 4);
  const std::string csv = ResultsCsv("survey"), page = ResultsSection("survey");
  for (const SurveyRun& run : kSurveyRuns) {
    SCOPED_TRACE(run.language);
    EXPECT_EQ(Occurrences(PlayerLog(run.language), "UserId: " + userId + "\n"), 1);
    for (const auto& [quizId, answer] : {std::pair{1, run.chosen}, {3, run.typed}}) {
      EXPECT_EQ(One("SELECT COUNT(*) FROM survey_answers WHERE app_id = $1 AND user_id = $2 AND "
                    "quiz_id = $3 AND score = 1 AND response = $4",
                    {int64_t{kAppId}, std::stoll(userId), int64_t{quizId}, answer}),
                "1")
          << answer;
      EXPECT_EQ(Occurrences(csv, "\r\n" + std::to_string(quizId) + "," + userId + "," + kEmail +
                                     "," + answer + ","),
                1)
          << csv;
      EXPECT_EQ(Occurrences(page, "<td dir=\"auto\" class=\"free\">" + answer + "</td>"), 1)
          << page;
    }
  }
}

// Everything the demo posts, in both languages, the survey too, then the
// results page in a real browser: each answer once, and a screenshot to look at.
TEST_P(LoopTest, TheDemosAnswersShowOnceOnTheResultsPage) {
  const std::string french = "Apprendre à mon rythme";
  const std::string arabic =
      "\u0623\u0646 \u0623\u062A\u0639\u0644\u0645 \u0628\u0633\u0631\u0639\u062A\u064A";
  const std::string userId = One("SELECT user_id FROM learners WHERE email = $1", {kEmail});
  for (const SurveyRun& run : kSurveyRuns) {
    const std::string& language = run.language;
    const std::string& typed = language == "fr" ? french : arabic;
    ASSERT_EQ(Play(language, "3/2/3", kTapSecond), 0) << PlayerLog(language);
    ASSERT_EQ(Play(language, "3/2/9", FreeText(typed)), 0) << PlayerLog(language);
    ASSERT_EQ(Play(language, "3/2/10", kThreeStars), 0) << PlayerLog(language);
    ASSERT_EQ(Play(language, "", LoginAndSurvey(language, userId, run.typed)), 0)
        << PlayerLog(language);
  }
  Browser browser;
  std::string why;
  if (!browser.Start(dir.str() + "/chromium-profile", &why)) GTEST_SKIP() << why;
  ASSERT_NO_FATAL_FAILURE(OpenResultsPage(browser));
  const auto cells = [&](const std::string& table, const std::string& text) {
    return Cells(browser, table, text);
  };
  EXPECT_EQ(cells("free_text", french), "1");
  EXPECT_EQ(cells("free_text", arabic), "1");
  EXPECT_EQ(cells("answers", "Les textes courts"), "1");
  EXPECT_EQ(browser.Eval("document.querySelectorAll('#ratings tbody tr').length").value_or("?"),
            "2");
  for (const SurveyRun& run : kSurveyRuns) {
    EXPECT_EQ(cells("survey", run.chosen), "1") << run.language;
    EXPECT_EQ(cells("survey", run.typed), "1") << run.language;
  }
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(
      browser.Screenshot("screenshots/results-demo-" + BackendName({GetParam(), 0}) + ".png"));
}

// Two quick taps on a validate control: the second lands while the first
// one's post is on its way, or before the next case shows. A press and a
// release at the control are a tap that does nothing once the control is
// locked. Each answer is stored once and the course moves on one case.
struct DoubleTap {
  const char* name;
  const char* start;  // the case, chapter/subchapter/case
  const char* steps;
  const char* table;  // where the answer lands, with how many rows
  int rows;
};
const DoubleTap kDoubleTaps[] = {
    {"free text", "3/2/9",
     "tap /Canvas/FreeTextPanel/Input\n"
     "type Une seule fois\n"
     "tap /Canvas/FreeTextPanel/Validate\n"
     "press /Canvas/FreeTextPanel/Validate\n"
     "release\n"
     "wait-for-log-prefix 60 sent data:\n"
     "wait 0.5\n"
     // One step: the rating, not the end of the subchapter.
     "expect-active /Canvas/FiveStarsPanel\n"
     "expect-inactive /Canvas/EndOfSubChapter\n",
     "text_answers", 1},
    {"rating", "3/2/10",
     "tap /Canvas/FiveStarsPanel/Stars/Star3\n"
     "tap /Canvas/FiveStarsPanel/Validate\n"
     "press /Canvas/FiveStarsPanel/Validate\n"
     "release\n"
     "wait-for-log-prefix 60 sent data:\n"
     "wait 0.5\n"
     "expect-active /Canvas/EndOfSubChapter\n",
     "text_answers", 1},
    {"response quiz", "3/2/3",
     "tap /Canvas/QuizPanelV2/Answers/A2\n"
     "press /Canvas/QuizPanelV2/Answers/A2\n"
     "release\n"
     "wait 0.5\n"
     "expect-active /Canvas/QuizSliderPanel\n",
     "quiz_answers", 1},
    // The image quiz posts nothing: one step, to the word puzzle, not past it.
    {"image quiz", "3/2/7",
     "tap /Canvas/QuizImagesPanel/Three/S2\n"
     "tap /Canvas/QuizImagesPanel/Validate\n"
     "press /Canvas/QuizImagesPanel/Validate\n"
     "release\n"
     "wait 0.5\n"
     "expect-active /Canvas/ScrabblePanel\n"
     "expect-inactive /Canvas/FreeTextPanel\n",
     nullptr, 0},
};

TEST_P(LoopTest, TwoQuickTapsOnAValidateControlGiveOneRowAndOneStep) {
  for (const DoubleTap& tap : kDoubleTaps) {
    SCOPED_TRACE(tap.name);
    const int64_t before = tap.table ? Count(tap.table) : 0;
    ASSERT_EQ(Play("fr", tap.start, tap.steps), 0) << PlayerLog("fr");
    if (tap.table) EXPECT_EQ(Count(tap.table) - before, tap.rows) << PlayerLog("fr");
  }
  EXPECT_EQ(Count("quarantine"), 0);
}

// The whole journey by keys alone, in French and then in Arabic, with the
// focus checked on each new screen's main control (the script says so): the
// login, the menus, every case kind, the end screens, the survey over the end
// of the game. Its answers reach the server once each.
TEST_P(LoopTest, TheJourneyByKeysAlonePlaysInFrenchAndArabic) {
  std::ifstream in(cp::test::SourceDir() + "/content/scripts/journey-keys.txt");
  const std::string script(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(script.empty());
  ASSERT_EQ(Play("keys", "", script, {"--seed", "1"}), 0) << PlayerLog("keys");
  const std::string userId = One("SELECT user_id FROM learners WHERE email = $1", {kEmail});
  EXPECT_EQ(Occurrences(PlayerLog("keys"), "UserId: " + userId + "\n"), 1);
  EXPECT_EQ(Count("quarantine"), 0);
  // The response quiz in each language, its second answer.
  EXPECT_EQ(One("SELECT COUNT(*) FROM quiz_answers WHERE selected_answer_id = 1"), "2");
  EXPECT_EQ(Count("quiz_answers"), 2);
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM text_answers WHERE kind = 'free_text' AND selected_answer = $1",
          {std::string("Apprendre au clavier")}),
      "1");
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM text_answers WHERE kind = 'free_text' AND selected_answer = $1",
          {std::string("\u0623\u062A\u0639\u0644\u0645 \u0628\u0644\u0648\u062D\u0629 "
                       "\u0627\u0644\u0645\u0641\u0627\u062A\u064A\u062D")}),
      "1");
  EXPECT_EQ(
      One("SELECT COUNT(*) FROM text_answers WHERE kind = 'rating' AND selected_answer = '4'"),
      "2");
  EXPECT_EQ(Count("text_answers"), 4);
  // The survey, taken once (in French), with the login: its three entries.
  EXPECT_EQ(Count("survey_answers"), 3);
  EXPECT_EQ(One("SELECT COUNT(*) FROM survey_answers WHERE user_id = $1 AND response = $2",
                {std::stoll(userId), std::string("Plus de questions au clavier")}),
            "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM survey_answers WHERE user_id = $1 AND response = $2",
                {std::stoll(userId), std::string("Un peu")}),
            "1");
}

// The whole journey of content/scripts/journey-LANGUAGE.txt, from the first
// start to the quit control: the login, every chapter and every kind of case,
// the survey from the end of the game. Then the database holds each answer
// once, and the results page in a real browser shows once each the learner's
// progress by chapter, every quiz answer, the rating, the free text and the
// survey answers.
struct Journey {
  std::string language;
  std::vector<std::string> chapters;
  std::string typed, chosen, said;
  // The course's texts of the rating, the free text and the survey's three
  // questions in the journey's language.
  std::string rating, freeText;
  std::vector<std::string> survey;
  // The journey's first answers: right, wrong, not judged (the response quiz
  // has no right answer, the slider records no position).
  int right = 0, wrong = 0;
  std::string slider;  // the slider quiz's question
};
const Journey kJourneys[] = {
    {"fr",
     {"Introduction", "Les bases", "Pour finir"},
     "Apprendre à mon rythme",
     "Un peu",
     "Des exemples vécus en équipe",
     "Notez ce parcours",
     "Qu'attendez-vous de ce parcours ?",
     {"Ce parcours vous a-t-il aidé dans votre travail ?", "Quelle note donnez-vous au parcours ?",
      "Que faudrait-il ajouter au parcours ?"},
     6,
     3,
     "Quelle part des points faut-il pour le badge d'or ?"},
    {"en",
     {"Introduction", "The basics", "To finish"},
     "Learning at my own pace",
     "A little",
     "Examples lived as a team",
     "Rate this course",
     "What do you expect from this course?",
     {"Has this course helped you in your work?", "How would you rate the course?",
      "What should the course add?"},
     6,
     3,
     "Which share of the points earns the gold badge?"},
    {"ar",
     {"\u0645\u0642\u062F\u0645\u0629", "\u0627\u0644\u0623\u0633\u0627\u0633\u064A\u0627\u062A",
      "\u0627\u0644\u062E\u062A\u0627\u0645"},
     "\u0623\u0646 \u0623\u062A\u0639\u0644\u0645 \u0628\u0633\u0631\u0639\u062A\u064A",
     "\u0642\u0644\u064A\u0644\u0627",
     "\u0623\u0645\u062B\u0644\u0629 \u0623\u0643\u062B\u0631 \u0645\u0646 "
     "\u0627\u0644\u062D\u064A\u0627\u0629",
     "قيّم هذا المسار",
     "ماذا تنتظر من هذا المسار؟",
     {"هل ساعدك هذا المسار في عملك؟", "ما تقييمك للدورة؟", "ماذا يجب أن يضاف إلى المسار؟"},
     6,
     3,
     "ما نسبة النقاط اللازمة للشارة الذهبية؟"},
};

class JourneyTest : public LoopTest {
 protected:
  void PlayTheJourney(const Journey& journey) {
    // The server knows the course: it judges the answers by its key and
    // names the posted numbers by their questions.
    ASSERT_NO_FATAL_FAILURE(AddDemoCourse());
    std::ifstream in(cp::test::SourceDir() + "/content/scripts/journey-" + journey.language +
                     ".txt");
    const std::string script(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(Play(journey.language, "", script), 0) << PlayerLog(journey.language);
    const std::string userId = One("SELECT user_id FROM learners WHERE email = $1", {kEmail});
    EXPECT_EQ(Count("quarantine"), 0);

    // The rows: the learner's latest record holds the three chapters and
    // every quiz answer of the course; the response quiz, the free text, the
    // rating and the three survey entries arrived once each.
    const std::string latest =
        One("SELECT MAX(id) FROM user_data WHERE user_id = $1 AND app_name = 'course_play_demo'",
            {std::stoll(userId)});
    ASSERT_NE(latest, "") << PlayerLog(journey.language);
    EXPECT_EQ(Rows("SELECT chapter_name FROM user_data_chapters WHERE user_data_id = $1 ORDER BY "
                   "position",
                   {std::stoll(latest)}),
              (std::vector<std::vector<std::string>>{
                  {journey.chapters[0]}, {journey.chapters[1]}, {journey.chapters[2]}}));
    const auto answers = Rows(
        "SELECT question, answer FROM user_data_answers WHERE user_data_id = $1 ORDER BY "
        "chapter_position, position",
        {std::stoll(latest)});
    EXPECT_EQ(answers.size(), 11u) << ::testing::PrintToString(answers);
    EXPECT_EQ(Count("quiz_answers"), 1);
    EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers WHERE kind = 'free_text' AND "
                  "selected_answer = $1",
                  {journey.typed}),
              "1");
    EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers WHERE kind = 'rating' AND selected_answer = "
                  "'4'"),
              "1");
    EXPECT_EQ(Count("text_answers"), 2);
    EXPECT_EQ(Rows("SELECT quiz_id, response FROM survey_answers WHERE user_id = $1 ORDER BY "
                   "quiz_id",
                   {std::stoll(userId)}),
              (std::vector<std::vector<std::string>>{
                  {"1", journey.chosen}, {"2", "3"}, {"3", journey.said}}));
    EXPECT_EQ(Count("survey_answers"), 3);

    // The page.
    Browser browser;
    std::string why;
    if (!browser.Start(dir.str() + "/chromium-profile", &why)) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(OpenResultsPage(browser));
    EXPECT_EQ(Cells(browser, "learners", "(aucun enregistrement)"), "0");
    // One row for the learner, at its last chapter.
    EXPECT_EQ(RowsWith(browser, "learners", kEmail, journey.chapters[2]), "1");
    for (const auto& row : answers)
      EXPECT_EQ(RowsWith(browser, "answers", row[0], row[1]), "1") << row[0] << " / " << row[1];
    // The learner's row: the course language, and the right first answers
    // out of those the key judges (never the record's own score).
    const auto learners = TableTexts(browser, "learners");
    ASSERT_EQ(learners.size(), 1u);
    ASSERT_EQ(learners[0].size(), 8u);
    EXPECT_EQ(learners[0][2], journey.language);
    EXPECT_EQ(learners[0][4], "11");
    EXPECT_EQ(learners[0][5], std::to_string(journey.right));
    EXPECT_EQ(learners[0][6], std::to_string(journey.right + journey.wrong));
    // Each answer judged by the course's key; the slider, which records no
    // position, is not judged and its answer says so; only the response
    // quiz, which the course does not judge, can be marked by the teacher.
    ExpectJudged(browser, "answers", journey, "Marquer juste");
    EXPECT_EQ(browser.Eval("document.querySelectorAll('#answers button').length").value_or("?"),
              "1");
    int shares = 0;
    for (const auto& row : TableTexts(browser, "answers"))
      shares += row.size() == 6 && row[5].find(" %)") != std::string::npos;
    EXPECT_EQ(shares, journey.right + journey.wrong);
    // The posted numbers with their questions' texts.
    const auto texts = [&](const std::string& table) {
      std::vector<std::string> first;
      for (const auto& row : TableTexts(browser, table)) first.push_back(row.empty() ? "" : row[0]);
      return first;
    };
    EXPECT_EQ(Cells(browser, "free_text", journey.typed), "1");
    const auto freeText = texts("free_text");
    ASSERT_EQ(freeText.size(), 1u);
    EXPECT_NE(freeText[0].find(journey.freeText), std::string::npos) << freeText[0];
    const auto ratings = texts("ratings");
    ASSERT_EQ(ratings.size(), 1u);
    EXPECT_NE(ratings[0].find(journey.rating), std::string::npos) << ratings[0];
    EXPECT_EQ(Cells(browser, "ratings", "4"), "1");
    EXPECT_EQ(browser.Eval("document.querySelectorAll('#survey tbody tr').length").value_or("?"),
              "3");
    const auto survey = TableTexts(browser, "survey");
    ASSERT_EQ(survey.size(), 3u);
    const std::vector<std::string> chosen = {journey.chosen, "3", journey.said};
    for (size_t i = 0; i < survey.size(); ++i) {
      ASSERT_EQ(survey[i].size(), 5u);
      EXPECT_TRUE(survey[i][0].starts_with(std::to_string(i + 1))) << survey[i][0];
      EXPECT_NE(survey[i][0].find(journey.survey[i]), std::string::npos) << survey[i][0];
      EXPECT_EQ(survey[i][3], chosen[i]);
    }
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(browser.Screenshot("screenshots/results-journey-" + journey.language + "-" +
                                   BackendName({GetParam(), 0}) + ".png"));
    // The learner's own page: its language and right answers, its progress
    // by chapter and subchapter (every question of the course answered), and
    // each of its answers judged.
    ASSERT_TRUE(browser.EvalAndWaitForLoad(
        "document.querySelector('#learners a.learner[href$=\"user=" + userId + "\"]').click(); true"));
    const std::string facts =
        browser.Eval("document.querySelector('section.learner dl').textContent").value_or("");
    EXPECT_NE(facts.find("Langue" + journey.language), std::string::npos) << facts;
    EXPECT_NE(facts.find(std::to_string(journey.right) + " sur " +
                         std::to_string(journey.right + journey.wrong) + " jugées (11 répondues)"),
              std::string::npos)
        << facts;
    std::set<std::string> reached;
    int rightInProgress = 0;
    for (const auto& row : TableTexts(browser, "progress")) {
      ASSERT_EQ(row.size(), 4u);
      reached.insert(row[0]);
      const size_t bar = row[2].find(" / ");
      ASSERT_NE(bar, std::string::npos) << row[2];
      EXPECT_EQ(row[2].substr(0, bar), row[2].substr(bar + 3)) << row[1];
      rightInProgress += std::atoi(row[3].c_str());
    }
    EXPECT_EQ(reached, std::set<std::string>(journey.chapters.begin(), journey.chapters.end()));
    EXPECT_EQ(rightInProgress, journey.right);
    for (const auto& row : answers) {
      const bool slider = row[0] == journey.slider;
      EXPECT_EQ(RowsWith(browser, "learner_answers", row[0],
                         slider ? "(position du curseur non enregistrée)" : row[1]),
                "1")
          << row[0];
    }
    ExpectJudged(browser, "learner_answers", journey, "—");
    EXPECT_TRUE(browser.Screenshot("screenshots/results-learner-journey-" + journey.language +
                                   "-" + BackendName({GetParam(), 0}) + ".png"));
  }
  // The "Juste" column of `table`: the journey's right and wrong answers, the
  // slider's "—" beside an answer that says no position was recorded, and
  // the response quiz's answer, which the course does not judge (`noKey`: on
  // the course page the teacher's button to mark it, on the learner's "—").
  void ExpectJudged(Browser& browser, const std::string& table, const Journey& journey,
                    const std::string& noKey) {
    const size_t column = table == "answers" ? 2 : 4;  // the question is 2 cells before
    std::map<std::string, int> marks;
    const auto rows = TableTexts(browser, table);
    for (const auto& row : rows) {
      ASSERT_GT(row.size(), column);
      ++marks[row[column]];
      if (row[column - 2] == journey.slider) {
        EXPECT_EQ(row[column - 1], "(position du curseur non enregistrée)");
        EXPECT_EQ(row[column], "—");
      }
    }
    std::map<std::string, int> expected = {{"✓ juste", journey.right}, {"✗ faux", journey.wrong}};
    ++expected["—"];
    ++expected[noKey];
    EXPECT_EQ(marks, expected) << table;
  }
};

// After the login, two language changes: the answers still go with the login,
// which the new scenes read back from the credential store.
TEST_P(JourneyTest, TheFrenchJourneyReachesTheResultsPage) {
  if (!StoreSecret("journey-probe", "-"))
    GTEST_SKIP() << "no credential store: a login outlives a language change only in one";
  ASSERT_TRUE(DeleteSecret("journey-probe"));
  PlayTheJourney(kJourneys[0]);
}
TEST_P(JourneyTest, TheEnglishJourneyReachesTheResultsPage) {
  PlayTheJourney(kJourneys[1]);
}
TEST_P(JourneyTest, TheArabicJourneyReachesTheResultsPage) {
  PlayTheJourney(kJourneys[2]);
}

INSTANTIATE_TEST_SUITE_P(Db, JourneyTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

INSTANTIATE_TEST_SUITE_P(Db, LoopTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
