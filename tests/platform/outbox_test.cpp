// The outbox against a real local HTTP server: durable before sending, sent
// again in order, one stored copy at a server that honours the request id,
// snapshots replacing unsent ones, no password in the file, and a player
// killed between the append and the send.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>

#include "platform/credentials.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/outbox.h"
#include "platform/worker.h"
#include "testkit/child_process.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"
#include "testkit/kill_child.h"
#include "testkit/session_bus.h"

namespace cp {
namespace {

namespace fs = std::filesystem;
using test::ReceivedRequest;
using test::ServerReply;

constexpr double kPatience = 20.0;  // seconds of real time the local exchanges may take

// A content server that keeps one copy per request id, and can be "down"
// (503 for everything) or fail a given number of requests after storing them.
class StoringServer {
 public:
  StoringServer() {
    server.Handle("/admin/json.php", [this](const ReceivedRequest& r) {
      std::lock_guard lock(mutex);
      if (down) return ServerReply{503, "down"};
      if (!r.idempotencyKey.empty() && stored.count(r.idempotencyKey) == 0) {
        stored[r.idempotencyKey] = r.form;
        order.push_back(r.idempotencyKey);
      }
      if (failAfterStoring > 0) {
        --failAfterStoring;
        return ServerReply{500, "stored, but the reply fails"};
      }
      return ServerReply{200, "stored"};
    });
  }
  std::string Url() const { return server.Url("/admin/json.php"); }
  void SetDown(bool value) {
    std::lock_guard lock(mutex);
    down = value;
  }
  // The jsonContent values stored, in the order first stored.
  std::vector<std::string> StoredContents() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const std::string& key : order) out.push_back(stored[key].at(0).second);
    return out;
  }

  test::TestHttpServer server;
  std::mutex mutex;
  bool down = false;
  int failAfterStoring = 0;
  std::map<std::string, FormFields> stored;
  std::vector<std::string> order;
};

class OutboxTest : public test::EngineTest {
 protected:
  // Runs engine frames of `step` seconds, draining the client between them,
  // until `done` holds or the real-time patience runs out.
  bool RunUntil(const std::function<bool()>& done, float step = 0.25f) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(int(kPatience));
    while (!done() && std::chrono::steady_clock::now() < end) {
      Engine::Get().Tick(step);
      Http().Drain(0.01);
    }
    return done();
  }
  std::string OutboxText() const {
    std::ifstream in(dataDir.path() / "Outbox.json", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // What a new start of the player sees: the outbox read again from its file.
  void Restart() {
    test::TempDir elsewhere;
    DataFolder::SetPath(elsewhere.str());
    (void)Outbox::Get();
    DataFolder::SetPath(dataDir.str());
  }
};

TEST_F(OutboxTest, TenPostsWhileTheServerIsDownArriveOnceEachInOrderWithTheirIds) {
  StoringServer content;
  content.SetDown(true);
  std::vector<std::shared_ptr<HttpRequest>> firsts;
  for (int i = 0; i < 10; ++i)
    firsts.push_back(
        Outbox::Get().Post(content.Url(), {{"jsonContent", "answer " + std::to_string(i)}}));
  // Every post is in the file before anything is sent.
  for (int i = 0; i < 10; ++i)
    EXPECT_NE(OutboxText().find("answer " + std::to_string(i)), std::string::npos) << i;

  // The first attempts all complete as failures; nothing is reported as done.
  ASSERT_TRUE(RunUntil([&] {
    return std::all_of(firsts.begin(), firsts.end(), [](auto& r) { return r->IsDone(); });
  }));
  for (auto& first : firsts) EXPECT_FALSE(first->Succeeded());
  EXPECT_EQ(firsts[0]->status, 503);
  EXPECT_EQ(firsts[0]->error, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(Outbox::Get().Pending(), 10u);
  EXPECT_TRUE(log.ContainsPrefix("outbox: a post to " + content.Url() + " failed"));

  content.SetDown(false);
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("answer " + std::to_string(i));
  EXPECT_EQ(content.StoredContents(), expected);

  // Each request carried its entry's id; a resent entry kept its id.
  std::set<std::string> ids;
  for (const ReceivedRequest& r : content.server.Requests()) {
    EXPECT_EQ(r.idempotencyKey.size(), 32u);
    ids.insert(r.idempotencyKey);
  }
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(OutboxText(), "[]");
}

TEST_F(OutboxTest, RetriesWaitLongerAndLongerAndTheFormItselfIsUnchanged) {
  StoringServer content;
  content.SetDown(true);
  const FormFields fields = {{"jsonContent", R"({"q":"Où ? مرحبا"})"}};
  auto first = Outbox::Get().Post(content.Url(), fields);
  ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }, 0.01f));
  // Attempts at growing intervals of engine time: 2 s, then 4 s, then 8 s.
  std::vector<double> times;
  double lastCount = 1;
  ASSERT_TRUE(RunUntil(
      [&] {
        size_t n = content.server.Requests().size();
        if (n > lastCount) times.push_back(Engine::Get().clock().Time()), lastCount = double(n);
        return times.size() == 3;
      },
      0.05f));
  ASSERT_EQ(times.size(), 3u);
  EXPECT_GT(times[1] - times[0], 3.5);
  EXPECT_LT(times[1] - times[0], 4.5);
  EXPECT_GT(times[2] - times[1], 7.5);
  EXPECT_LT(times[2] - times[1], 8.5);
  for (const ReceivedRequest& r : content.server.Requests()) EXPECT_EQ(r.form, fields);
}

