// The results page for many learners: a page per learner, the URL's
// filters, sorts and pages (checked before anything reaches SQL), and the
// exports of the same tables.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "admin.h"
#include "crypto.h"
#include "many_learners.h"
#include "results_fixture.h"
#include "results_query.h"

namespace cp::server::test {
namespace {

// The markup of the table section `id` of a page ("" when absent).
std::string Section(const std::string& body, const std::string& id) {
  const size_t at = body.find("<section id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  return body.substr(at, body.find("</section>", at) - at);
}

int Rows(const std::string& section) {
  int n = 0;
  for (size_t at = section.find("<tbody>"); at != std::string::npos &&
                                            (at = section.find("<tr>", at + 1)) != std::string::npos;)
    ++n;
  return n;
}

class ResultsPagesTest : public ResultsTest {
 protected:
  void SetUp() override {
    ResultsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(AddDemoCourse());
    client = Client();
    client->set_url_encode(false);  // the queries are sent as a browser sends them
    headers = {{"Cookie", "cs_session=" + LoginCookie(*client)}};
  }
  httplib::Result Get(const std::string& path) { return client->Get(path.c_str(), headers); }
  std::unique_ptr<httplib::Client> client;
  httplib::Headers headers;
  const std::string app = std::to_string(kAppId);
};

TEST_P(ResultsPagesTest, ALearnersPageShowsProgressAnswersAndWhatItsGroupSentInItsRuns) {
  SeedLearners();
  auto page = Get("/results/learner?app=" + app + "&user=1");
  ASSERT_EQ(page->status, 200) << page->body;
  const std::string progress = Section(page->body, "progress");
  EXPECT_NE(progress.find("<td dir=\"auto\" class=\"free\">Introduction</td><td dir=\"auto\" "
                          "class=\"free\">Bienvenue</td><td>1 / 1</td><td>1</td>"),
            std::string::npos)
      << progress;
  EXPECT_NE(progress.find("Premiers pas</td><td>1 / 1</td><td>0</td>"), std::string::npos);
  EXPECT_NE(progress.find("Les quiz</td><td>1 / 7</td>"), std::string::npos) << progress;
  const std::string answers = Section(page->body, "learner_answers");
  EXPECT_EQ(Rows(answers), 3);
  EXPECT_NE(answers.find("Avec la flèche de droite</td><td><span class=\"right\">✓ juste"),
            std::string::npos);
  EXPECT_NE(answers.find("Jamais</td><td><span class=\"wrong\">✗ faux"), std::string::npos);
  // The response quiz has no right answer in the course, and none was marked.
  EXPECT_NE(answers.find("Les exercices</td><td><span class=\"unjudged\""), std::string::npos);
  EXPECT_NE(page->body.find("<dt>Bonnes premières réponses</dt><dd>1 sur 2 jugées (3 répondues)</dd>"),
            std::string::npos);
  EXPECT_NE(page->body.find("<dt>Langue</dt><dd>fr</dd>"), std::string::npos);
  EXPECT_NE(page->body.find("<dt>Groupe</dt><dd dir=\"auto\">CM2 B</dd>"), std::string::npos);
  const std::string texts = Section(page->body, "learner_texts");
  EXPECT_EQ(Rows(texts), 2) << texts;
  EXPECT_NE(texts.find("Apprendre à mon rythme"), std::string::npos);
  EXPECT_NE(texts.find("Qu&#39;attendez-vous de ce parcours ?"), std::string::npos);
  EXPECT_EQ(texts.find("Une autre classe"), std::string::npos);

  // Nothing ties the Arabic learner to a group: the page says so.
  auto other = Get("/results/learner?app=" + app + "&user=2");
  ASSERT_EQ(other->status, 200);
  EXPECT_NE(other->body.find("<dt>Langue</dt><dd>ar</dd>"), std::string::npos);
  EXPECT_NE(Section(other->body, "learner_texts").find("les données ne permettent pas"),
            std::string::npos);
  EXPECT_EQ(Rows(Section(other->body, "learner_texts")), 0);
  EXPECT_EQ(Rows(Section(other->body, "learner_survey")), 1);
  EXPECT_NE(Section(other->body, "learner_survey").find(kArabicSurvey), std::string::npos);

  // Every row naming a learner links to its page.
  auto course = Get("/results/course?app=" + app);
  for (const char* table : {"learners", "survey"})
    EXPECT_NE(Section(course->body, table).find("href=\"/results/learner?app=1&amp;user=2\""),
              std::string::npos)
        << table;
  // The course's right answers mark the answers table too.
  EXPECT_NE(Section(course->body, "answers")
                .find("Avec la flèche de droite</td><td><span class=\"right\">✓ juste</span></td><td>1</td><td>0</td><td>1/1 (100 %)"),
            std::string::npos);
  EXPECT_EQ(Get("/results/learner?app=" + app + "&user=999")->status, 404);
  EXPECT_EQ(Get("/results/learner?app=" + app + "&user=x")->status, 404);
}

// Each parameter outside what it may be is refused with its name; none of
// them reaches SQL, and texts that look like SQL are only searched for.
TEST_P(ResultsPagesTest, ParametersAreCheckedAndSqlInThemIsOnlyText) {
  SeedLearners();
  // (parameter, value): each refused under its name.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"learners_sort", "email;DROP TABLE learners"},
      {"learners_sort", "l.email"},
      {"survey_sort", "-secret"},
      {"learners_page", "0"},
      {"learners_page", "-3"},
      {"ratings_page", "2x"},
      {"per", "7"},
      {"from", "2026-13-01"},
      {"from", "2026-02-30"},
      {"to", "demain"},
      {"lang", "fr'--"},
      {"q", std::string(101, 'a')},
      {"group", "a\nb"},
  };
  for (const auto& [name, value] : refused) {
    auto res = Get("/results/course?app=" + app + "&" + EncodeForm({{name, value}}));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << name << "=" << value;
    EXPECT_NE(res->body.find("<li>" + name + " : "), std::string::npos) << name << "=" << value;
  }
  auto backwards = Get("/results/course?app=" + app + "&from=2026-12-02&to=2026-12-01");
  EXPECT_EQ(backwards->status, 400);
  EXPECT_NE(backwards->body.find("<li>to : "), std::string::npos);
  for (const std::string q : {"' OR '1'='1", "%", "_", "\\", "1 OR 1=1"}) {
    auto res = Get("/results/course?app=" + app + "&" + EncodeForm({{"q", q}}));
    ASSERT_EQ(res->status, 200) << q;
    EXPECT_NE(Section(res->body, "learners").find("Aucune donnée"), std::string::npos) << q;
  }
  EXPECT_EQ(Count("learners"), 2);
  // A search finds by part of the address, in any case, or by the number.
  for (const std::string q : {"KARIM", "arim@", "2"}) {
    auto res = Get("/results/course?app=" + app + "&" + EncodeForm({{"q", q}}));
    EXPECT_EQ(Rows(Section(res->body, "learners")), 1) << q;
    EXPECT_NE(Section(res->body, "learners").find("karim@example.org"), std::string::npos) << q;
  }
}

TEST_P(ResultsPagesTest, FiltersByGroupLanguageAndDatesKeepTheirRowsAndStayInTheLinks) {
  SeedLearners();
  const auto rows = [&](const std::string& query, const char* table) {
    auto res = Get("/results/course?app=" + app + "&" + query);
    EXPECT_EQ(res->status, 200) << query;
    return Rows(Section(res->body, table));
  };
  EXPECT_EQ(rows("", "free_text"), 2);
  EXPECT_EQ(rows("group=CM2+B", "free_text"), 1);
  EXPECT_EQ(rows("group=CM2+B", "ratings"), 1);
  EXPECT_EQ(rows("group=CE1", "ratings"), 0);
  // A learner's group: that of its response-quiz answer.
  EXPECT_EQ(rows("group=CM2+B", "learners"), 1);
  EXPECT_EQ(rows("group=CE1", "learners"), 0);
  EXPECT_EQ(rows("lang=ar", "learners"), 1);
  EXPECT_EQ(rows("lang=fr", "learners"), 1);
  EXPECT_EQ(rows("lang=en", "learners"), 0);
  // The fake clock's day, in the server's zone.
  const std::string day = IsoLocalTime(TimeText(clock.ms)).substr(0, 10);
  EXPECT_EQ(rows("from=" + day + "&to=" + day, "learners"), 2);
  EXPECT_EQ(rows("from=" + day + "&to=" + day, "free_text"), 2);
  EXPECT_EQ(rows("to=2020-01-01", "learners"), 0);
  EXPECT_EQ(rows("to=2020-01-01", "survey"), 0);
  EXPECT_EQ(rows("from=2020-01-01", "survey"), 1);
  // The filters stay in the sort, page and export links.
  auto res = Get("/results/course?app=" + app + "&group=CM2+B&lang=fr&free_text_sort=-received");
  EXPECT_NE(res->body.find("href=\"/results/course?app=1&amp;group=CM2+B&amp;lang=fr&amp;"
                           "free_text_sort=received#free_text\""),
            std::string::npos);
  EXPECT_NE(res->body.find("/results/export.csv?app=1&amp;group=CM2+B&amp;lang=fr&amp;"
                           "free_text_sort=-received&amp;table=free_text"),
            std::string::npos);
  EXPECT_NE(res->body.find("<option value=\"CM2 B\" selected>"), std::string::npos);
  // With a language, a posted question shows its text in that language only.
  const std::string ratings = Section(res->body, "ratings");
  EXPECT_NE(ratings.find("Notez ce parcours"), std::string::npos);
  EXPECT_EQ(ratings.find("Rate this course"), std::string::npos);
}

TEST_P(ResultsPagesTest, ManyLearnersComeInPagesSortedByEachColumn) {
  std::string error;
  ManyLearners many;
  many.learners = 120;
  ASSERT_TRUE(SeedManyLearners(db(), kAppId, many, &error)) << error;
  const auto page = [&](const std::string& query) {
    auto res = Get("/results/course?app=" + app + "&" + query);
    EXPECT_EQ(res->status, 200) << query;
    return Section(res->body, "learners");
  };
  const std::string first = page("");
  EXPECT_EQ(Rows(first), 50);
  EXPECT_NE(first.find("Page 1 sur 3 (121 lignes)"), std::string::npos);  // and amina
  EXPECT_NE(first.find("learner00049@example.org"), std::string::npos);
  const std::string third = page("learners_page=3");
  EXPECT_EQ(Rows(third), 21);
  EXPECT_NE(third.find("learner00120@example.org"), std::string::npos);
  EXPECT_NE(third.find("‹ Précédente"), std::string::npos);
  EXPECT_EQ(third.find("Suivante ›"), std::string::npos);
  EXPECT_EQ(Rows(page("learners_page=9")), 0);
  EXPECT_EQ(Rows(page("per=10&learners_page=2")), 10);
  // Each column sorts both ways; the first row of each order.
  const std::vector<std::tuple<std::string, std::string>> orders = {
      {"learners_sort=-learner", "learner00120@"},
      {"learners_sort=email", kEmail},
      {"learners_sort=-email", "learner00120@"},
      // Right first answers: 7 of 19 for every third learner from the first.
      {"learners_sort=-right", "learner00001@"},
      {"learners_sort=right", kEmail},
      {"learners_sort=-last", "learner00028@"},  // day 28 at 15:27
      {"learners_sort=last", "learner00001@"},
  };
  for (const auto& [query, top] : orders) {
    const std::string rows = page(query);
    const size_t body = rows.find("<tbody>");
    EXPECT_EQ(rows.find("<tr>", body), rows.find("<tr><td>", body)) << query;
    EXPECT_NE(rows.substr(body, 400).find(top), std::string::npos) << query << rows.substr(body, 400);
  }
  for (const char* key : {"language", "chapter", "answered", "judged"})
    EXPECT_EQ(Rows(page(std::string("learners_sort=-") + key)), 50) << key;
}

// An export read back by parsers of its own: Python's csv module for the
// CSV, unzip and an XML parser for the workbook's sheet.
std::vector<std::vector<std::string>> ReadBack(const std::string& kind, const std::string& path) {
  const std::string command = "python3 " + cp::test::SourceDir() + "/tests/server/read_export.py " +
                              kind + " " + path;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  if (!pipe || pclose(pipe) != 0) return {{"<" + kind + " not read back: " + out + ">"}};
  rapidjson::Document doc;
  doc.Parse(out.c_str());
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : doc.GetArray()) {
    rows.emplace_back();
    for (const auto& cell : row.GetArray()) rows.back().push_back(cell.GetString());
  }
  return rows;
}

class ResultsExportTest : public ResultsPagesTest {
 protected:
  // The export of `table` with the query's filters, saved and read back.
  std::vector<std::vector<std::string>> Export(const std::string& kind, const std::string& table,
                                               const std::string& query = "") {
    auto res = Get("/results/export." + kind + "?app=" + app + "&table=" + table + query);
    EXPECT_EQ(res->status, 200) << table << query;
    if (kind == "csv") {
      EXPECT_EQ(res->get_header_value("Content-Type"), "text/csv; charset=utf-8");
      EXPECT_TRUE(res->body.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    } else {
      EXPECT_EQ(res->get_header_value("Content-Type"),
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
      EXPECT_EQ(res->get_header_value("Content-Disposition"),
                "attachment; filename=\"course_play_demo-" + table + ".xlsx\"");
    }
    const std::string path = dir.str() + "/" + table + "." + kind;
    std::ofstream(path, std::ios::binary) << res->body;
    return ReadBack(kind, path);
  }
};

TEST_P(ResultsExportTest, TheCsvAndTheWorkbookHoldTheSameRowsWithAccentsAndArabicIntact) {
  SeedLearners();
  for (const std::string table : {"learners", "answers", "ratings", "free_text", "survey"}) {
    const auto csv = Export("csv", table), xlsx = Export("xlsx", table);
    EXPECT_EQ(csv, xlsx) << table;
    EXPECT_GE(csv.size(), 2u) << table;
  }
  const auto freeText = Export("csv", "free_text");
  ASSERT_EQ(freeText.size(), 3u);
  EXPECT_EQ(freeText[0], (std::vector<std::string>{"question_id", "group", "answer",
                                                   "received_at (" + ServerZone() + ")"}));
  EXPECT_EQ(freeText[1][0],
            "222\n[fr] Qu'attendez-vous de ce parcours ?\n[en] What do you expect from this "
            "course?\n[ar] \u0645\u0627\u0630\u0627 \u062A\u0646\u062A\u0638\u0631 \u0645\u0646 "
            "\u0647\u0630\u0627 \u0627\u0644\u0645\u0633\u0627\u0631\u061F");
  EXPECT_EQ(freeText[1][2], "Apprendre à mon rythme");
  EXPECT_EQ(freeText[1][3], IsoLocalTime(TimeText(clock.ms - 60'000)));
  const auto survey = Export("xlsx", "survey");
  ASSERT_EQ(survey.size(), 2u);
  EXPECT_EQ(survey[1][3], kArabicSurvey);
  EXPECT_EQ(survey[1][2], "karim@example.org");
  // A learner's tables export the same way.
  EXPECT_EQ(Export("csv", "learner_answers", "&user=2"), Export("xlsx", "learner_answers", "&user=2"));
  EXPECT_EQ(Export("xlsx", "learner_answers", "&user=2")[1][3],
            "\u0628\u0627\u0644\u0633\u0647\u0645 \u0627\u0644\u0623\u064A\u0645\u0646");
  EXPECT_EQ(Get("/results/export.csv?app=" + app + "&table=secrets")->status, 404);
}

// The course's key judges the answers of the questions it marks; a
// teacher's mark judges the others and cannot override it; a slider records
// no position and is never judged. The same judgement in the answers table,
// the learners' right and judged counts, a learner's page and both exports.
TEST_P(ResultsExportTest, AnswersAreJudgedByTheCoursesKeyElseByTheTeachersMark) {
  Admin({"users", "add"}, {{"email", "karim@example.org"}, {"app", kApp}}, "kalimat sirr");
  const std::string slider = "Quelle part des points faut-il pour le badge d'or ?";
  const std::string threeAr = "كم عدد مستويات الشارات في كل فصل فرعي؟";
  const auto quiz = [](const std::string& question, const std::string& answer) {
    return R"({"question":")" + question + R"(","questionId":0,"answers":[{"answerText":")" +
           answer + R"(","isCorrect":false}]})";
  };
  Post(R"({"AppName":"course_play_demo","UserId":1,"Score":0,"UserProgress":[{"ChapterName":"Pour finir","ChapterId":2,"Quizes":[)" +
       quiz("Combien de niveaux de badges chaque sous-chapitre offre-t-il ?", "Trois") + "," +
       quiz("Que coûte l'aide de l'expert ?", "Rien") + "," +
       quiz("Quelle image montre le travail en équipe ?", "L'équipe") + "," + quiz(slider, slider) +
       "," + quiz("Quel format vous aide le plus à apprendre ?", "Les vidéos") + "," +
       quiz("Combien font 2 + 2 ?", "4") + "," + quiz("Une question hors du cours ?", "Peut-être") +
       "]}]}");
  Post(R"({"AppName":"course_play_demo","UserId":2,"Score":0,"UserProgress":[{"ChapterName":"الختام","ChapterId":2,"Quizes":[)" +
       quiz(threeAr, "ثلاثة") + "," + quiz("Combien font 2 + 2 ?", "5") + "]}]}");
  // The teacher's marks: taken where the course has no right answer, refused
  // where it has one or where nothing can be judged.
  const std::string csrf = Csrf(*client, headers.begin()->second.substr(11));
  const auto mark = [&](const std::string& question, const std::string& answer) {
    auto res = client->Post("/results/key", headers,
                            EncodeForm({{"app", app}, {"question", question}, {"answer", answer},
                                        {"csrf", csrf}}),
                            "application/x-www-form-urlencoded");
    return res ? res->status : 0;
  };
  EXPECT_EQ(mark("Quel format vous aide le plus à apprendre ?", "Les vidéos"), 303);
  EXPECT_EQ(mark("Combien font 2 + 2 ?", "4"), 303);
  EXPECT_EQ(mark("Que coûte l'aide de l'expert ?", "Rien"), 409);
  EXPECT_EQ(mark(slider, slider), 409);

