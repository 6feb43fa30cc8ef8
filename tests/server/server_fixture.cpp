/*
 * Runs a real HTTP server inside the test process over a newly made database, and gives tests the
 * means to drive it: HTTP clients, raw sockets and child processes. SetUp opens, migrates and
 * seeds the database; Start must come next, because it fills in the port that the clients use. The
 * server thread works on the fixture's database and clock, so teardown goes in the reverse order:
 * server, connections, then the database itself. Socket reads are bounded by real time, while the
 * server is given the fake clock.
 */
#include "server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

#include "admin.h"
#include "crypto.h"
#include "schema.h"

namespace cp::server::test {

// GoogleTest appends this to the test name, as in "Db/XapiLoopTest.SomeTest/Sqlite", so it must be
// unique per backend and hold no spaces or punctuation.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::optional<std::string> PostgresTarget(const std::string& dbname, std::string* reason) {
  const char* host = std::getenv("CP_TEST_PG_HOST");
  const char* port = std::getenv("CP_TEST_PG_PORT");
  if (!host || !port || !*host || !*port) {
    const char* why = std::getenv("CP_TEST_PG_UNAVAILABLE");
    *reason = std::string("PostgreSQL is not available: ") +
              (why && *why ? why : "no throwaway cluster was started (scripts/test.sh starts one)");
    return std::nullopt;
  }
  return "postgresql://postgres@/" + dbname + "?host=" + host + "&port=" + port;
}

// Failure is reported through skip_, not thrown. dropName_ stays non-empty only once a PostgreSQL
// database has been created, and the destructor relies on that; for SQLite only a path is set
// here.
TestDatabase::TestDatabase(Backend backend, const std::string& folder) {
  if (backend == Backend::Sqlite) {
    target_ = folder + "/courseserver.db";
    return;
  }
  auto admin = PostgresTarget("postgres", &skip_);
  if (!admin) return;
  std::random_device rd;
  // The process id and a number from 0 to 999999 keep test processes that share a cluster apart,
  // as in "cptest_4242_73914".
  dropName_ = "cptest_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000);
  std::string error;
  auto db = Database::Open(*admin, 1, &error);
  if (!db) {
    skip_ = "PostgreSQL is not reachable: " + error;
    dropName_.clear();
    return;
  }
  // A database name cannot be a bound parameter; this one is made of digits
  // and letters chosen here.
  SqlResult r =
      db->With([&](SqlConnection& c) { return c.RunScript("CREATE DATABASE " + dropName_); });
  if (!r) {
    skip_ = "cannot create a PostgreSQL database: " + r.error;
    dropName_.clear();
    return;
  }
  target_ = *PostgresTarget(dropName_, &skip_);
}

TestDatabase::~TestDatabase() {
  if (dropName_.empty()) return;
  std::string reason, error;
  auto admin = PostgresTarget("postgres", &reason);
  if (!admin) return;
  if (auto db = Database::Open(*admin, 1, &error))
    db->With([&](SqlConnection& c) {
      // PostgreSQL refuses to drop a database that still has sessions; FORCE ends them first.
      return c.RunScript("DROP DATABASE IF EXISTS " + dropName_ + " WITH (FORCE)");
    });
}

void ServerTest::SetUp() {
  ASSERT_TRUE(InitCrypto());
  testDb_ = std::make_unique<TestDatabase>(GetParam(), dir.str());
  // The skip returns from SetUp at once, leaving db_ null. A derived SetUp must therefore check
  // IsSkipped() before it uses the database. TearDown still runs and copes with the null members.
  if (!testDb_->skipReason().empty()) GTEST_SKIP() << testDb_->skipReason();
  std::string error;
  db_ = Database::Open(testDb_->target(), 4, &error);
  ASSERT_TRUE(db_) << error;
  ASSERT_TRUE(Migrate(*db_, &error)) << error;
  config.accessLog = "";
  // The application comes before the user, whose options name it.
  Admin({"apps", "add"}, {{"name", kApp}, {"id", std::to_string(kAppId)}}, kSecret);
  Admin({"users", "add"}, {{"email", kEmail}, {"app", kApp}}, kPassword);
}

void ServerTest::TearDown() {
  StopServer();
  db_.reset();
  testDb_.reset();
}

// With `atPort` 0 the system picks the port, so the real number is known only after Bind.
void ServerTest::Start(ServerConfig c, int atPort) {
  if (c.accessLog == "-") c.accessLog = "";  // tests read their own log files
  c.host = "127.0.0.1";
  c.port = atPort;
  config = c;
  // The callback reads the fixture's clock on the server's side while a test may advance it, hence
  // the atomic; the fixture must outlive the server.
  server_ = std::make_unique<CourseServer>(config, *db_, [this] { return clock.ms.load(); });
  std::string error;
  ASSERT_TRUE(server_->Bind(&error)) << error;
  port = server_->port();
  thread_ = std::thread([this] { server_->Run(); });
  // Run blocks its own thread, so this one waits for it to report running. The limit uses the
  // steady clock because the fake one moves only when a test advances it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->running() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  ASSERT_TRUE(server_->running());
}