TEST_F(OutboxTest, APostRefusedForGoodIsKeptAsideAndHoldsNoLaterPostBack) {
  StoringServer content;
  int refusals = 1;
  content.server.Handle("/admin/json.php", [&](const ReceivedRequest& r) {
    if (refusals-- > 0) return ServerReply{400, "refused: not a known record"};
    return ServerReply{200, "stored " + r.form.at(0).second};
  });
  auto first = Outbox::Get().Post(content.Url(), {{"jsonContent", "bad"}});
  auto second = Outbox::Get().Post(content.Url(), {{"jsonContent", "good"}});
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(first->status, 400);
  ASSERT_EQ(content.server.Requests().size(), 2u);  // no resend of the refused one
  EXPECT_EQ(content.server.Requests()[1].form.at(0).second, "good");
  EXPECT_TRUE(log.ContainsPrefix("outbox: " + content.Url() + " refused a post (status 400)"));
  std::ifstream in(dataDir.path() / "OutboxRefused.json", std::ios::binary);
  std::string refused((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(refused.find("\"bad\""), std::string::npos) << refused;
  EXPECT_EQ(OutboxText().find("bad"), std::string::npos);
}

TEST_F(OutboxTest, AFailedReplyAfterStoringLeavesOneCopyAtAServerThatHonoursTheId) {
  StoringServer content;
  content.failAfterStoring = 1;  // 500, then 200
  auto first = Outbox::Get().Post(content.Url(), {{"jsonContent", "once"}});
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(first->status, 500);
  EXPECT_FALSE(first->Succeeded());
  const auto requests = content.server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].idempotencyKey, requests[1].idempotencyKey);
  EXPECT_EQ(content.StoredContents(), std::vector<std::string>{"once"});
}

TEST_F(OutboxTest, ANewerSnapshotReplacesAnUnsentOneButAnswersAreKept) {
  StoringServer content;
  content.SetDown(true);
  auto post = [&](const std::string& text, const std::string& replaces) {
    OutboxPost p;
    p.url = content.Url();
    p.fields = {{"jsonContent", text}};
    p.replaces = replaces;
    return Outbox::Get().Post(std::move(p));
  };
  auto answer = post("an answer", "");  // goes out at once and fails
  ASSERT_TRUE(RunUntil([&] { return answer->IsDone(); }, 0.01f));
  // The server rests: these wait in line, and their callers hear so at once.
  auto a = post("snapshot 1", "user-data/fr/7");
  auto b = post("snapshot 2", "user-data/fr/7");
  auto other = post("snapshot of another learner", "user-data/fr/8");
  auto c = post("snapshot 3", "user-data/fr/7");
  for (auto& first : {a, b, other, c}) {
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(first->Succeeded());
    EXPECT_TRUE(first->error.starts_with("not sent yet: ")) << first->error;
  }
  EXPECT_EQ(Outbox::Get().Pending(), 3u);
  EXPECT_EQ(OutboxText().find("snapshot 1"), std::string::npos);
  EXPECT_EQ(OutboxText().find("snapshot 2"), std::string::npos);
  EXPECT_EQ(content.server.Requests().size(), 1u);

  content.SetDown(false);
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(content.StoredContents(),
            (std::vector<std::string>{"an answer", "snapshot of another learner", "snapshot 3"}));
}