  struct Case {
    std::string question, answer, right, share;
  };
  const std::vector<Case> cases = {
      {"Combien de niveaux de badges chaque sous-chapitre offre-t-il ?", "Trois", "oui", "1/1 (100 %)"},
      {"Que coûte l'aide de l'expert ?", "Rien", "non", "0/1 (0 %)"},
      {"Quelle image montre le travail en équipe ?", "L'équipe", "oui", "1/1 (100 %)"},
      {slider, "(position du curseur non enregistrée)", "non évaluable", "—"},
      {"Quel format vous aide le plus à apprendre ?", "Les vidéos", "oui", "1/1 (100 %)"},
      {"Combien font 2 + 2 ?", "4", "oui", "1/2 (50 %)"},
      {"Combien font 2 + 2 ?", "5", "non", "1/2 (50 %)"},
      {"Une question hors du cours ?", "Peut-être", "", "—"},
      {threeAr, "ثلاثة", "oui", "1/1 (100 %)"},
  };
  const auto answers = Export("csv", "answers");
  EXPECT_EQ(answers, Export("xlsx", "answers"));
  ASSERT_EQ(answers.size(), cases.size() + 1);
  for (const Case& c : cases) {
    const auto row = std::find_if(answers.begin(), answers.end(), [&](const auto& r) {
      return r.size() == 6 && r[0] == c.question && r[1] == c.answer;
    });
    ASSERT_NE(row, answers.end()) << c.question << " / " << c.answer;
    EXPECT_EQ((*row)[2], c.right) << c.question << " / " << c.answer;
    EXPECT_EQ((*row)[5], c.share) << c.question << " / " << c.answer;
  }
  // The page: a mark button only where the teacher may mark.
  const std::string page = Section(Get("/results/course?app=" + app)->body, "answers");
  int buttons = 0;
  for (size_t at = 0; (at = page.find("Marquer juste</button>", at)) != std::string::npos; ++at)
    ++buttons;
  EXPECT_EQ(buttons, 2);  // 2 + 2 = 5 (to move the mark), and the question outside the course
  EXPECT_NE(page.find("<span class=\"right\">✓ juste</span> <span class=\"note\">(marquée)"),
            std::string::npos);

