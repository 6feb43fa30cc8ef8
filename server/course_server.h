// courseserver's HTTP side: the routes of the configured role(s) on one
// listening socket, the access log, size limits, timeouts and draining stop.
// The connections are those of a ConnectionStage; each request that has
// arrived whole goes through the routes here.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "config.h"
#include "connection_stage.h"
#include "db.h"
#include "service.h"

namespace cp::server {

class Dispatcher;
class Metrics;

class CourseServer {
 public:
  CourseServer(const ServerConfig& config, Database& db, Clock clock = SystemClockMs);
  ~CourseServer();
  CourseServer(const CourseServer&) = delete;
  CourseServer& operator=(const CourseServer&) = delete;

  // Binds the listening socket (port 0: any free port). False with `error`.
  [[nodiscard]] bool Bind(std::string* error);
  int port() const { return port_; }
  // Serves until Stop(); the requests already received are answered before
  // it returns (up to the drain deadline).
  void Run();
  // Stops accepting; callable from any thread.
  void Stop();
  bool running() const;
  // Waits up to `timeout` until `count` access-log lines have been written
  // since the start (a line is written once its reply has gone); false when
  // they were not. For tests and tools that read the log back.
  [[nodiscard]] bool WaitForAccessLines(size_t count, std::chrono::milliseconds timeout);

  // Answers one whole request (head and body as received) through the
  // routes: the reply's bytes. `*close` in: the reply must close the
  // connection; out: it does. Needs no Bind().
  std::string Answer(std::string_view request, const std::string& remoteIp, int remotePort,
                     bool* close);

 private:
  void Install();
  void WriteAccessLog(const std::string& line);

  ServerConfig config_;
  Database& db_;
  Context ctx_;
  std::unique_ptr<Dispatcher> http_;
  std::unique_ptr<ConnectionStage> stage_;
  std::unique_ptr<Metrics> metrics_;
  int port_ = -1;
  std::mutex logMutex_;
  std::condition_variable logged_;
  size_t linesLogged_ = 0;
  FILE* accessLog_ = nullptr;
  bool ownLog_ = false;
};

}  // namespace cp::server
