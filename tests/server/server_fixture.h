// A real courseserver on 127.0.0.1 (a free port) over a fresh database, and a
// real HTTP client.
//
// Index:
//   Backend          SQLite in a temporary folder, or a fresh PostgreSQL database
//   FakeClock        the server's time, moved by tests (nothing sleeps)
//   ServerTest       fixture parameterised on the backend; starts the server
//   PostForm         a URL-encoded POST with optional Idempotency-Key
//   RawSocket        a connection for clients that misbehave
//   SpawnProgram     a program as a child process (courseserver, a load balancer)
//   FreePort         a port on 127.0.0.1 that was free a moment ago
//
// PostgreSQL comes from the environment set by scripts/test.sh
// (CP_TEST_PG_HOST, CP_TEST_PG_PORT); without it those cases are skipped
// with the reason.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "config.h"
#include "course_server.h"
#include "db.h"
#include "platform/http.h"
#include "testkit/engine_fixture.h"

namespace cp::server::test {

enum class Backend { Sqlite, Postgres };
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// A fresh, empty database of the backend. For PostgreSQL a new database is
// created (and dropped by the destructor). `skipReason` is set when the
// backend is not available.
class TestDatabase {
 public:
  TestDatabase(Backend backend, const std::string& folder);
  ~TestDatabase();
  const std::string& target() const { return target_; }
  const std::string& skipReason() const { return skip_; }

 private:
  std::string target_, skip_, dropName_;
};

// The PostgreSQL connection string for a database name, or nothing with the
// reason when no cluster was given.
std::optional<std::string> PostgresTarget(const std::string& dbname, std::string* reason);

struct FakeClock {
  std::atomic<int64_t> ms{1'800'000'000'000};
  void Advance(int64_t deltaMs) { ms += deltaMs; }
};

class ServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the server with `config` (host and port are set here: a free
  // port, or `atPort`).
  void Start(ServerConfig config = {}, int atPort = 0);
  void StopServer();
  Database& db() { return *db_; }
  std::unique_ptr<httplib::Client> Client() const;
  httplib::Result PostForm(const std::string& path, const FormFields& fields,
                           const std::optional<std::string>& key = std::nullopt) const;
  // The first column of the first row (or "" when none).
  std::string One(const std::string& sql, const std::vector<SqlValue>& params = {});
  int64_t Count(const std::string& table);
  // apps add / users add / admins add, with the secret on "standard input".
  void Admin(const std::vector<std::string>& words,
             const std::vector<std::pair<std::string, std::string>>& options,
             const std::string& stdinText);

  cp::test::TempDir dir;
  FakeClock clock;
  ServerConfig config;
  std::unique_ptr<TestDatabase> testDb_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<CourseServer> server_;
  std::thread thread_;
  int port = -1;
};

// A self-signed certificate for 127.0.0.1 and its key in `folder` (through
// the openssl command); false when it cannot be made.
bool MakeTestCertificate(const std::string& folder, std::string* cert, std::string* key);

// A raw connection to the server, for clients that misbehave; from
// `sourceIp` (another loopback address) when given.
class RawSocket {
 public:
  explicit RawSocket(int port, const char* sourceIp = nullptr);
  ~RawSocket();
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  bool connected() const { return connected_; }
  bool Send(const std::string& text);
  // Everything until the server closes, or until `seconds` pass (then nothing).
  std::optional<std::string> ReadUntilClosed(int seconds);
  // What has come within `ms` milliseconds, up to `until` when given.
  std::string ReadFor(int ms, const std::string& until = "");

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A child process, with its standard input and its output (standard output
// and error together) as pipes; `out` is -1 when the output goes to a file.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
};
// Runs `exe` with `args`; its output goes to `outputFile` when one is named
// (a long-running child that no one reads must not fill a pipe).
Child SpawnProgram(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& outputFile = "");
// Waits for the child's end: its exit status, or 128 + the signal that ended it.
int WaitExit(pid_t pid);
// Everything read from `fd` until its end.
std::string ReadAll(int fd);
// What is read from `fd` until `text` shows (or 10 s pass without output).
std::string ReadLineStarting(int fd, const std::string& text);

int FreePort();

// The demo application, one enrolled learner and the content secret every
// content test uses. The id is the demo scene's (its login panel's appId,
// which the survey sends).
inline constexpr const char* kApp = "course_play_demo";
inline constexpr int kAppId = 1;
inline constexpr const char* kSecret = "s3cret-of-the-panels";
inline constexpr const char* kEmail = "amina@example.org";
inline constexpr const char* kPassword = "mot de passe ünïcode";

}  // namespace cp::server::test
