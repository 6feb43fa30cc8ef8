// courseserver under concurrent posts: the real courseserver program runs in a
// process of its own, and 1,000 answers are posted to it at once from this
// one (every tenth sent a second time with its request id, as an outbox does
// after a lost reply), counted afterwards: none lost, none stored twice. The
// time is reported as a ratio to the raw inserts of the same rows into the
// same kind of database (same settings, one transaction per row, each
// committed durably), measured in the same run: on SQLite, and on PostgreSQL
// when the throwaway cluster of scripts/test.sh is given (CP_TEST_PG_HOST,
// CP_TEST_PG_PORT).
//
// Index:
//   Target, Seed, RawInserts   the databases and the baseline
//   ServerProcess              courseserver as a child process
//   Clients                    the devices posting
//   BM_ServerPosts             counters: time_ratio_to_raw (the goal: SQLite <= 1.5,
//                              PostgreSQL <= 1.0), posts_per_s, raw_per_s, lost,
//                              duplicated, failed_posts, listen_overflows
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "child_process.h"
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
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

enum class Backend { Sqlite, Postgres };

// A fresh database: a file in the folder, or a new database in the
// PostgreSQL cluster (dropped at the end).
class Target {
 public:
  Target(Backend backend, const Folder& folder, const std::string& name) {
    if (backend == Backend::Sqlite) {
      target_ = (folder.path / (name + ".db")).string();
      return;
    }
    const char* host = std::getenv("CP_TEST_PG_HOST");
    const char* port = std::getenv("CP_TEST_PG_PORT");
    if (!host || !port || !*host || !*port) {
      error_ = "skipped: no PostgreSQL cluster (set CP_TEST_PG_HOST and CP_TEST_PG_PORT)";
      return;
    }
    base_ = std::string("postgresql://postgres@/%s?host=") + host + "&port=" + port;
    std::random_device rd;
    dropName_ = "cpbench_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 100000);
    // The name is made here of letters, digits and underscores.
    if (!Admin("CREATE DATABASE " + dropName_)) {
      dropName_.clear();
      return;
    }
    target_ = Named(dropName_);
  }
  ~Target() {
    if (!dropName_.empty()) Admin("DROP DATABASE IF EXISTS " + dropName_ + " WITH (FORCE)");
  }
  const std::string& target() const { return target_; }
  const std::string& error() const { return error_; }

 private:
  std::string Named(const std::string& db) const {
    std::string t = base_;
    return t.replace(t.find("%s"), 2, db);
  }
  bool Admin(const std::string& sql) {
    std::string error;
    auto db = Database::Open(Named("postgres"), 1, &error);
    SqlResult r;
    if (db) r = db->With([&](SqlConnection& c) { return c.RunScript(sql); });
    if (!db || !r) error_ = "PostgreSQL: " + (db ? r.error : error);
    return db && r;
  }
  std::string target_, base_, dropName_, error_;
};

// The schema, the application and its content secret.
std::unique_ptr<Database> Seed(const std::string& target, std::string* error) {
  auto db = Database::Open(target, 1, error);
  if (!db || !Migrate(*db, error)) return nullptr;
  db->With([](SqlConnection& c) {
    c.Run("INSERT INTO applications (app_id, name, created_at) VALUES (1, 'bench', 'now')");
    return c.Run("INSERT INTO content_secrets (secret_hash, app_id) VALUES ($1, 1)",
                 {Digest(kSecret)});
  });
  return db;
}

// The same rows the server writes for each post (its request id with its
// reply, and the answer), one transaction each, on one connection.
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

