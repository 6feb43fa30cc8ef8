// The teachers' results page with 10,000 learners and 200,000 answers: the
// server time of a course page (every table, the learners' page asked for),
// of a filtered and sorted one, and of a learner's page, each reported
// against a bare SELECT of the learners' rows the page shows, measured in the
// same run. The goal is a page within 200 ms (within_200ms = 1).
//
// Index:
//   Fixture                the database, the course, the learners, a session
//   TimePage, TimeBare     one page through the server's handler; the baseline
//   BM_...                 counters: page_ms, bare_ms, ratio_to_bare_select, within_200ms
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>

#include "admin.h"
#include "config.h"
#include "crypto.h"
#include "db.h"
#include "platform/log.h"
#include "results.h"
#include "schema.h"
#include "server/many_learners.h"
#include "service.h"

namespace cp::server {
namespace {

constexpr const char* kToken = "bench-session-token-0123456789";

struct Fixture {
  Fixture() {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("results-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    std::string error;
    db = Database::Open((folder / "results.db").string(), 1, &error);
    if (!db || !Migrate(*db, &error)) { Fail(error); return; }
    db->With([](SqlConnection& c) {
      c.Run("INSERT INTO applications (app_id, name, created_at) VALUES (1, 'bench', 'now')");
      c.Run("INSERT INTO admins (admin_id, name, password_hash, created_at) VALUES (1, 'prof', "
            "'-', 'now')");
      return c.Run("INSERT INTO sessions (token_hash, admin_id, csrf_token, expires_at) VALUES "
                   "($1, 1, 'csrf', $2)",
                   {Digest(kToken), int64_t{1} << 60});
    });
    std::istringstream none;
    std::string message;
    if (RunAdminCommand(*db, {"courses", "add", std::string(CP_SOURCE_DIR) + "/content/demo/course.yaml"},
                        {}, none, &message) != 0)
      { Fail(message); return; }
    test::ManyLearners many;  // 10,000 learners, 20 answers each
    if (!test::SeedManyLearners(*db, 1, many, &error)) { Fail(error); return; }
    ctx = std::make_unique<Context>(Context{*db, config, SystemClockMs});
  }
  ~Fixture() {
    db.reset();
    std::filesystem::remove_all(folder);
  }
  void Fail(const std::string& why) {
    error = why.empty() ? "set-up failed" : why;
    db.reset();
  }
  std::filesystem::path folder;
  std::unique_ptr<Database> db;
  ServerConfig config;
  std::unique_ptr<Context> ctx;
  std::string error;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double TimePage(Fixture& f, const std::string& path,
                const std::vector<std::pair<std::string, std::string>>& query, int* status) {
  FormRequest req;
  req.method = "GET";
  req.path = path;
  req.query = query;
  req.cookieHeader = std::string("cs_session=") + kToken;
  const auto start = std::chrono::steady_clock::now();
  Reply r = ServeResults(*f.ctx, req);
  const double ms = Since(start);
  *status = r.status;
  return ms;
}

// The rows a learners' page shows, read bare: the learners and their latest
// records, ordered and cut the same way.
double TimeBare(Fixture& f, int64_t offset) {
  const auto start = std::chrono::steady_clock::now();
  f.db->With([&](SqlConnection& c) {
    return c.Run(
        "SELECT l.user_id, l.email, u.score, u.received_at FROM learners l JOIN user_data u ON "
        "u.user_id = l.user_id WHERE u.app_id = 1 ORDER BY l.user_id LIMIT 50 OFFSET $1",
        {offset});
  });
  return Since(start);
}

void Run(benchmark::State& state, const std::string& path,
         const std::vector<std::pair<std::string, std::string>>& query, int64_t offset) {
  Log::SetStderr(false);
  Fixture& f = Shared();
  if (!f.db) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  double page = 0, bare = 0, worst = 0;
  int status = 0;
  for (auto _ : state) {
    const double ms = TimePage(f, path, query, &status);
    page += ms;
    worst = std::max(worst, ms);
    bare += TimeBare(f, offset);
  }
  if (status != 200) {
    state.SkipWithError(("the page answered " + std::to_string(status)).c_str());
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["page_ms"] = page / n;
  state.counters["worst_page_ms"] = worst;
  state.counters["bare_ms"] = bare / n;
  state.counters["ratio_to_bare_select"] = page / bare;
  state.counters["within_200ms"] = page / n <= 200 ? 1 : 0;
}

void BM_CoursePage(benchmark::State& state) {
  Run(state, "/results/course", {{"app", "1"}, {"learners_page", "100"}}, 4950);
}
void BM_CoursePageSortedAndFiltered(benchmark::State& state) {
  Run(state, "/results/course",
      {{"app", "1"},
       {"learners_sort", "-answered"},
       {"learners_page", "20"},
       {"group", "CM2 B"},
       {"lang", "fr"},
       {"from", "2026-12-03"},
       {"to", "2026-12-20"}},
      950);
}
void BM_CoursePageSearched(benchmark::State& state) {
  Run(state, "/results/course", {{"app", "1"}, {"q", "learner0042"}, {"learners_sort", "-last"}},
      0);
}
// Sorted by the right first answers: each learner's record judged by the key.
void BM_CoursePageSortedByRightAnswers(benchmark::State& state) {
  Run(state, "/results/course", {{"app", "1"}, {"learners_sort", "-right"}, {"learners_page", "3"}},
      4950);
}
void BM_LearnerPage(benchmark::State& state) {
  Run(state, "/results/learner", {{"app", "1"}, {"user", "5000"}}, 4950);
}

BENCHMARK(BM_CoursePage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CoursePageSortedAndFiltered)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CoursePageSearched)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CoursePageSortedByRightAnswers)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LearnerPage)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace cp::server