  // The learners: the course language, and the right first answers out of
  // those judged (the slider and the question outside the course are not).
  const auto learners = Export("csv", "learners");
  EXPECT_EQ(learners, Export("xlsx", "learners"));
  ASSERT_EQ(learners.size(), 3u);
  EXPECT_EQ(learners[0][5], "right_first_answers");
  EXPECT_EQ(learners[0][6], "judged_answers");
  EXPECT_EQ(std::vector<std::string>(learners[1].begin() + 2, learners[1].begin() + 7),
            (std::vector<std::string>{"fr", "Pour finir", "7", "4", "5"}));
  EXPECT_EQ(std::vector<std::string>(learners[2].begin() + 2, learners[2].begin() + 7),
            (std::vector<std::string>{"ar", "الختام", "2", "1", "2"}));
  EXPECT_NE(Get("/results/course?app=" + app + "&learners_sort=-right")->body.find("<tbody><tr><td><a class=\"learner\" href=\"/results/learner?app=1&amp;user=1\""),
            std::string::npos);

  // The learner's page judges its answers the same way.
  const auto mine = Export("csv", "learner_answers", "&user=1");
  ASSERT_EQ(mine.size(), 8u);
  for (size_t i = 1; i < mine.size(); ++i) {
    const auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& k) {
      return k.question == mine[i][2] && k.answer == mine[i][3];
    });
    ASSERT_NE(c, cases.end()) << mine[i][2] << " / " << mine[i][3];
    EXPECT_EQ(mine[i][4], c->right) << mine[i][2];
  }
  const std::string learnerPage = Get("/results/learner?app=" + app + "&user=1")->body;
  EXPECT_NE(learnerPage.find("<dt>Bonnes premières réponses</dt><dd>4 sur 5 jugées (7 répondues)</dd>"),
            std::string::npos);
}

