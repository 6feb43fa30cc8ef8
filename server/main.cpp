// courseserver: serves the content, account and training roles and the
// results page, or runs an administration command.
//
// SIGTERM and SIGINT stop accepting connections; the requests already
// received are answered for up to --drain-seconds, then the program exits 0.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

#include "admin.h"
#include "backup.h"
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
  // Copies work on the file as it is: no migration, no pool.
  if (!parsed->command.empty() &&
      (parsed->command[0] == "backup" || parsed->command[0] == "restore")) {
    if (parsed->command.size() != 2) {
      std::fprintf(stderr, "courseserver: %s takes one FILE\n", parsed->command[0].c_str());
      return 2;
    }
    std::string message;
    const int status =
        RunCopyCommand(config.database, parsed->command[0], parsed->command[1], &message);
    std::fprintf(status == 0 ? stdout : stderr, "courseserver: %s\n", message.c_str());
    return status;
  }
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
  // Serving with --course FILE [--app APP_NAME] [--scene SCENE]: the course's
  // questions are read first, as `courses add` does; any other command
  // option given without its command is refused rather than ignored.
  if (!parsed->options.empty()) {
    bool course = false;
    for (const auto& [name, value] : parsed->options) course = course || name == "course";
    for (const auto& [name, value] : parsed->options)
      if (!course || (name != "course" && name != "app" && name != "scene")) {
        std::fprintf(stderr, "courseserver: --%s goes with a command (see --help)\n",
                     name.c_str());
        return 2;
      }
    std::string message;
    if (RunAdminCommand(*db, {"courses", "add"}, parsed->options, std::cin, &message) != 0) {
      std::fprintf(stderr, "courseserver: %s\n", message.c_str());
      return 1;
    }
    cp::Log::Info(message);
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

  // Held until exit: a restore refuses while it is.
  const int databaseHold = HoldDatabase(config.database);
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
  if (databaseHold >= 0) close(databaseHold);
  cp::Log::Info("courseserver stopped");
  return 0;
}
