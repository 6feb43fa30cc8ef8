// Several courseservers on one PostgreSQL database behind HAProxy: posts
// spread over them, one instance killed mid-run, are each stored once; a
// results-page login made through one instance holds on the others; the login
// throttle counts over all of them, per learner address behind the balancer.
// Also the client address behind trusted proxies, and the throttle's counting
// under concurrent failures.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <mutex>
#include <thread>

#include "client_address.h"
#include "server_fixture.h"

namespace cp::server::test {
namespace {

// --- the client's address -------------------------------------------------------

TEST(ClientAddressTest, ForwardedForIsBelievedOnlyFromTrustedProxies) {
  TrustedProxies trusted;
  std::string error;
  ASSERT_TRUE(trusted.Parse("127.0.0.1, 10.0.0.0/8 2001:db8::/32", &error)) << error;
  struct Case {
    const char* what;
    std::string peer;
    std::vector<std::string> forwardedFor;
    std::string client;
  } cases[] = {
      {"an untrusted peer's header is ignored", "192.0.2.7", {"198.51.100.1"}, "192.0.2.7"},
      {"a trusted peer without the header", "127.0.0.1", {}, "127.0.0.1"},
      {"the balancer names the client", "127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},
      {"a forged entry left of the real client is ignored", "127.0.0.1",
       {"203.0.113.9, 198.51.100.1"}, "198.51.100.1"},
      {"the client's own header line comes first, the balancer's last", "127.0.0.1",
       {"203.0.113.9", "198.51.100.1"}, "198.51.100.1"},
      {"trusted hops are skipped from the right", "10.1.2.3",
       {"198.51.100.1, 10.9.9.9,127.0.0.1"}, "198.51.100.1"},
      {"only trusted hops: the leftmost", "127.0.0.1", {"10.0.0.5, 10.0.0.6"}, "10.0.0.5"},
      {"garbage stops the reading at the last address believed", "127.0.0.1",
       {"198.51.100.1, unknown"}, "127.0.0.1"},
      {"a port and brackets as some proxies write them", "127.0.0.1", {"[2001:db9::5]:4711"},
       "2001:db9::5"},
      {"IPv4 with a port", "127.0.0.1", {"198.51.100.1:5000"}, "198.51.100.1"},
      {"an IPv4-mapped peer is the IPv4 address", "::ffff:127.0.0.1", {"198.51.100.2"},
       "198.51.100.2"},
      {"IPv6 ranges", "2001:db8:ffff::1", {"2001:db9::1"}, "2001:db9::1"},
      {"just outside an IPv6 range", "2001:db9::1", {"198.51.100.1"}, "2001:db9::1"},
      {"IPv6 in canonical form", "127.0.0.1", {"2001:DB9:0:0::7"}, "2001:db9::7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClientAddress(c.peer, c.forwardedFor, trusted), c.client) << c.what;

  TrustedProxies none;
  EXPECT_EQ(ClientAddress("127.0.0.1", {"198.51.100.1"}, none), "127.0.0.1");
  // Prefix lengths that are not whole bytes.
  TrustedProxies odd;
  ASSERT_TRUE(odd.Parse("192.168.4.0/22", &error)) << error;
  EXPECT_EQ(ClientAddress("192.168.7.255", {"198.51.100.1"}, odd), "198.51.100.1");
  EXPECT_EQ(ClientAddress("192.168.8.0", {"198.51.100.1"}, odd), "192.168.8.0");
  // An IPv4 range in IPv6 notation counts IPv6's bits.
  TrustedProxies mapped;
  ASSERT_TRUE(mapped.Parse("::ffff:10.0.0.0/104", &error)) << error;
  EXPECT_EQ(ClientAddress("10.200.0.1", {"198.51.100.1"}, mapped), "198.51.100.1");
  EXPECT_EQ(ClientAddress("11.0.0.1", {"198.51.100.1"}, mapped), "11.0.0.1");
}

TEST(ClientAddressTest, TheSettingNamesTheEntryItCannotRead) {
  std::string error;
  auto parsed = ParseArgs({"--trusted-proxies", "127.0.0.1,::1, 172.16.0.0/12"}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_FALSE(parsed->config.trustedProxies.empty());
  for (const char* bad : {"127.0.0.1, proxy.example", "10.0.0.0/33", "::1/129", "10.0.0.1:80",
                          "[::1]", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/8x"}) {
    EXPECT_FALSE(ParseArgs({"--trusted-proxies", bad}, &error)) << bad;
    EXPECT_NE(error.find("trusted-proxies: expected addresses or ranges"), std::string::npos)
        << error;
  }
  EXPECT_FALSE(ParseArgs({"--trusted-proxies", "127.0.0.1, proxy.example"}, &error));
  EXPECT_NE(error.find("found 'proxy.example'"), std::string::npos) << error;
  // Empty: no one is trusted.
  parsed = ParseArgs({"--trusted-proxies", ""}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_TRUE(parsed->config.trustedProxies.empty());
}

// --- the throttle under concurrent failures -------------------------------------

class ThrottleCountTest : public ServerTest {};

// Failures counted at the same moment on separate connections (as several
// instances do) all add up.
TEST_P(ThrottleCountTest, ConcurrentFailuresAllCount) {
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        db().With([&](SqlConnection& c) {
          Throttle::Fail(c, "account:x@example.org", clock.ms, 1000);
          return 0;
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(One("SELECT failures FROM login_throttle WHERE scope = 'account:x@example.org'"),
            std::to_string(kThreads * kEach));
  EXPECT_EQ(One("SELECT locked_until FROM login_throttle WHERE scope = 'account:x@example.org'"),
            "0");
  // From the free failures on, each further one locks for longer.
  db().With([&](SqlConnection& c) {
    Throttle::Fail(c, "account:y@example.org", clock.ms, 2);
    EXPECT_EQ(Throttle::WaitSeconds(c, "account:y@example.org", clock.ms), 0);
    Throttle::Fail(c, "account:y@example.org", clock.ms, 2);
    EXPECT_EQ(Throttle::WaitSeconds(c, "account:y@example.org", clock.ms), 1);
    Throttle::Fail(c, "account:y@example.org", clock.ms, 2);
    EXPECT_EQ(Throttle::WaitSeconds(c, "account:y@example.org", clock.ms), 2);
    // Quiet for over an hour after its last delay: it counts afresh.
    const int64_t later = clock.ms + 2 * 3600 * 1000;
    Throttle::Fail(c, "account:y@example.org", later, 2);
    EXPECT_EQ(Throttle::WaitSeconds(c, "account:y@example.org", later), 0);
    Throttle::Fail(c, "account:y@example.org", later, 2);
    EXPECT_EQ(Throttle::WaitSeconds(c, "account:y@example.org", later), 1);
    return 0;
  });
}

INSTANTIATE_TEST_SUITE_P(Db, ThrottleCountTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// --- three instances behind HAProxy ---------------------------------------------

std::string FindHaproxy() {
  for (const char* path : {"/usr/sbin/haproxy", "/usr/local/sbin/haproxy", "/usr/bin/haproxy"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

constexpr const char* kAdmin = "prof";
constexpr const char* kAdminPassword = "mot de passe du prof";

class ScaleOutTest : public ServerTest {
 protected:
  void SetUp() override {
    haproxy_ = FindHaproxy();
    if (haproxy_.empty()) {
      // CI installs it (scripts/setup.sh): there its absence is a fault.
      if (std::getenv("CI")) FAIL() << "haproxy is not installed (scripts/setup.sh installs it)";
      GTEST_SKIP() << "haproxy is not installed (scripts/setup.sh installs it)";
    }
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Admin({"admins", "add"}, {{"name", kAdmin}}, kAdminPassword);
  }

  void TearDown() override {
    for (Child& c : children_) {
      if (c.pid <= 0) continue;
      kill(c.pid, SIGKILL);
      WaitExit(c.pid);
    }
    children_.clear();
    ServerTest::TearDown();
  }

  // Three courseservers on the test database, each trusting the balancer on
  // 127.0.0.1, and HAProxy in front of them; waits until all answer.
  void StartCluster(const std::vector<std::string>& extra = {}) {
    for (int i = 0; i < 3; ++i) {
      ports_[i] = FreePort();
      std::vector<std::string> args = {
          "--database", testDb_->target(), "--listen", "127.0.0.1:" + std::to_string(ports_[i]),
          "--access-log", "", "--threads", "4", "--db-connections", "4",
          "--trusted-proxies", "127.0.0.1", "--max-connections-per-address", "4096"};
      args.insert(args.end(), extra.begin(), extra.end());
      instances_[i] = children_.size();
      children_.push_back(SpawnProgram(COURSESERVER_PATH, args,
                                       dir.str() + "/instance" + std::to_string(i) + ".log"));
    }
    balancerPort_ = FreePort();
    statsPort_ = FreePort();
    std::ofstream cfg(dir.str() + "/haproxy.cfg");
    cfg << "global\n  maxconn 2000\n"
           "defaults\n  mode http\n  timeout connect 2s\n  timeout client 30s\n"
           "  timeout server 30s\n  timeout http-request 10s\n  option forwardfor\n"
           "  retries 3\n  option redispatch 1\n"
           "frontend learners\n  bind 127.0.0.1:"
        << balancerPort_
        << "\n  default_backend courseservers\n"
           "frontend stats\n  bind 127.0.0.1:"
        << statsPort_
        << "\n  stats enable\n  stats uri /stats\n"
           "backend courseservers\n  balance roundrobin\n  option httpchk GET /healthz\n"
           "  http-check expect status 200\n  default-server check inter 200ms fall 2 rise 1\n";
    for (int i = 0; i < 3; ++i)
      cfg << "  server s" << i << " 127.0.0.1:" << ports_[i] << "\n";
    cfg.close();
    children_.push_back(SpawnProgram(haproxy_, {"-f", dir.str() + "/haproxy.cfg", "-db"},
                                     dir.str() + "/haproxy.log"));
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(WaitHealthy(ports_[i])) << "instance " << i << ": " << Log(i);
    ASSERT_TRUE(WaitHealthy(balancerPort_)) << "haproxy: " << ReadFile(dir.str() + "/haproxy.log");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(WaitServerState(i, "UP")) << Stats();
  }

  static bool WaitHealthy(int port) {
    httplib::Client probe("127.0.0.1", port);
    probe.set_connection_timeout(1, 0);
    for (int i = 0; i < 300; ++i) {
      auto r = probe.Get("/healthz");
      if (r && r->status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // HAProxy's statistics as CSV: one line per frontend, backend and server.
  std::string Stats() const {
    httplib::Client stats("127.0.0.1", statsPort_);
    stats.set_url_encode(false);  // the ';' of ";csv" as written
    auto r = stats.Get("/stats;csv");
    return r ? r->body : std::string("(no statistics)");
  }

  // A column of instance `i`'s line in the balancer's statistics ("status":
  // "UP", "DOWN", "UP 1/2" ...; "lbtot": how many times the balancer chose it).
  std::string ServerStat(int i, const std::string& column) const {
    std::istringstream csv(Stats());
    std::vector<std::string> names;
    for (std::string line; std::getline(csv, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line.starts_with("# ") ? line.substr(2) : line);
      for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
      if (line.starts_with("# ")) {
        names = fields;
        continue;
      }
      if (fields.size() < 2 || fields[0] != "courseservers" || fields[1] != "s" + std::to_string(i))
        continue;
      for (size_t k = 0; k < names.size() && k < fields.size(); ++k)
        if (names[k] == column) return fields[k];
    }
    return "";
  }

  // Waits until the balancer's health checks put instance `i` in `state`.
  bool WaitServerState(int i, const std::string& state) const {
    for (int tries = 0; tries < 200; ++tries) {
      if (ServerStat(i, "status") == state) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Log(int i) const { return ReadFile(dir.str() + "/instance" + std::to_string(i) + ".log"); }

  void KillInstance(int i) {
    Child& c = children_[instances_[i]];
    kill(c.pid, SIGKILL);
    EXPECT_EQ(WaitExit(c.pid), 128 + SIGKILL);
    c.pid = -1;
  }

  std::string haproxy_;
  std::vector<Child> children_;
  size_t instances_[3] = {};
  int ports_[3] = {};
  int balancerPort_ = 0, statsPort_ = 0;
};

std::string AnswerPost(const std::string& answer) {
  return EncodeForm({{"jsonContent", std::string(R"({"secret":")") + kSecret +
                                         R"(","questionId":231,"groupName":"g1","selectedAnswer":")" +
                                         answer + R"("})"}});
}

// 10,000 posts through the balancer by 8 clients; one in seven is sent again
// with its key once answered (a reply the client lost); instance 1 is killed
// with SIGKILL midway. A post that fails is sent again with its key until it
// is answered, as the player's outbox does. At the end each is stored once.
TEST_P(ScaleOutTest, PostsSpreadOverInstancesAreStoredOnceThoughOneIsKilled) {
  StartCluster();
  constexpr int kPosts = 10000, kClients = 8;
  std::atomic<int> next = 0, answered = 0, retries = 0, replayed = 0, repeats = 0;
  // Posts whose first reply was lost, then answered from the first one stored:
  // taken by the killed instance, which committed them and died before answering.
  std::atomic<int> lost = 0, storedBeforeTheKill = 0;
  std::mutex failMutex;
  std::string firstFailure;
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t)
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", balancerPort_);
      client.set_keep_alive(true);
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(20, 0);
      // Sent until answered 200; the reply's body and whether it was replayed.
      const auto deliver = [&](const std::string& body, const std::string& key,
                               bool* wasReplayed) {
        for (int attempt = 0; attempt < 300; ++attempt) {
          auto r = client.Post("/admin/json.php", {{"Idempotency-Key", key}}, body,
                               "application/x-www-form-urlencoded");
          if (r && r->status == 200) {
            *wasReplayed = r->get_header_value("Idempotent-Replayed") == "true";
            if (attempt > 0 && *wasReplayed) ++storedBeforeTheKill;
            return r->body;
          }
          if (r && r->status != 502 && r->status != 503 && r->status != 409) {
            std::lock_guard lock(failMutex);
            if (firstFailure.empty())
              firstFailure = key + ": " + std::to_string(r->status) + " " + r->body;
          }
          ++retries;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ++lost;
        return std::string();
      };
      // A post that cannot be delivered at all ends the run (the cluster is broken).
      for (int i; lost == 0 && (i = next++) < kPosts;) {
        char answer[16], key[24];
        std::snprintf(answer, sizeof answer, "p%05d", i);
        std::snprintf(key, sizeof key, "k-%05d", i);
        const std::string body = AnswerPost(answer);
        bool wasReplayed = false;
        if (deliver(body, key, &wasReplayed) != "stored") continue;
        ++answered;
        if (i % 7 == 3) {
          ++repeats;
          if (deliver(body, key, &wasReplayed) == "stored" && wasReplayed) ++replayed;
        }
      }
    });
  // Midway, one instance dies without a word.
  while (answered < kPosts * 3 / 10 && next < kPosts && lost == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int atKill = answered;
  KillInstance(1);
  // The balancer's health checks take it out: from then on no post goes to it.
  EXPECT_TRUE(WaitServerState(1, "DOWN")) << Stats();
  const std::string chosenWhenDown = ServerStat(1, "lbtot");
  for (auto& c : clients) c.join();
  EXPECT_EQ(ServerStat(1, "lbtot"), chosenWhenDown);

  EXPECT_LT(atKill, kPosts - 1000) << "the kill came too late to matter";
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(firstFailure, "");
  EXPECT_EQ(answered.load(), kPosts);
  EXPECT_EQ(replayed.load(), repeats.load()) << "a repeated post was not answered from the first";
  // Every post once: one row per key, and each row is its own post.
  EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers"), std::to_string(kPosts));
  EXPECT_EQ(One("SELECT COUNT(DISTINCT idem_key) FROM text_answers"), std::to_string(kPosts));
  EXPECT_EQ(One("SELECT COUNT(*) FROM (SELECT idem_key FROM text_answers GROUP BY idem_key "
                "HAVING COUNT(*) > 1) AS twice"),
            "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM text_answers WHERE idem_key <> 'k-' || "
                "substr(selected_answer, 2)"),
            "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM idempotency WHERE status = 200"), std::to_string(kPosts));
  for (int i : {0, 2}) EXPECT_EQ(ServerStat(i, "status"), "UP") << Log(i);
  std::cout << "[ scale-out ] " << kPosts << " posts, " << repeats << " repeated, " << retries
            << " retries (" << storedBeforeTheKill << " of them stored before their reply was lost), "
            << "instance killed after " << atKill << "\n";
}

// A request with the session's cookie, straight to a port.
httplib::Result GetWithCookie(int port, const std::string& path, const std::string& cookie) {
  httplib::Client c("127.0.0.1", port);
  return c.Get(path.c_str(), {{"Cookie", cookie}});
}

// The value of the first `name="csrf" value="..."` of a page.
std::string CsrfOf(const std::string& page) {
  const std::string mark = "name=\"csrf\" value=\"";
  const size_t at = page.find(mark);
  if (at == std::string::npos) return "";
  const size_t from = at + mark.size();
  return page.substr(from, page.find('"', from) - from);
}

// The value a Set-Cookie header of the reply gives to `name`.
std::string CookieSet(const httplib::Response& r, const std::string& name) {
  for (size_t i = 0, n = r.get_header_value_count("Set-Cookie"); i < n; ++i) {
    const std::string v = r.get_header_value("Set-Cookie", i);
    if (v.starts_with(name + "=")) return v.substr(name.size() + 1, v.find(';') - name.size() - 1);
  }
  return "";
}

TEST_P(ScaleOutTest, ATeacherLoggedInThroughOneInstanceStaysLoggedInThroughTheOthers) {
  StartCluster();
  // The login form from instance 0, sent to instance 1.
  auto form = httplib::Client("127.0.0.1", ports_[0]).Get("/results/login");
  ASSERT_TRUE(form);
  const std::string loginToken = CookieSet(*form, "cs_login");
  ASSERT_FALSE(loginToken.empty());
  EXPECT_EQ(CsrfOf(form->body), loginToken);
  auto login = httplib::Client("127.0.0.1", ports_[1])
                   .Post("/results/login", {{"Cookie", "cs_login=" + loginToken}},
                         EncodeForm({{"csrf", loginToken}, {"name", kAdmin},
                                     {"password", kAdminPassword}}),
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  ASSERT_EQ(login->status, 303) << login->body;
  const std::string session = CookieSet(*login, "cs_session");
  ASSERT_FALSE(session.empty());
  const std::string cookie = "cs_session=" + session;
  // Every instance, and the balancer, knows the session.
  std::string csrf;
  for (int port : {ports_[0], ports_[1], ports_[2], balancerPort_}) {
    SCOPED_TRACE(port);
    auto page = GetWithCookie(port, "/results", cookie);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << page->body;
    EXPECT_NE(page->body.find(std::string(">") + kAdmin + "<"), std::string::npos);
    if (csrf.empty()) csrf = CsrfOf(page->body);
    EXPECT_EQ(CsrfOf(page->body), csrf) << "the form token is the session's, on every instance";
  }
  ASSERT_FALSE(csrf.empty());
  // A form posted to another instance is taken with the session's token, and
  // refused without it.
  auto forged = httplib::Client("127.0.0.1", ports_[2])
                    .Post("/results/logout", {{"Cookie", cookie}}, EncodeForm({{"csrf", "x"}}),
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 403);
  auto logout = httplib::Client("127.0.0.1", ports_[2])
                    .Post("/results/logout", {{"Cookie", cookie}}, EncodeForm({{"csrf", csrf}}),
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->status, 303);
  // Logged out everywhere.
  for (int port : {ports_[0], ports_[1], balancerPort_}) {
    auto page = GetWithCookie(port, "/results", cookie);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 303);
    EXPECT_EQ(page->get_header_value("Location"), "/results/login");
  }
}

// One login post through the balancer from `sourceIp` (a loopback address of
// its own), with a header line the client made up: the reply's status and body.
std::string LoginFrom(const char* sourceIp, int port, const std::string& email,
                      const std::string& password, const std::string& extraHeader = "") {
  RawSocket s(port, sourceIp);
  if (!s.connected()) return "not connected";
  const std::string body = EncodeForm(
      {{"login", email}, {"password", password}, {"appName", kApp}, {"totalNoChapters", "3"}});
  s.Send("POST /api/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extraHeader +
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body);
  const std::string reply = s.ReadUntilClosed(30).value_or("");
  const size_t end = reply.find("\r\n");
  const size_t bodyAt = reply.find("\r\n\r\n");
  if (end == std::string::npos || bodyAt == std::string::npos) return "no reply";
  return reply.substr(9, 3) + " " + reply.substr(bodyAt + 4);
}

TEST_P(ScaleOutTest, TheLoginThrottleCountsOverAllInstancesAndPerLearnerAddress) {
  StartCluster({"--account-free-failures", "3", "--address-free-failures", "4"});
  httplib::Headers none;
  const auto login = [&](int port, const std::string& email, const std::string& password) {
    httplib::Client c("127.0.0.1", port);
    auto r = c.Post("/api/login", none,
                    EncodeForm({{"login", email}, {"password", password}, {"appName", kApp},
                                {"totalNoChapters", "3"}}),
                    "application/x-www-form-urlencoded");
    return r ? std::to_string(r->status) + " " + r->body : std::string("no reply");
  };
  // One account's wrong passwords, one on each instance, add up: the third
  // locks it, and the next try on any instance must wait.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(login(ports_[i], kEmail, "faux"), "200 password_incorrect");
  EXPECT_EQ(One("SELECT failures FROM login_throttle WHERE scope = $1",
                {std::string("account:") + kEmail}),
            "3");
  EXPECT_EQ(login(ports_[0], kEmail, kPassword), "429 too_many_attempts");

  // Behind the balancer each learner's address counts for itself, and an
  // X-Forwarded-For the client wrote does not change whom it counts against.
  for (int i = 0; i < 5; ++i)
    Admin({"users", "add"}, {{"email", "l" + std::to_string(i) + "@example.org"}, {"app", kApp}},
          "pw-" + std::to_string(i));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(LoginFrom("127.0.0.2", balancerPort_, "l" + std::to_string(i) + "@example.org",
                        "faux", "X-Forwarded-For: 203.0.113." + std::to_string(i) + "\r\n"),
              "200 password_incorrect");
  EXPECT_EQ(One("SELECT failures FROM login_throttle WHERE scope = 'address:127.0.0.2'"), "4");
  EXPECT_EQ(One("SELECT COUNT(*) FROM login_throttle WHERE scope LIKE 'address:203.%'"), "0");
  EXPECT_EQ(LoginFrom("127.0.0.2", balancerPort_, "l4@example.org", "pw-4",
                      "X-Forwarded-For: 198.51.100.1\r\n")
                .substr(0, 3),
            "429");
  // Another learner behind the same balancer is not held back.
  EXPECT_EQ(LoginFrom("127.0.0.3", balancerPort_, "l4@example.org", "pw-4"), "200 ok");
  // Straight to an instance, from an address it does not trust, the header is
  // not believed: the failure counts against the socket's address.
  EXPECT_EQ(LoginFrom("127.0.0.4", ports_[1], "l4@example.org", "faux",
                      "X-Forwarded-For: 127.0.0.3\r\n"),
            "200 password_incorrect");
  EXPECT_EQ(One("SELECT failures FROM login_throttle WHERE scope = 'address:127.0.0.4'"), "1");
  EXPECT_EQ(One("SELECT COUNT(*) FROM login_throttle WHERE scope = 'address:127.0.0.3'"), "0");
}

INSTANTIATE_TEST_SUITE_P(Db, ScaleOutTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace
}  // namespace cp::server::test