// A port that was free a moment ago, for the server to listen on.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// courseserver with its default settings on the database, in its own process.
class ServerProcess {
 public:
  bool Start(const std::string& database, const Folder& folder, std::string* error) {
    port_ = FreePort();
    const std::vector<std::string> args = {
        CP_COURSESERVER, "--role", "content", "--database", database, "--listen",
        "127.0.0.1:" + std::to_string(port_), "--access-log=",
        // A thousand learners' devices, which on loopback share one address.
        "--max-connections-per-address", std::to_string(kPosts + 64)};
    if (!child_.Start(args, (folder.path / "server.log").string(), *error)) return false;
    // Ready once it answers its health check.
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(1, 0);
    const auto t0 = std::chrono::steady_clock::now();
    while (Seconds(t0) < 20) {
      if (auto res = client.Get("/healthz"); res && res->status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = "courseserver did not start: " + child_.Errors();
    return false;
  }
  // SIGTERM, as an operator stops it; true when it ended by itself.
  bool Stop() {
    child_.Signal(SIGTERM);
    const int status = child_.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  int port() const { return port_; }

 private:
  bench::ChildProcess child_;
  int port_ = -1;
};

// The clients: a connection per post, all opened at once and driven by one
// thread through epoll, so that a thousand devices cost this process little
// next to the server (a thread per post spent most of the machine on the
// threads' own memory faults). A post that fails (the connection refused or
// cut, a reply other than "stored") is sent again on a new connection, as the
// outbox would, up to 20 times. A repeated post goes on the same connection
// after its first reply, unless the server closed it.
class Clients {
 public:
  explicit Clients(int port) : port_(port) {
    for (int i = 0; i < kPosts; ++i) {
      const std::string body = EncodeForm(
          {{"jsonContent", std::string(R"({"secret":")") + kSecret +
                               R"(","questionId":121,"groupName":null,"selectedAnswer":")" +
                               Answer(i) + R"("})"}});
      Post p;
      p.request = "POST /admin/json.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nIdempotency-Key: " + Key(i) +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body;
      p.sendsLeft = i % 10 == 0 ? 2 : 1;
      posts_.push_back(std::move(p));
    }
  }
  ~Clients() {
    for (Post& p : posts_)
      if (p.fd >= 0) ::close(p.fd);
    if (epoll_ >= 0) ::close(epoll_);
  }

  // Sends every post; the seconds from the first connection to the last reply.
  double Run() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < posts_.size(); ++i) Open(i);
    std::vector<epoll_event> events(256);
    while (open_ > 0 && Seconds(t0) < 120) {
      const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 1000);
      for (int e = 0; e < n; ++e) Handle(events[e].data.u32, events[e].events);
    }
    return Seconds(t0);
  }
  int failures() const { return failures_ + open_; }

 private:
  struct Post {
    std::string request, reply;
    size_t sent = 0;
    int fd = -1, sendsLeft = 1, attempts = 0;
  };

  void Open(size_t i) {
    Post& p = posts_[i];
    p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    if (::connect(p.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
        errno != EINPROGRESS) {
      ::close(p.fd);
      p.fd = -1;
      Failed(i);
      return;
    }
    ++open_;
    Send(i, EPOLL_CTL_ADD);
  }
  void Send(size_t i, int op) {
    Post& p = posts_[i];
    p.sent = 0;
    p.reply.clear();
    epoll_event ev{};
    ev.events = EPOLLOUT | EPOLLIN;
    ev.data.u32 = static_cast<uint32_t>(i);
    epoll_ctl(epoll_, op, p.fd, &ev);
  }
  void Close(size_t i) {
    Post& p = posts_[i];
    ::close(p.fd);  // also leaves the epoll set
    p.fd = -1;
    --open_;
  }
  void Failed(size_t i) {
    if (posts_[i].fd >= 0) Close(i);
    if (++posts_[i].attempts > 20) {
      ++failures_;
      return;
    }
    Open(i);
  }

  void Handle(size_t i, uint32_t what) {
    Post& p = posts_[i];
    if (p.fd < 0) return;
    if ((what & EPOLLOUT) && p.sent < p.request.size()) {
      const ssize_t n = ::send(p.fd, p.request.data() + p.sent, p.request.size() - p.sent,
                               MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) return Failed(i);
      if (n > 0) p.sent += static_cast<size_t>(n);
      if (p.sent == p.request.size()) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(epoll_, EPOLL_CTL_MOD, p.fd, &ev);
      }
    }
    if (!(what & (EPOLLIN | EPOLLERR | EPOLLHUP))) return;
    char buffer[4096];
    const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) return Failed(i);  // refused, reset or closed before the whole reply
    p.reply.append(buffer, static_cast<size_t>(n));
    const size_t headEnd = p.reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return;
    std::string head = p.reply.substr(0, headEnd);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t length = head.find("\r\ncontent-length:");
    const size_t bodyLength =
        length == std::string::npos ? 0 : std::strtoul(head.c_str() + length + 17, nullptr, 10);
    if (p.reply.size() < headEnd + 4 + bodyLength) return;
    const bool stored =
        head.starts_with("http/1.1 200 ") && p.reply.substr(headEnd + 4, bodyLength) == "stored";
    if (!stored) return Failed(i);
    if (--p.sendsLeft == 0) return Close(i);
    if (head.find("\r\nconnection: close") != std::string::npos) {
      Close(i);
      Open(i);
    } else {
      Send(i, EPOLL_CTL_MOD);
    }
  }

