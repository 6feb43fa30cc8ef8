// A course with many learners, for the results page's tests and benchmark:
// each learner enrolled, with one user-data record whose answers are the
// course's own quiz questions (so that its language is known; every third
// one answered right), spread over
// languages, groups (through response-quiz answers) and days.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "db.h"

namespace cp::server::test {

struct ManyLearners {
  int learners = 10'000;
  int answersEach = 20;  // 10,000 x 20 = 200,000 answers
  std::vector<std::string> groups = {"CM1 A", "CM2 B", "6e C", "5e D"};
  std::string firstDay = "2026-12-01";  // records spread over 28 days from here
};

// Inserts in batches of bound rows, in one transaction. The course must be
// added first (its quiz questions are read from course_questions). False with
// the database's error.
inline bool SeedManyLearners(Database& db, int64_t app, const ManyLearners& m,
                             std::string* error) {
  return db.With([&](SqlConnection& c) {
    std::map<std::string, std::vector<std::string>> questions;  // by language
    std::map<std::string, std::string> right;                   // a right answer of each
    SqlResult r = c.Run(
        "SELECT language, question, right_answers FROM course_questions WHERE app_id = $1 AND "
        "kind = 'quiz' ORDER BY position",
        {app});
    for (const auto& row : r.rows) {
      questions[row[0].value_or("")].push_back(row[1].value_or(""));
      const std::string rights = row[2].value_or("");
      right[row[1].value_or("")] = rights.substr(0, rights.find('\n'));
    }
    if (!r || questions.empty()) {
      *error = r ? "no course questions: add the course first" : r.error;
      return false;
    }
    std::vector<std::string> languages;
    for (const auto& [language, list] : questions) languages.push_back(language);
    // Batches of rows of `width` values: "INSERT ... VALUES ($1, $2), ($3, $4) ...".
    struct Batch {
      Batch(SqlConnection& connection, std::string h, size_t w)
          : c(connection), head(std::move(h)), width(w) {}
      SqlConnection& c;
      std::string head;
      size_t width;
      std::vector<SqlValue> values;
      bool ok = true;
      std::string error;
      void Row(std::vector<SqlValue> row) {
        for (auto& v : row) values.push_back(std::move(v));
      }
      bool Full() const { return values.size() >= 900 * width; }
      void Flush() {
        if (values.empty() || !ok) return;
        std::string sql = head + " VALUES ";
        for (size_t i = 0; i < values.size(); ++i)
          sql += (i % width == 0 ? (i ? "), (" : "(") : ", ") + ("$" + std::to_string(i + 1));
        SqlResult r = c.Run(sql + ")", values);
        if (!r) ok = false, error = r.error;
        values.clear();
      }
    };
    SqlResult first = c.Run("SELECT COALESCE(MAX(user_id), 0), (SELECT COALESCE(MAX(id), 0) FROM "
                            "user_data) FROM learners");
    const int64_t userBase = std::stoll(first.rows[0][0].value_or("0")) + 1;
    const int64_t recordBase = std::stoll(first.rows[0][1].value_or("0")) + 1;
    if (!c.Begin()) return false;
    Batch learners{c, "INSERT INTO learners (user_id, email, password_hash, created_at)", 4};
    Batch enrolments{c, "INSERT INTO enrolments (user_id, app_id)", 2};
    Batch records{c,
                  "INSERT INTO user_data (id, received_at, app_id, app_name, user_id, score, json)",
                  7};
    Batch chapters{c,
                   "INSERT INTO user_data_chapters (user_data_id, position, chapter_id, "
                   "chapter_name)",
                   4};
    Batch answers{c,
                  "INSERT INTO user_data_answers (user_data_id, chapter_position, position, "
                  "question_id, question, answer)",
                  6};
    Batch sent{c,
               "INSERT INTO quiz_answers (received_at, app_id, group_name, question_id, "
               "question_text, selected_answer, selected_answer_id)",
               7};
    // In the order of the references between the tables.
    const auto flushAll = [&] {
      for (Batch* b : {&learners, &enrolments, &records, &chapters, &answers, &sent}) {
        b->Flush();
        if (!b->ok) {
          *error = b->error;
          c.Rollback();
          return false;
        }
      }
      return true;
    };
    for (int i = 0; i < m.learners; ++i) {
      if (answers.Full() && !flushAll()) return false;
      const int64_t user = userBase + i, record = recordBase + i;
      char email[64], when[40];
      std::snprintf(email, sizeof email, "learner%05d@example.org", i + 1);
      // Day i % 28 + 1 of the first day's month, between 08:00 and 17:59.
      std::snprintf(when, sizeof when, "%s%02dT%02d:%02d:00.000Z", m.firstDay.substr(0, 8).c_str(),
                    i % 28 + 1, 8 + i % 10, i % 60);
      const std::string& language = languages[i % languages.size()];
      const auto& list = questions[language];
      learners.Row({user, std::string(email), std::string("-"), std::string(when)});
      enrolments.Row({user, app});
      records.Row({record, std::string(when), app, std::string("course"), user,
                   int64_t{(i * 7) % 40}, std::string("{}")});
      // answersEach - 1 quiz answers over 4 chapters, then the response quiz's,
      // which a response-quiz answer sent with the learner's group matches.
      const int perChapter = (m.answersEach + 3) / 4;
      for (int ch = 0; ch < 4; ++ch)
        chapters.Row({record, int64_t{ch}, int64_t{ch}, "Chapitre " + std::to_string(ch + 1)});
      // Every third answer is the course's right one.
      for (int a = 0; a + 1 < m.answersEach; ++a) {
        const std::string& question = list[a % list.size()];
        const int which = (i + a) % 3;
        answers.Row({record, int64_t{a / perChapter}, int64_t{a % perChapter}, int64_t{0},
                     question,
                     which == 0 && !right[question].empty() ? right[question]
                                                             : "Réponse " + std::to_string(which)});
      }
      const std::string mine = "Réponse " + std::to_string(i);
      answers.Row({record, int64_t{3}, int64_t{perChapter}, int64_t{221}, list[0], mine});
      sent.Row({std::string(when), app, m.groups[i % m.groups.size()], int64_t{221}, list[0], mine,
                int64_t{0}});
    }
    if (!flushAll()) return false;
    if (c.dialect() == Dialect::Postgres) {
      // Identity columns continue after the rows given their ids here.
      c.Run("SELECT setval(pg_get_serial_sequence('learners', 'user_id'), (SELECT MAX(user_id) "
            "FROM learners))");
      c.Run("SELECT setval(pg_get_serial_sequence('user_data', 'id'), (SELECT MAX(id) FROM "
            "user_data))");
    }
    return c.Commit().ok;
  });
}

}  // namespace cp::server::test
