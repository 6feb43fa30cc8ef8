// courseserver under concurrent posts: 1,000 answers posted at once by
// loopback clients (every tenth sent a second time with its request id, as an
// outbox does after a lost reply), counted afterwards: none lost, none stored
// twice. The throughput is reported as a ratio to the raw inserts of the same
// rows into the same kind of database (one transaction per row, as the
// server commits them), measured in the same run.
//
// Index:
//   Row, RawInserts       the baseline
//   PostAll               the clients
//   BM_ServerPosts        counters: posts_per_s, raw_per_s, ratio_to_raw_inserts, lost, duplicated
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "config.h"
#include "course_server.h"
#include "crypto.h"
#include "db.h"
#include "platform/http.h"
#include "platform/log.h"
#include "schema.h"

namespace cp::server {
namespace {

constexpr int kPosts = 1000;
constexpr const char* kSecret = "bench secret";

std::string Answer(int i) {
  return "réponse libre numéro " + std::to_string(i);
}
std::string Key(int i) {
  return "bench-" + std::to_string(i);
}

struct Folder {
  Folder() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("courseserver-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

std::unique_ptr<Database> FreshDatabase(const Folder& f, const char* name) {
  std::string error;
  auto db = Database::Open((f.path / name).string(), 1, &error);
  if (!db || !Migrate(*db, &error)) return nullptr;
  db->With([](SqlConnection& c) {
    c.Run("INSERT INTO applications (app_id, name, created_at) VALUES (1, 'bench', 'now')");
    return c.Run("INSERT INTO content_secrets (secret_hash, app_id) VALUES ($1, 1)",
                 {Digest(kSecret)});
  });
  return db;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The same rows the server writes for each post (its request id and the
// answer), one transaction each.
double RawInserts(Database& db) {
  const auto t0 = std::chrono::steady_clock::now();
  db.With([](SqlConnection& c) {
    for (int i = 0; i < kPosts; ++i) {
      c.Begin();
      c.Run(
          "INSERT INTO idempotency (path, idem_key, status, reply, created_at) VALUES ($1, $2, "
          "200, 'stored', 'now')",
          {std::string("/admin/json.php"), Key(i)});
      c.Run(
          "INSERT INTO text_answers (received_at, app_id, kind, question_id, group_name, "
          "selected_answer, idem_key) VALUES ('now', 1, 'free_text', 121, NULL, $1, $2)",
          {Answer(i), Key(i)});
      c.Commit();
    }
    return 0;
  });
  return Seconds(t0);
}

// Every post from its own client thread, all started together.
double PostAll(int port, std::atomic<int>& failures) {
  std::vector<std::thread> clients;
  std::atomic<bool> go = false;
  for (int i = 0; i < kPosts; ++i) {
    clients.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(30, 0);
      client.set_read_timeout(60, 0);
      const std::string body = EncodeForm(
          {{"jsonContent", std::string(R"({"secret":")") + kSecret +
                               R"(","questionId":121,"groupName":null,"selectedAnswer":")" +
                               Answer(i) + R"("})"}});
      const int sends = i % 10 == 0 ? 2 : 1;
      for (int s = 0; s < sends; ++s) {
        // A refused connection (the accept queue is full) is tried again, as the outbox would.
        for (int attempt = 0;; ++attempt) {
          auto res = client.Post("/admin/json.php", {{"Idempotency-Key", Key(i)}}, body,
                                 "application/x-www-form-urlencoded");
          if (res && res->status == 200 && res->body == "stored") break;
          if (attempt == 20) {
            ++failures;
            break;
          }
        }
      }
    });
  }
  const auto t0 = std::chrono::steady_clock::now();
  go = true;
  for (auto& t : clients) t.join();
  return Seconds(t0);
}

void BM_ServerPosts(benchmark::State& state) {
  if (!InitCrypto()) {
    state.SkipWithError("libsodium cannot start");
    return;
  }
  Log::SetStderr(false);
  double raw = 0, served = 0;
  int64_t lost = 0, duplicated = 0;
  int failures = 0;
  for (auto _ : state) {
    Folder folder;
    auto rawDb = FreshDatabase(folder, "raw.db");
    auto db = FreshDatabase(folder, "served.db");
    if (!rawDb || !db) {
      state.SkipWithError("cannot make the databases");
      return;
    }
    raw += RawInserts(*rawDb);
    ServerConfig config;
    config.port = 0;
    config.accessLog = "";
    config.threads = static_cast<int>(state.range(0));
    // A thousand learners' devices, which on loopback share one address.
    config.maxConnectionsPerAddress = kPosts + 64;
    CourseServer server(config, *db);
    std::string error;
    if (!server.Bind(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::thread loop([&] { server.Run(); });
    while (!server.running()) std::this_thread::yield();
    std::atomic<int> failed = 0;
    served += PostAll(server.port(), failed);
    failures += failed;
    server.Stop();
    loop.join();
    // Every answer once: count the distinct ones and the rows.
    auto rows = db->With([](SqlConnection& c) {
      return c.Run("SELECT COUNT(*), COUNT(DISTINCT selected_answer) FROM text_answers");
    });
    const int64_t total = std::stoll(*rows.rows[0][0]), distinct = std::stoll(*rows.rows[0][1]);
    lost += kPosts - distinct;
    duplicated += total - distinct;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["posts_per_s"] = kPosts * n / served;
  state.counters["raw_per_s"] = kPosts * n / raw;
  state.counters["ratio_to_raw_inserts"] = raw / served;
  state.counters["lost"] = static_cast<double>(lost);
  state.counters["duplicated"] = static_cast<double>(duplicated);
  state.counters["failed_posts"] = failures;
}
BENCHMARK(BM_ServerPosts)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace
}  // namespace cp::server