TEST_P(ResultsExportTest, ExportsKeepThePagesFiltersAndOrderButNotItsPage) {
  SeedLearners();
  const auto grouped = Export("xlsx", "free_text", "&group=CM2+B");
  ASSERT_EQ(grouped.size(), 2u);
  EXPECT_EQ(grouped[1][1], "CM2 B");
  EXPECT_EQ(Export("csv", "free_text", "&group=CM2+B"), grouped);
  EXPECT_EQ(Export("csv", "learners", "&lang=ar").size(), 2u);
  // Refused parameters refuse the export too.
  EXPECT_EQ(Get("/results/export.csv?app=" + app + "&table=learners&learners_sort=x")->status, 400);
  std::string error;
  ManyLearners many;
  many.learners = 120;
  ASSERT_TRUE(SeedManyLearners(db(), kAppId, many, &error)) << error;
  const auto all = Export("csv", "learners", "&per=10&learners_page=3&learners_sort=-learner");
  ASSERT_EQ(all.size(), 1u + 122u);  // the header, amina, karim and the 120
  EXPECT_EQ(all[1][1], "learner00120@example.org");
  EXPECT_EQ(all[122][1], std::string(kEmail));
  EXPECT_EQ(Export("xlsx", "learners", "&per=10&learners_page=3&learners_sort=-learner"), all);
}

