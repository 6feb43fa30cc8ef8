// The credential store where no keyring can be reached.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/credentials.h"
#include "testkit/engine_fixture.h"
#include "testkit/session_bus.h"

namespace cp {
namespace {

using test::BusAddress;

// Stores, loads and deletes a secret while the session bus cannot serve the request: no bus, a
// dead socket, a bus without a Secret Service, and one that never replies. Each test puts a
// BusAddress in place first, then expects failure results, warnings in the log and a return within
// a time limit. PrivateBus supplies the real daemons, and its policy text decides how they
// misbehave. Those tests need a non-empty address before they go on, since a daemon that did not
// start leaves it empty.
class CredentialsTest : public test::EngineTest {};

TEST_F(CredentialsTest, WithoutKeyringNothingIsKeptAndAWarningIsLogged) {
  const std::vector<std::optional<std::string>> buses = {
      std::nullopt,                                   // no session at all
      "unix:path=" + dataDir.str() + "/no-bus-here",  // a session that is gone
  };
  for (const auto& bus : buses) {
    BusAddress scoped(bus);
    log.Clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(StoreSecret("PASS", "s3cret-value"));
    EXPECT_EQ(LoadSecret("PASS"), std::nullopt);
    EXPECT_FALSE(DeleteSecret("PASS"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    ASSERT_EQ(log.Lines().size(), 3u);
    for (const LogLine& line : log.Lines()) {
      EXPECT_EQ(line.level, LogLevel::Warning);
      EXPECT_NE(line.text.find("\"PASS\""), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find("s3cret-value"), std::string::npos) << line.text;
    }
    EXPECT_TRUE(log.ContainsPrefix("credentials: "));
  }
  // Never a fallback into plain files.
  EXPECT_TRUE(std::filesystem::is_empty(dataDir.path()));
}

// With the test session's keyring (when there is one): a delete is checked,
// and one of a secret that is not there succeeds.
TEST_F(CredentialsTest, ADeleteLeavesNothingBehindAndSaysSo) {
  if (!StoreSecret("credentials-test", "first")) GTEST_SKIP() << "no keyring in this session";
  ASSERT_TRUE(StoreSecret("credentials-test", "second"));  // replaces, never adds
  EXPECT_EQ(LoadSecret("credentials-test"), "second");
  EXPECT_TRUE(DeleteSecret("credentials-test"));
  EXPECT_EQ(LoadSecret("credentials-test"), std::nullopt);
  EXPECT_TRUE(DeleteSecret("credentials-test"));
  EXPECT_TRUE(log.Lines().empty());
}

// A private session bus (dbus-daemon with its own configuration: no service
// can be started on it), stopped when destroyed.
class PrivateBus {
 public:
  // `policy` is the body of the bus's default policy.
  PrivateBus(const std::filesystem::path& folder, const std::string& policy) {
    const std::filesystem::path config = folder / "bus.conf";
    socket_ = (folder / "bus.socket").string();
    // The temporary stream closes at the end of the statement, so the daemon finds a complete
    // file.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket_ << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                          << policy << "</policy></busconfig>";
    int out[2];
    // Leaves pid_ at -1 and the address empty: the destructor then does nothing and the tests stop
    // at their address check.
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe becomes the daemon's standard output, the descriptor that "--print-address=1"
    // writes to.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // A named string, because argv points into it until the spawn is done.
    const std::string configArg = "--config-file=" + config.string();
    // "--nofork" keeps the daemon in the spawned process, so pid_ is the one to stop later.
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
    if (posix_spawn(&pid_, "/usr/bin/dbus-daemon", &actions, nullptr, argv, environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The daemon prints its address once it listens; wait for it (bounded).
    pollfd p{out[0], POLLIN, 0};
    // Waits at most ten seconds. If the daemon exits early, the read gives 0 bytes and the address
    // stays empty; this needs our copy of the write end closed first.
    if (pid_ > 0 && ::poll(&p, 1, 10000) == 1) {
      char buffer[512];
      ssize_t n = ::read(out[0], buffer, sizeof buffer - 1);
      if (n > 0) address_.assign(buffer, static_cast<size_t>(n));
      while (!address_.empty() && (address_.back() == '\n')) address_.pop_back();
    }
    ::close(out[0]);
  }
  // The check on pid_ matters: kill with -1 would signal every process it may reach. Waiting
  // afterwards leaves no zombie behind.
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string socket_;
  std::string address_;
};

TEST_F(CredentialsTest, SessionWithoutSecretServiceWarnsAtOnce) {
  if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  test::TempDir busDir;
  // Sending and owning names are both allowed, so the failure comes from the absent service and
  // not from the policy.
  PrivateBus bus(busDir.path(),
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                 "<allow own=\"*\"/>");
  ASSERT_FALSE(bus.address().empty());
  BusAddress scoped(bus.address());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(StoreSecret("PASS", "s3cret-value"));
  EXPECT_EQ(LoadSecret("PASS"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(
      log.Contains("credentials: no Secret Service on the D-Bus session; the secret "
                   "\"PASS\" is not kept"));
  // Two calls, two warnings; nothing is deleted here.
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(CredentialsTest, BusThatNeverAnswersDoesNotHoldTheCaller) {
  if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  test::TempDir busDir;
  // Accepts connections but lets no reply through: the greeting never comes.
  PrivateBus bus(busDir.path(), "<deny receive_type=\"method_return\"/>");
  ASSERT_FALSE(bus.address().empty());
  BusAddress scoped(bus.address());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(StoreSecret("PASS", "s3cret-value"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(log.ContainsPrefix("credentials: cannot reach the D-Bus session"));
  // The silent bus is not waited for a second time.
  const auto again = std::chrono::steady_clock::now();
  // Runs with the same address still in force, so an answer within 500 ms means the first failure
  // was remembered.
  EXPECT_EQ(LoadSecret("PASS"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace cp