TEST_F(OutboxTest, ThePasswordNeverReachesTheFileWhichOnlyItsOwnerCanRead) {
  StoringServer content;
  content.SetDown(true);
  OutboxPost p;
  p.url = content.Url();
  p.fields = {{"email", "zoé@exemple.fr"}, {"password", "s3cret-pw"}, {"response", "oui"}};
  p.secretFields = {"password"};
  auto first = Outbox::Get().Post(std::move(p));
  ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }, 0.01f));
  // The attempt of this run carried the password as given.
  ASSERT_EQ(content.server.Requests().size(), 1u);
  EXPECT_EQ(
      content.server.Requests()[0].form,
      (FormFields{{"email", "zoé@exemple.fr"}, {"password", "s3cret-pw"}, {"response", "oui"}}));
  const std::string text = OutboxText();
  EXPECT_EQ(text.find("s3cret-pw"), std::string::npos) << text;
  EXPECT_NE(text.find("zoé@exemple.fr"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat((dataDir.path() / "Outbox.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The file names the credential that holds the password instead.
  std::smatch reference;
  ASSERT_TRUE(std::regex_search(text, reference, std::regex("\"secret\":\"([^\"]+)\"")));
  const std::string key = reference[1];
  const bool kept = LoadSecret(key).has_value();

  Restart();
  content.SetDown(false);
  log.Clear();
  if (kept) {
    // With a keyring the password is filled in again after a restart.
    ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
    EXPECT_EQ(content.server.Requests().back().form.at(1),
              (std::pair<std::string, std::string>{"password", "s3cret-pw"}));
    EXPECT_EQ(LoadSecret(key), std::nullopt) << "dropped with its entry";
  } else {
    // Without one the entry waits (and says so) rather than going out
    // without its password; it stays in the file.
    Run(30);
    Http().Drain(0.2);
    Run(1);
    EXPECT_EQ(content.server.Requests().size(), 1u);
    EXPECT_TRUE(log.ContainsPrefix("outbox: a post to " + content.Url() + " waits for a secret"));
    EXPECT_EQ(Outbox::Get().Pending(), 1u);
  }
}

TEST_F(OutboxTest, ALeftOverPostsSecretIsReadByTheWorkerWhileTheFramesGoOn) {
  StoringServer content;
  content.SetDown(true);
  OutboxPost p;
  p.url = content.Url();
  p.fields = {{"email", "zoé@exemple.fr"}, {"password", "s3cret-pw"}};
  p.secretFields = {"password"};
  {
    // No session at this run: the process holds no connection to a bus yet
    // (GLib keeps its first one for good), and the file names the secret.
    test::BusAddress none(std::nullopt);
    auto first = Outbox::Get().Post(std::move(p));
    ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }, 0.01f));
  }
  ASSERT_NE(OutboxText().find("\"secret\":"), std::string::npos);

  // The next start finds a session bus that never answers: every lookup in
  // the credential store waits out its whole timeout.
  test::SilentBus bus(dataDir.str() + "/hung-bus");
  ASSERT_FALSE(bus.address().empty());
  test::BusAddress scoped(bus.address());
  Restart();
  content.SetDown(false);
  log.Clear();
  Worker::Get().Start();
  Engine::Get().Tick(0.25f);
  // The frame is over while the worker still waits on the bus: nothing was
  // looked up on it, and the post waits for its secret rather than going out.
  EXPECT_FALSE(log.ContainsPrefix("credentials: ")) << "the lookup ran on the frame";
  EXPECT_EQ(content.server.Requests().size(), 1u);
  EXPECT_TRUE(Worker::Get().Wait(30));
  EXPECT_TRUE(Worker::Get().Stop(30));
  EXPECT_TRUE(log.ContainsPrefix("credentials: cannot reach the D-Bus session"));
  EXPECT_TRUE(log.ContainsPrefix("outbox: a post to " + content.Url() + " waits for a secret"));
  Run(30);
  EXPECT_EQ(content.server.Requests().size(), 1u);
  EXPECT_EQ(Outbox::Get().Pending(), 1u);
}

TEST_F(OutboxTest, ADamagedFileIsMovedAsideAndANewOneStarted) {
  for (const std::string& damaged : {std::string("[{\"id\":"), std::string("[]\0garbage", 10),
                                     std::string("{\"not\":\"a list\"}")}) {
    std::ofstream(dataDir.path() / "Outbox.json", std::ios::binary) << damaged;
    log.Clear();
    Restart();
    EXPECT_EQ(Outbox::Get().Pending(), 0u);
    EXPECT_TRUE(
        log.ContainsPrefix("unreadable file " + dataDir.str() + "/Outbox.json moved aside"));
  }
  EXPECT_TRUE(fs::exists(dataDir.path() / "Outbox.json.corrupt"));
  EXPECT_TRUE(fs::exists(dataDir.path() / "Outbox.json.1.corrupt"));
}

