// courseserver: serves the content, account and training roles and the
// results page, or runs an administration command.
//
// SIGTERM and SIGINT stop accepting connections; the requests already
// received are answered for up to --drain-seconds, then the program exits 0.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

#include "admin.h"
#include "config.h"
#include "course_server.h"
#include "crypto.h"
#include "db.h"
#include "platform/log.h"
#include "schema.h"

using namespace cp::server;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto parsed = ParseArgs(args, &error);
  if (!parsed) {
    std::fprintf(stderr, "courseserver: %s\n", error.c_str());
    return 2;
  }
  if (parsed->help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (!InitCrypto()) {
    std::fprintf(stderr, "courseserver: libsodium cannot start\n");
    return 1;
  }
  const ServerConfig& config = parsed->config;
  auto db = Database::Open(config.database, config.dbConnections, &error);
  if (!db || !Migrate(*db, &error)) {
    std::fprintf(stderr, "courseserver: %s\n", error.c_str());
    return 1;
  }
  if (!parsed->command.empty()) {
    std::string message;
    const int status = RunAdminCommand(*db, parsed->command, parsed->options, std::cin, &message);
    std::fprintf(status == 0 ? stdout : stderr, "%s\n", message.c_str());
    return status;
  }

  // Signals are taken by one thread; every other thread has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Each connection is a descriptor: allow as many as the system lets us.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  CourseServer server(config, *db);
  if (!server.Bind(&error)) {
    std::fprintf(stderr, "courseserver: %s\n", error.c_str());
    return 1;
  }
  std::atomic<bool> stopping = false;
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    if (!stopping.exchange(true)) cp::Log::Info("stopping: requests in flight finish first");
    server.Stop();
  });
  const bool postgres = IsPostgresTarget(config.database);
  cp::Log::Info(std::string("courseserver listening on ") +
                (config.tlsCert.empty() ? "http://" : "https://") + config.host + ":" +
                std::to_string(server.port()) + " (role " + RoleName(config.role) + ", database " +
                (postgres ? std::string("PostgreSQL") : config.database) + ")");
  server.Run();
  if (!stopping.exchange(true)) kill(getpid(), SIGTERM);  // wakes the waiter
  waiter.join();
  cp::Log::Info("courseserver stopped");
  return 0;
}