  int port_;
  int epoll_ = -1;
  int open_ = 0, failures_ = 0;
  std::vector<Post> posts_;
};

// The system's count of connections dropped because a listening queue was full.
int64_t ListenOverflows() {
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (!names.starts_with("TcpExt:")) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "ListenOverflows") return std::stoll(value);
  }
  return 0;
}

void BM_ServerPosts(benchmark::State& state, Backend backend) {
  if (!InitCrypto()) {
    state.SkipWithError("libsodium cannot start");
    return;
  }
  Log::SetStderr(false);
  double raw = 0, served = 0;
  int64_t lost = 0, duplicated = 0, overflows = 0;
  int failures = 0;
  for (auto _ : state) {
    Folder folder;
    Target rawTarget(backend, folder, "raw"), servedTarget(backend, folder, "served");
    for (const Target* t : {&rawTarget, &servedTarget})
      if (!t->error().empty()) {
        state.SkipWithError(t->error().c_str());
        return;
      }
    std::string error;
    auto rawDb = Seed(rawTarget.target(), &error);
    auto db = rawDb ? Seed(servedTarget.target(), &error) : nullptr;
    if (!rawDb || !db) {
      state.SkipWithError(("cannot make the databases: " + error).c_str());
      return;
    }
    raw += RawInserts(*rawDb);
    rawDb.reset();
    ServerProcess server;
    if (!server.Start(servedTarget.target(), folder, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    Clients clients(server.port());
    const int64_t overflowsBefore = ListenOverflows();
    served += clients.Run();
    overflows += ListenOverflows() - overflowsBefore;
    failures += clients.failures();
    if (!server.Stop()) {
      state.SkipWithError("courseserver did not stop cleanly on SIGTERM");
      return;
    }
    // Every answer once: count the distinct ones and the rows.
    auto rows = db->With([](SqlConnection& c) {
      return c.Run("SELECT COUNT(*), COUNT(DISTINCT selected_answer) FROM text_answers");
    });
    const int64_t total = std::stoll(*rows.rows[0][0]), distinct = std::stoll(*rows.rows[0][1]);
    lost += kPosts - distinct;
    duplicated += total - distinct;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["time_ratio_to_raw"] = served / raw;
  state.counters["posts_per_s"] = kPosts * n / served;
  state.counters["raw_per_s"] = kPosts * n / raw;
  state.counters["lost"] = static_cast<double>(lost);
  state.counters["duplicated"] = static_cast<double>(duplicated);
  state.counters["failed_posts"] = failures;
  state.counters["listen_overflows"] = static_cast<double>(overflows);
}
BENCHMARK_CAPTURE(BM_ServerPosts, sqlite, Backend::Sqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ServerPosts, postgres, Backend::Postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
}  // namespace cp::server