// A cell that a spreadsheet would take for a formula is text in the workbook.
TEST_P(ResultsExportTest, NoCellOfTheWorkbookIsAFormula) {
  const std::string s = kSecret;
  for (const char* text : {"=1+2", "+33 6 12", "-2+3", "@SUM(A1)", "=HYPERLINK(A1)"})
    Post(R"({"secret":")" + s + R"(","questionId":222,"groupName":"=cmd|' /C calc'!A0","selectedAnswer":")" +
         std::string(text) + R"("})");
  const auto book = Export("xlsx", "free_text");
  ASSERT_EQ(book.size(), 6u);
  std::set<std::string> answers;
  for (size_t i = 1; i < book.size(); ++i) {
    for (const std::string& cell : book[i]) EXPECT_FALSE(cell.starts_with("FORMULA:")) << cell;
    EXPECT_EQ(book[i][1], "=cmd|' /C calc'!A0");
    answers.insert(book[i][2]);
  }
  EXPECT_EQ(answers, (std::set<std::string>{"=1+2", "+33 6 12", "-2+3", "@SUM(A1)",
                                            "=HYPERLINK(A1)"}));
}

// Times are the server's: shown, exported and filtered in its time zone.
TEST_P(ResultsExportTest, TimesAreShownExportedAndFilteredInTheServersZone) {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  SeedLearners();  // records at 2027-01-15T08:01Z, 09:01 in Paris
  auto page = Get("/results/course?app=" + app);
  EXPECT_NE(page->body.find("Heures : Europe/Paris."), std::string::npos);
  EXPECT_NE(Section(page->body, "learners").find("<td>2027-01-15 09:01</td>"), std::string::npos);
  const auto csv = Export("csv", "learners");
  EXPECT_EQ(csv[0].back(), "last_record_at (Europe/Paris)");
  EXPECT_EQ(csv[1].back(), "2027-01-15T09:01:00+01:00");
  // A day is the server's day: from 23:00 UTC the evening before.
  EXPECT_EQ(Rows(Section(Get("/results/course?app=" + app + "&from=2027-01-15&to=2027-01-15")->body,
                         "learners")),
            2);
  EXPECT_EQ(Rows(Section(Get("/results/course?app=" + app + "&to=2027-01-14")->body, "learners")),
            0);
  unsetenv("TZ");
  tzset();
}

INSTANTIATE_TEST_SUITE_P(Db, ResultsExportTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

INSTANTIATE_TEST_SUITE_P(Db, ResultsPagesTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace
}  // namespace cp::server::test