// Does nothing when no server exists, so a test may stop the server itself before TearDown, or
// call Start again on the same database. The thread is joined before the reset because Run uses
// the object.
void ServerTest::StopServer() {
  if (!server_) return;
  server_->Stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

std::unique_ptr<httplib::Client> ServerTest::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  // Generous: on a loaded machine a burst of connections waits in the accept queue.
  client->set_connection_timeout(30, 0);
  client->set_read_timeout(20, 0);
  client->set_write_timeout(20, 0);
  return client;
}

httplib::Result ServerTest::PostForm(const std::string& path, const FormFields& fields,
                                     const std::optional<std::string>& key) const {
  httplib::Headers headers;
  // No key sends no header at all, whereas an empty key still sends the header with an empty
  // value.
  if (key) headers.emplace("Idempotency-Key", *key);
  return Client()->Post(path.c_str(), headers, EncodeForm(fields),
                        "application/x-www-form-urlencoded");
}

std::string ServerTest::One(const std::string& sql, const std::vector<SqlValue>& params) {
  SqlResult r = db_->With([&](SqlConnection& c) { return c.Run(sql, params); });
  EXPECT_TRUE(r.ok) << r.error << " in " << sql;
  if (r.rows.empty() || r.rows[0].empty()) return "";
  // An SQL NULL reads "(null)", which keeps it apart from "" for no row.
  return r.rows[0][0].value_or("(null)");
}

int64_t ServerTest::Count(const std::string& table) {
  return std::stoll(One("SELECT COUNT(*) FROM " + table));
}

void ServerTest::Admin(const std::vector<std::string>& words,
                       const std::vector<std::pair<std::string, std::string>>& options,
                       const std::string& stdinText) {
  // The last secret gets its newline if it lacks one; several secrets can be passed as one text, a
  // line each.
  std::istringstream in(stdinText.ends_with("\n") ? stdinText : stdinText + "\n");
  std::string message;
  // A failed assertion here ends only this method; callers that must stop have to check
  // HasFatalFailure().
  ASSERT_EQ(RunAdminCommand(*db_, words, options, in, &message), 0) << message;
}

bool MakeTestCertificate(const std::string& folder, std::string* cert, std::string* key) {
  *cert = folder + "/cert.pem";
  *key = folder + "/key.pem";
  // The address is repeated as subjectAltName because TLS clients match an IP address against that
  // entry; -nodes leaves the key without a passphrase.
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -days 1 -keyout " +
      *key + " -out " + *cert + " >/dev/null 2>&1";
  return std::system(make.c_str()) == 0;
}

RawSocket::RawSocket(int port, const char* sourceIp) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sourceIp) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, sourceIp, &from.sin_addr);
    // The zeroed port lets the system choose one. When the bind fails, connected() stays false.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

RawSocket::~RawSocket() {
  ::close(fd_);
}

bool RawSocket::Send(const std::string& text) {
  // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
  // that would end the test process. A partial write also counts as false.
  return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> RawSocket::ReadUntilClosed(int seconds) {
  std::string all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // The time left is worked out anew each round, so a trickle of bytes cannot extend the limit:
    // with 2 seconds given and data at 1.5, the next poll waits at most 500 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // A reset counts as closed too, and the text may be empty; only a timeout gives nullopt.
    if (n <= 0) return all;
    all.append(buf, n);
  }
}

std::string RawSocket::ReadFor(int ms, const std::string& until) {
  std::string all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The search covers all the text so far, so a marker split between two reads is found. Bytes
  // after it may be returned as well.
  while (until.empty() || all.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, n);
  }
  return all;
}

Child SpawnProgram(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& outputFile) {
  int in[2], err[2];
  // Close-on-exec keeps the spare pipe ends out of the child; if it held the write end of its own
  // input, it would never see the end of it. dup2 clears the flag on descriptors 0 to 2.
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  const int file =
      outputFile.empty() ? -1 : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(in[0], 0);
    dup2(file >= 0 ? file : err[1], 2);
    dup2(file >= 0 ? file : err[1], 1);
    std::vector<char*> argv;
    std::string program = exe;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and buffered output copied from the test process. WaitExit
    // then reports 127 for a program that could not be run.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, ReadAll would never reach the end of the output.
  close(err[1]);
  c.in = in[1];
  c.out = err[0];
  if (file >= 0) {
    close(file);
    close(c.out);
    c.out = -1;
  }
  return c;
}

int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, n);
  return all;
}

std::string ReadLineStarting(int fd, const std::string& text) {
  std::string all;
  char buf[512];
  pollfd p{fd, POLLIN, 0};
  // The 10 seconds restart with each piece of output. The text may show anywhere, not just at a
  // line's start, and all that was read is returned whether or not it was found.
  while (all.find(text) == std::string::npos && poll(&p, 1, 10000) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, n);
  }
  return all;
}

// Binding to port 0 makes the system choose, and getsockname tells which. Nothing reserves the
// port after the close; this serves tests that must name a port before its server starts.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace cp::server::test
