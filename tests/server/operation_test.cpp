// Running the server: health, size limit, slow clients, roles, settings, the
// access log, and the real program (admin commands from standard input,
// draining on SIGTERM, backup and restore).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "schema.h"
#include "server_fixture.h"

namespace cp::server::test {
namespace {

// Drives a running server from outside, over HTTP for the parameterized tests and as a separate
// process for the program tests. The first group calls Start with a ServerConfig, then sends
// requests through httplib, or through RawSocket when the client has to stall halfway, and runs on
// both SQLite and Postgres. The config test only parses settings. The last group forks the real
// binary with Spawn, writes to its input pipe, reads its merged output and checks its exit status,
// closing the input before waiting for the end.
class OperationTest : public ServerTest {};

TEST_P(OperationTest, HealthzAnswersWhenReady) {
  Start();
  auto res = Client()->Get("/healthz");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "ok");
}

TEST_P(OperationTest, ABodyOverTheLimitGets413AndTheServerGoesOn) {
  ServerConfig c;
  c.maxBody = 64 * 1024;
  Start(c);
  // 65,537 bytes, already one over the limit before the field name is added.
  const std::string big(c.maxBody + 1, 'a');
  auto res = PostForm("/admin/json.php", {{"jsonContent", big}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  // A chunked body is held to the same limit.
  auto chunked = Client()->Post(
      "/admin/json.php",
      [&](size_t offset, httplib::DataSink& sink) {
        // The offset is the number of bytes sent so far. A chunked post announces no total length,
        // so the excess only shows as the bytes are counted.
        if (offset >= big.size()) {
          sink.done();
          return true;
        }
        // 65,537 bytes go out as eight pieces of 8,192 and a last one of 1.
        sink.write(big.data() + offset, std::min<size_t>(8192, big.size() - offset));
        return true;
      },
      "application/x-www-form-urlencoded");
  // The server may refuse and close while the client is still writing, in which case httplib can
  // report a failed request instead of a reply. The status is checked only if one arrived.
  if (chunked) {
    EXPECT_EQ(chunked->status, 413);
  }
  EXPECT_EQ(Count("quarantine") + Count("text_answers"), 0);
  EXPECT_EQ(Client()->Get("/healthz")->status, 200);
}

TEST_P(OperationTest, AClientThatStopsSendingIsCutOffAfterTheReadTimeout) {
  ServerConfig c;
  c.readTimeoutS = 1;
  Start(c);
  RawSocket slow(port);
  ASSERT_TRUE(slow.connected());
  // The header promises 100 bytes but only the 7 of "jsonCon" follow, so the server is left
  // waiting for 93 more.
  ASSERT_TRUE(
      slow.Send("POST /admin/json.php HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\njsonCon"));
  // The server closes the connection well before our own bound.
  auto reply = slow.ReadUntilClosed(15);
  // Only the closing matters here: any reply text passes, even an empty one.
  ASSERT_TRUE(reply.has_value()) << "the server kept a silent client";
  EXPECT_EQ(Count("quarantine") + Count("text_answers"), 0);
  // Half a request line does not hold a worker either.
  RawSocket slower(port);
  ASSERT_TRUE(slower.Send("GET /hea"));
  EXPECT_TRUE(slower.ReadUntilClosed(15).has_value());
  EXPECT_EQ(Client()->Get("/healthz")->status, 200);
}

TEST_P(OperationTest, ARoleServesOnlyItsOwnEndpoints) {
  ServerConfig c;
  c.role = Role::Account;
  Start(c);
  EXPECT_EQ(PostForm("/admin/json.php", {{"jsonContent", "{}"}})->status, 404);
  EXPECT_EQ(PostForm("/app_dev.php/api/training_quiz_response", {})->status, 404);
  // A working login shows that the 404s above come from the role and not from a server that
  // refuses everything.
  EXPECT_EQ(
      PostForm("/api/login", {{"login", kEmail}, {"password", kPassword}, {"appName", kApp}})->body,
      "ok");
  EXPECT_EQ(Client()->Get("/healthz")->status, 200);
}

TEST_P(OperationTest, TheAccessLogHasOneJsonLinePerRequestWithoutSecrets) {
  ServerConfig c;
  c.accessLog = dir.str() + "/access.log";
  Start(c);
  auto login = PostForm("/api/login",
                        {{"login", kEmail}, {"password", kPassword}, {"appName", kApp}}, "k-1");
  ASSERT_TRUE(login) << httplib::to_string(login.error());
  // A health check that is answered is not written: a balancer asks often.
  ASSERT_EQ(Client()->Get("/healthz")->status, 200);
  ASSERT_TRUE(Client()->Get("/results/login?token=abc"));
  // A line is written once its reply has gone: wait for both lines, not for time.
  ASSERT_TRUE(server_->WaitForAccessLines(2, std::chrono::seconds(60)));
  StopServer();
  std::ifstream in(c.accessLog);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  // The two may come in either order.
  if (lines[0].find("/results/login") != std::string::npos) std::swap(lines[0], lines[1]);
  const std::string& loginLine = lines[0];
  EXPECT_NE(
      loginLine.find(R"("remote":"127.0.0.1","method":"POST","path":"/api/login","status":200)"),
      std::string::npos)
      << loginLine;
  EXPECT_NE(loginLine.find(R"("requestId":"k-1")"), std::string::npos);
  EXPECT_EQ(loginLine.find("passe"), std::string::npos);
  EXPECT_NE(lines[1].find(R"("method":"GET","path":"/results/login","status":200)"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[1].find("abc"), std::string::npos);
}

// The operator's counters: only with the token, in the Prometheus text
// format, counting what was asked.
TEST_P(OperationTest, MetricsCountRequestsPostsAndThePoolForTheOperatorOnly) {
  ServerConfig c;
  c.metricsToken = "operator-token-0123456789";
  Start(c);
  const std::string post =
      std::string(R"({"secret":")") + kSecret + R"(","questionId":5,"groupName":null,"selectedAnswer":"x"})";
  for (const char* key : {"k-1", "k-2", "k-3", "k-1"}) {
    ASSERT_EQ(PostForm("/admin/json.php", {{"jsonContent", post}}, key)->status, 200);
  }
  ASSERT_EQ(PostForm("/admin/json.php", {{"jsonContent", "{"}})->status, 400);
  ASSERT_EQ(Client()->Get("/nowhere/at/all")->status, 404);
  // Strangers get nothing: no token, a wrong one, another scheme.
  for (const httplib::Headers& headers :
       {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer operator-token-01234567"}},
        httplib::Headers{{"Authorization", "Basic b3BlcmF0b3I6dG9rZW4="}}}) {
    auto res = Client()->Get("/metrics", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(res->body.find("courseserver_"), std::string::npos);
  }
  // The count of a request lands once its answer is sent: scrape until all are in.
  const httplib::Headers operatorHeaders{{"Authorization", "Bearer " + c.metricsToken}};
  std::string text;
  for (int i = 0; i < 100; ++i) {
    auto res = Client()->Get("/metrics", operatorHeaders);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    text = res->body;
    if (text.find("route=\"/metrics\",status=\"401\"} 3\n") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string pool = GetParam() == Backend::Sqlite ? "1" : "4";
  for (const std::string& line : {
           std::string("# TYPE courseserver_requests_total counter"),
           std::string("courseserver_requests_total{route=\"/admin/json.php\",status=\"200\"} 4"),
           std::string("courseserver_requests_total{route=\"/admin/json.php\",status=\"400\"} 1"),
           std::string("courseserver_requests_total{route=\"other\",status=\"404\"} 1"),
           std::string("courseserver_requests_total{route=\"/metrics\",status=\"401\"} 3"),
           std::string("# TYPE courseserver_request_duration_seconds histogram"),
           std::string("courseserver_request_duration_seconds_bucket{le=\"+Inf\"} 9"),
           std::string("courseserver_request_duration_seconds_count 9"),
           std::string("# TYPE courseserver_posts_stored_total counter"),
           std::string("courseserver_posts_stored_total 3"),
           std::string("courseserver_posts_replayed_total 1"),
           std::string("courseserver_posts_refused_total 1"),
           std::string("# TYPE courseserver_db_connections gauge"),
           std::string("courseserver_db_connections " + pool),
           std::string("courseserver_db_connections_in_use 0"),
       }) {
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\nin:\n" << text;
  }
  // The buckets are cumulative: each holds at least the one before.
  std::istringstream lines(text);
  long previous = 0;
  int buckets = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("courseserver_request_duration_seconds_bucket{le=")) continue;
    const long n = std::stol(line.substr(line.rfind(' ') + 1));
    EXPECT_GE(n, previous) << line;
    previous = n;
    ++buckets;
  }
  EXPECT_EQ(buckets, 12);
  EXPECT_EQ(Count("text_answers"), 3);
}

TEST_P(OperationTest, WithoutAnOperatorTokenThereAreNoMetrics) {
  Start();
  EXPECT_EQ(Client()->Get("/metrics")->status, 404);
  std::string error;
  ServerConfig c;
  EXPECT_FALSE(ApplySetting(c, "metrics-token", "short", &error));
  EXPECT_EQ(error, "metrics-token: expected at least 16 characters");
}

INSTANTIATE_TEST_SUITE_P(Db, OperationTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(ServerConfigTest, FlagsOverrideTheFileAndErrorsNameTheLine) {
  cp::test::TempDir dir;
  const std::string file = dir.str() + "/server.conf";
  std::ofstream(file) << "# settings\nlisten = 0.0.0.0:9000\nrole = content\nmax-body = 4096\n";
  std::string error;
  auto parsed = ParseArgs({"--config", file, "--role", "training", "--database=x.db"}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->config.host, "0.0.0.0");
  EXPECT_EQ(parsed->config.port, 9000);
  EXPECT_EQ(parsed->config.role, Role::Training);
  EXPECT_EQ(parsed->config.maxBody, 4096u);
  EXPECT_EQ(parsed->config.database, "x.db");

  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"listen = nowhere\n", file + ":1: listen: expected ADDRESS:PORT, found 'nowhere'"},
      {"\nrole = teacher\n",
       file + ":2: role: expected content, account, training, results, lrs or all, found 'teacher'"},
      {"threads 4\n", file + ":1: expected 'name = value', found 'threads 4'"},
      {"colour = blue\n", file + ":1: unknown setting 'colour'"},
      {"max-body = 10\n",
       file + ":1: max-body: expected a whole number from 1024 to 1073741824, found '10'"},
  };
  for (const Case& c : cases) {
    std::ofstream(file) << c.text;
    EXPECT_FALSE(ParseArgs({"--config", file}, &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(ParseArgs({"--tls-cert", "a.pem"}, &error));
  EXPECT_EQ(error, "--tls-cert and --tls-key go together");
}

// --- the real program

// courseserver with these arguments.
Child Spawn(const std::vector<std::string>& args) {
  return SpawnProgram(COURSESERVER_PATH, args);
}

TEST(ServerProgramTest, AdminCommandsReadThePasswordFromStandardInput) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db";
  Child app = Spawn({"apps", "add", "--name", "demo", "--id", "3", "--database", db});
  ASSERT_EQ(write(app.in, "panel secret\n", 13), 13);
  close(app.in);
  // gtest evaluates the streamed ReadAll only if the check fails.
  EXPECT_EQ(WaitExit(app.pid), 0) << ReadAll(app.out);
  Child user =
      Spawn({"users", "add", "--email", "x@example.org", "--app", "demo", "--database", db});
  ASSERT_EQ(write(user.in, "p4ss w0rd\n", 10), 10);
  close(user.in);
  // The id is 1 because this is the first learner in a new database.
  EXPECT_EQ(ReadAll(user.out), "learner x@example.org saved with user id 1\n");
  EXPECT_EQ(WaitExit(user.pid), 0);
  Child none = Spawn({"users", "add", "--email", "y@example.org", "--database", db});
  close(none.in);  // no password given
  EXPECT_EQ(ReadAll(none.out), "users add: expected the password on standard input\n");
  EXPECT_EQ(WaitExit(none.pid), 1);
  Child bad =
      Spawn({"users", "add", "--email", "z@example.org", "--app", "nope", "--database", db});
  ASSERT_EQ(write(bad.in, "pw\n", 3), 3);
  close(bad.in);
  EXPECT_EQ(ReadAll(bad.out), "users add: unknown application 'nope' (add it with apps add)\n");
  EXPECT_EQ(WaitExit(bad.pid), 1);
}

// The real server over a fresh SQLite file with the application "demo"
// (content secret "sec"), listening on a free port; waits until it says so.
Child StartProgram(const std::string& db, const std::vector<std::string>& extra, int* port) {
  Child app = Spawn({"apps", "add", "--name", "demo", "--id", "3", "--database", db});
  EXPECT_EQ(write(app.in, "sec\n", 4), 4);
  close(app.in);
  EXPECT_EQ(WaitExit(app.pid), 0);
  *port = FreePort();
  std::vector<std::string> args = {
      "--database", db, "--listen", "127.0.0.1:" + std::to_string(*port), "--access-log", ""};
  args.insert(args.end(), extra.begin(), extra.end());
  Child server = Spawn(args);
  close(server.in);
  EXPECT_NE(ReadLineStarting(server.out, "courseserver listening").find("listening"),
            std::string::npos);
  return server;
}

std::string AnswerForm(const std::string& answer) {
  return EncodeForm(
      {{"jsonContent", R"({"secret":"sec","questionId":1,"groupName":null,"selectedAnswer":")" +
                           answer + R"("})"}});
}

// A whole URL-encoded post to the content server.
std::string PostText(const std::string& body) {
  return "POST /admin/json.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Waits (bounded) until the server counts `n` posts received and not yet answered.
bool WaitForPostsInFlight(int port, int n) {
  httplib::Client probe("127.0.0.1", port);
  for (int i = 0; i < 500; ++i) {
    auto health = probe.Get("/healthz");
    if (health && health->get_header_value("X-Posts-In-Flight") == std::to_string(n)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> StoredAnswers(const std::string& db) {
  std::string error;
  auto check = Database::Open(db, 1, &error);
  EXPECT_TRUE(check) << error;
  std::vector<std::string> answers;
  if (!check) return answers;
  auto r = check->With([](SqlConnection& c) {
    return c.Run("SELECT selected_answer FROM text_answers ORDER BY selected_answer");
  });
  for (const auto& row : r.rows) answers.push_back(row[0].value_or(""));
  return answers;
}

// Served with --course FILE, the server reads the course's questions before
// it listens, as `courses add` does; a command's option given without its
// command is refused, not ignored.
TEST(ServerProgramTest, ServingWithACourseReadsItFirstAndStrayCommandOptionsAreRefused) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db";
  const std::string course = cp::test::SourceDir() + "/content/demo/course.yaml";
  int port = 0;
  Child server = StartProgram(db, {"--course", course, "--app", "demo"}, &port);
  kill(server.pid, SIGTERM);
  EXPECT_EQ(WaitExit(server.pid), 0);
  {
    std::string error;
    auto check = Database::Open(db, 1, &error);
    ASSERT_TRUE(check) << error;
    auto r = check->With([](SqlConnection& c) {
      return c.Run("SELECT COUNT(*) FROM course_questions WHERE kind = 'survey'");
    });
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.rows[0][0].value_or(""), "9");  // three entries in each of three languages
  }
  Child stray = Spawn({"--database", db, "--listen", "127.0.0.1:0", "--email", "x@example.org"});
  close(stray.in);
  EXPECT_EQ(ReadAll(stray.out), "courseserver: --email goes with a command (see --help)\n");
  EXPECT_EQ(WaitExit(stray.pid), 2);
  Child broken = Spawn({"--database", db, "--listen", "127.0.0.1:0", "--course",
                        dir.str() + "/missing.yaml"});
  close(broken.in);
  EXPECT_NE(ReadAll(broken.out).find("courses add: " + dir.str() + "/missing.yaml"),
            std::string::npos);
  EXPECT_EQ(WaitExit(broken.pid), 1);
}

TEST(ServerProgramTest, SigtermLetsTheRequestInFlightFinish) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db";
  int port = 0;
  Child server = StartProgram(db, {}, &port);
  const std::string request = PostText(AnswerForm("fin"));
  const size_t head = request.find("\r\n\r\n") + 4;
  RawSocket inFlight(port);
  ASSERT_TRUE(inFlight.connected());
  ASSERT_TRUE(inFlight.Send(request.substr(0, head + 10)));
  ASSERT_TRUE(WaitForPostsInFlight(port, 1));
  kill(server.pid, SIGTERM);
  const std::string said = ReadLineStarting(server.out, "stopping");
  EXPECT_NE(said.find("stopping: requests in flight finish first"), std::string::npos) << said;
  ASSERT_TRUE(inFlight.Send(request.substr(head + 10)));
  auto reply = inFlight.ReadUntilClosed(20);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->starts_with("HTTP/1.1 200")) << *reply;
  EXPECT_TRUE(reply->ends_with("stored")) << *reply;
  EXPECT_EQ(WaitExit(server.pid), 0);
  EXPECT_EQ(StoredAnswers(db), std::vector<std::string>{"fin"});
}

TEST(ServerProgramTest, SigtermAnswersEveryPostAlreadyReceivedAndStoresEvery200) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db";
  int port = 0;
  Child server = StartProgram(db, {}, &port);
  // 100 posts whose bodies are half sent, then 20 sent whole, some of them
  // still in the listening queue when the signal comes.
  constexpr int kHalf = 100, kWhole = 20;
  std::vector<std::string> requests, expected;
  std::vector<std::unique_ptr<RawSocket>> sockets;
  for (int i = 0; i < kHalf + kWhole; ++i) {
    char answer[16];
    std::snprintf(answer, sizeof answer, "r%03d", i);
    expected.push_back(answer);
    requests.push_back(PostText(AnswerForm(answer)));
  }
  for (int i = 0; i < kHalf; ++i) {
    sockets.push_back(std::make_unique<RawSocket>(port));
    ASSERT_TRUE(sockets.back()->connected());
    const size_t head = requests[i].find("\r\n\r\n") + 4;
    ASSERT_TRUE(sockets.back()->Send(requests[i].substr(0, head + 10)));
  }
  ASSERT_TRUE(WaitForPostsInFlight(port, kHalf));
  for (int i = kHalf; i < kHalf + kWhole; ++i) {
    sockets.push_back(std::make_unique<RawSocket>(port));
    ASSERT_TRUE(sockets.back()->connected());
    ASSERT_TRUE(sockets.back()->Send(requests[i]));
  }
  kill(server.pid, SIGTERM);
  ReadLineStarting(server.out, "stopping");
  for (int i = 0; i < kHalf; ++i) {
    const size_t head = requests[i].find("\r\n\r\n") + 4;
    ASSERT_TRUE(sockets[i]->Send(requests[i].substr(head + 10)));
  }
  int stored = 0;
  for (int i = 0; i < kHalf + kWhole; ++i) {
    SCOPED_TRACE(expected[i]);
    // The reply, then the connection closes (at the latest when the drain
    // closes the idle ones).
    auto reply = sockets[i]->ReadUntilClosed(20);
    ASSERT_TRUE(reply.has_value()) << "no reply";
    EXPECT_TRUE(reply->starts_with("HTTP/1.1 200 ")) << *reply;
    if (reply->starts_with("HTTP/1.1 200 ") && reply->ends_with("stored")) ++stored;
  }
  EXPECT_EQ(stored, kHalf + kWhole);
  EXPECT_EQ(WaitExit(server.pid), 0);
  EXPECT_EQ(StoredAnswers(db), expected);
}

TEST(ServerProgramTest, TheDrainEndsAtItsDeadline) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db";
  int port = 0;
  Child server = StartProgram(db, {"--drain-seconds", "1"}, &port);
  const std::string request = PostText(AnswerForm("jamais"));
  RawSocket stuck(port);
  ASSERT_TRUE(stuck.Send(request.substr(0, request.size() - 3)));
  ASSERT_TRUE(WaitForPostsInFlight(port, 1));
  const auto start = std::chrono::steady_clock::now();
  kill(server.pid, SIGTERM);
  EXPECT_EQ(WaitExit(server.pid), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_GE(took, std::chrono::milliseconds(900));
  // The connection is closed without an answer, and nothing is stored.
  EXPECT_EQ(stuck.ReadUntilClosed(5), std::optional<std::string>(""));
  EXPECT_TRUE(StoredAnswers(db).empty());
}

// Posts go on while `backup` copies the database: the copy holds every post
// acknowledged before the backup began, and `restore` puts it back once the
// server has stopped (it refuses while the server runs).
TEST(ServerProgramTest, BackupUnderLoadRestoresEveryAcknowledgedPost) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db", copy = dir.str() + "/copy.db";
  int port = 0;
  Child server = StartProgram(db, {}, &port);
  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::atomic<bool> stop = false;
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      for (int i = 0; !stop; ++i) {
        char answer[24];
        std::snprintf(answer, sizeof answer, "t%d-%05d", t, i);
        auto res = client.Post("/admin/json.php", AnswerForm(answer),
                               "application/x-www-form-urlencoded");
        if (res && res->status == 200 && res->body == "stored") {
          std::lock_guard lock(mutex);
          acknowledged.push_back(answer);
        }
      }
    });
  }
  auto count = [&] {
    std::lock_guard lock(mutex);
    return acknowledged.size();
  };
  for (int i = 0; i < 500 && count() < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> before;
  {
    std::lock_guard lock(mutex);
    before = acknowledged;
  }
  Child backup = Spawn({"backup", copy, "--database", db});
  close(backup.in);
  const std::string said = ReadAll(backup.out);
  EXPECT_EQ(WaitExit(backup.pid), 0) << said;
  // Posts still go on after the copy.
  const size_t atCopy = count();
  for (int i = 0; i < 500 && count() < atCopy + 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Child refused = Spawn({"restore", copy, "--database", db});
  close(refused.in);
  EXPECT_NE(ReadAll(refused.out).find("stop it before restoring"), std::string::npos);
  EXPECT_EQ(WaitExit(refused.pid), 1);

  stop = true;
  for (auto& t : posters) t.join();
  kill(server.pid, SIGTERM);
  EXPECT_EQ(WaitExit(server.pid), 0);
  const std::vector<std::string> all = StoredAnswers(db);
  ASSERT_GT(all.size(), before.size() + 50);

  Child restore = Spawn({"restore", copy, "--database", db});
  close(restore.in);
  const std::string restored = ReadAll(restore.out);
  ASSERT_EQ(WaitExit(restore.pid), 0) << restored;
  // The restored database opens and migrates, and holds what was
  // acknowledged before the copy began, but not the later posts.
  std::string error;
  auto check = Database::Open(db, 1, &error);
  ASSERT_TRUE(check) << error;
  ASSERT_TRUE(Migrate(*check, &error)) << error;
  check.reset();
  const std::vector<std::string> back = StoredAnswers(db);
  std::set<std::string> backSet(back.begin(), back.end());
  EXPECT_EQ(backSet.size(), back.size()) << "a post is stored twice";
  for (const std::string& answer : before) EXPECT_TRUE(backSet.count(answer)) << answer;
  EXPECT_LT(back.size(), all.size());
  // And the server starts again on it.
  Child again = StartProgram(db, {}, &port);
  kill(again.pid, SIGTERM);
  EXPECT_EQ(WaitExit(again.pid), 0);
}

TEST(ServerProgramTest, CopiesRefuseWhatTheyCannotDo) {
  cp::test::TempDir dir;
  const std::string db = dir.str() + "/s.db", junk = dir.str() + "/junk.db";
  std::ofstream(junk) << "not a database at all, but long enough to look like a header....";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"backup", dir.str() + "/b.db", "--database", "postgresql://127.0.0.1/none"}, "pg_dump"},
      {{"restore", junk, "--database", "postgresql://127.0.0.1/none"}, "pg_restore"},
      {{"backup", dir.str() + "/b.db", "--database", dir.str() + "/missing.db"}, "no such database"},
      {{"restore", junk, "--database", db}, "junk.db"},
      {{"restore", dir.str() + "/missing.db", "--database", db}, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Child child = Spawn(c.args);
    close(child.in);
    EXPECT_NE(ReadAll(child.out).find(c.says), std::string::npos);
    EXPECT_NE(WaitExit(child.pid), 0);
  }
  EXPECT_NE(access((dir.str() + "/b.db").c_str(), F_OK), 0);
  EXPECT_NE(access(db.c_str(), F_OK), 0) << "a refused restore wrote the database";
}

}  // namespace
}  // namespace cp::server::test