TEST_F(OutboxTest, BeyondItsBoundAPostIsSentButNotKeptWithAWarning) {
  StoringServer content;
  content.SetDown(true);
  const std::string big(Outbox::kMaxBytes / 3, 'x');
  for (int i = 0; i < 3; ++i) Outbox::Get().Post(content.Url(), {{"jsonContent", big}});
  EXPECT_TRUE(log.ContainsPrefix("outbox: full (2 posts, "));
  EXPECT_EQ(Outbox::Get().Pending(), 3u);
  EXPECT_LT(fs::file_size(dataDir.path() / "Outbox.json"), Outbox::kMaxBytes);
  Restart();
  EXPECT_EQ(Outbox::Get().Pending(), 2u);
}

// The killed player is this test again in a process of its own, told by its
// environment where the data folder and the server are.
TEST_F(OutboxTest, APostAppendedByAPlayerKilledBeforeSendingArrivesAfterTheNextStart) {
  if (const char* folder = std::getenv("CP_TEST_KILLED_PLAYER_DATA")) {
    Log::SetStderr(false);
    DataFolder::SetPath(folder);
    (void)Outbox::Get().Post(std::getenv("CP_TEST_KILLED_PLAYER_URL"),
                             {{"jsonContent", "from the killed player"}});
    std::error_code ec;
    fs::remove_all(dataDir.path(), ec);  // its own folder, which the kill would leave
    ::raise(SIGKILL);
    ::_exit(1);
  }
  StoringServer content;
  const int status = test::RunThisTestInAChild(
      {"CP_TEST_KILLED_PLAYER_DATA=" + dataDir.str(), "CP_TEST_KILLED_PLAYER_URL=" + content.Url()});
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(content.server.Requests().empty());

  (void)Outbox::Get();  // the next start of the player
  ASSERT_TRUE(RunUntil([&] { return !content.StoredContents().empty(); }));
  EXPECT_EQ(content.StoredContents(), std::vector<std::string>{"from the killed player"});
  EXPECT_TRUE(log.Contains("outbox: 1 posts to send again"));
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(OutboxText(), "[]");
}

TEST_F(OutboxTest, KillingThePlayerAtRandomPointsNeverLosesAHandedOverPost) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/admin/json.php";
  std::mt19937 random(20261224);
  int handedOver = 0;
  for (int round = 0; round < 60; ++round) {
    const int reported = test::KillMidWay(random, 200, 20000, [&](int report) {
      Log::SetStderr(false);
      for (int i = 0;; ++i) {
        (void)Outbox::Get().Post(url, {{"jsonContent", "round " + std::to_string(round) + " post " +
                                                           std::to_string(i)}});
        // One byte per post that returned: it was handed over.
        if (::write(report, "x", 1) != 1) ::_exit(1);
      }
    });
    ASSERT_GE(reported, 0);
    handedOver += reported;

    log.Clear();
    Restart();
    EXPECT_FALSE(log.ContainsPrefix("unreadable file")) << "round " << round;
    ASSERT_GE(Outbox::Get().Pending(), size_t(std::min(handedOver, int(Outbox::kMaxEntries))))
        << "round " << round;
    for (const auto& entry : fs::directory_iterator(dataDir.path()))
      EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos);
    if (Outbox::Get().Pending() > 700) break;  // far enough; the bound is another test's
  }
  EXPECT_GT(handedOver, 0);
}

// Without a credential store (a session bus that is gone), a post keeps its
// non-secret part and whose password it needs. After a restart it waits,
// says so and lets later posts go; the owner's password, handed again, sends it.
TEST_F(OutboxTest, WithoutACredentialStoreAPostWaitsForItsOwnerAndGoesOnceTheSecretIsHandedAgain) {
  test::BusAddress nowhere("unix:path=" + dataDir.str() + "/no-bus-here");
  StoringServer content;
  content.SetDown(true);
  OutboxPost p;
  p.url = content.Url();
  p.fields = {{"login", "YW5uYQ=="}, {"password", "cHc="}, {"response", "b3Vp"}};
  p.secretFields = {"password"};
  p.secretOwner = "YW5uYQ==";
  auto first = Outbox::Get().Post(std::move(p));
  ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }, 0.01f));
  EXPECT_FALSE(CredentialNotice().empty());
  const std::string text = OutboxText();
  EXPECT_EQ(text.find("cHc="), std::string::npos) << text;
  EXPECT_NE(text.find("\"awaits\":\"YW5uYQ==\""), std::string::npos) << text;

  SetCredentialNotice("");
  Restart();
  content.SetDown(false);
  log.Clear();
  Run(30);
  Http().Drain(0.2);
  Run(1);
  EXPECT_EQ(content.server.Requests().size(), 1u) << "sent without its password";
  EXPECT_EQ(Outbox::Get().Pending(), 1u);
  EXPECT_TRUE(log.Contains("outbox: a post to " + content.Url() +
                           " waits for the learner to log in again: the credential store does "
                           "not hold its password"));
  EXPECT_FALSE(CredentialNotice().empty()) << "the learner is told";
  // A later post to the same server is not held back.
  auto later = Outbox::Get().Post(content.Url(), {{"jsonContent", "later"}});
  ASSERT_TRUE(RunUntil([&] { return later->IsDone(); }));
  EXPECT_TRUE(later->Succeeded());

  // Another learner's password is not this post's.
  EXPECT_EQ(Outbox::Get().SupplySecret("Ym9i", "password", "other"), 0u);
  EXPECT_EQ(Outbox::Get().SupplySecret("YW5uYQ==", "password", "cHc="), 1u);
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(content.server.Requests().back().form,
            (FormFields{{"login", "YW5uYQ=="}, {"password", "cHc="}, {"response", "b3Vp"}}));
  EXPECT_EQ(content.StoredContents().size(), 2u);
  EXPECT_TRUE(CredentialNotice().empty());
  for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("cHc="), std::string::npos);
}

// Before any login the password is empty: nothing to keep, and nothing for
// the post to wait for after a restart, with or without a credential store.
TEST_F(OutboxTest, AnEmptyPasswordIsNoSecretToWaitFor) {
  test::BusAddress nowhere("unix:path=" + dataDir.str() + "/no-bus-here");
  StoringServer content;
  content.SetDown(true);
  OutboxPost p;
  p.url = content.Url();
  p.fields = {{"login", ""}, {"password", ""}, {"response", "b3Vp"}};
  p.secretFields = {"password"};
  p.secretOwner = "";
  auto first = Outbox::Get().Post(std::move(p));
  ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }, 0.01f));
  EXPECT_EQ(OutboxText().find("\"secret\":\""), std::string::npos) << OutboxText();
  EXPECT_TRUE(CredentialNotice().empty());
  Restart();
  content.SetDown(false);
  ASSERT_TRUE(RunUntil([&] { return Outbox::Get().Pending() == 0; }));
  EXPECT_EQ(content.server.Requests().back().form,
            (FormFields{{"login", ""}, {"password", ""}, {"response", "b3Vp"}}));
}

// A password goes only to HTTPS, or to plain HTTP on the loopback address:
// a post carrying one elsewhere is never sent and never reaches the
// credential store; the rest of it is kept aside. The same holds for a post
// found in the file.
TEST_F(OutboxTest, APostWithASecretForAPlainHttpServerOffTheLoopbackIsKeptAsideUnsent) {
  const std::string url = "http://training.example.org/app_dev.php/api/training_quiz_response";
  OutboxPost p;
  p.url = url;
  p.fields = {{"login", "YW5uYQ=="}, {"password", "cHc="}, {"response", "b3Vp"}};
  p.secretFields = {"password"};
  p.secretOwner = "YW5uYQ==";
  auto first = Outbox::Get().Post(std::move(p));
  ASSERT_TRUE(first->IsDone());
  EXPECT_EQ(first->status, 0);
  EXPECT_TRUE(
      first->error.starts_with("refused: the server http://training.example.org is not HTTPS"))
      << first->error;
  EXPECT_EQ(Outbox::Get().Pending(), 0u);
  EXPECT_TRUE(log.ContainsPrefix("outbox: a post to " + url + " is refused, never sent: "));
  std::ifstream in(dataDir.path() / "OutboxRefused.json", std::ios::binary);
  const std::string refused((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(refused.find("b3Vp"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("cHc="), std::string::npos) << refused;

  // A left-over post with a secret for such an address goes aside too.
  std::ofstream(dataDir.path() / "Outbox.json", std::ios::binary)
      << R"([{"id":"x1","url":"http://10.0.0.2/api","fields":[{"name":"password","value":null,)"
         R"("secret":"outbox:x1:password","awaits":null}],"replaces":""},)"
         R"({"id":"x2","url":"http://10.0.0.2/admin/json.php","fields":[{"name":"jsonContent",)"
         R"("value":"{}","secret":null,"awaits":null}],"replaces":""}])";
  log.Clear();
  Restart();
  EXPECT_EQ(Outbox::Get().Pending(), 1u) << "a post without a secret stays";
  EXPECT_TRUE(log.ContainsPrefix("outbox: a post to http://10.0.0.2/api is refused, never sent: "));
  EXPECT_EQ(OutboxText().find("x1"), std::string::npos);
}

}  // namespace
}  // namespace cp
