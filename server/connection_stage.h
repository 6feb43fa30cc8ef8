// The server's connections: one thread accepts them and reads requests
// (epoll, non-blocking sockets, TLS included), and hands a request to the
// worker threads only once it has arrived whole. A slow or idle client thus
// holds a socket, never a worker.
//
// Limits, each answered rather than left hanging:
//   - the request head must arrive within a deadline (from the connection's
//     start, or from the first byte of a later request on it), the body
//     within another; a client silent for the read timeout is cut off
//     (408 when part of a request had come);
//   - connections per client address and in all (503 with Retry-After);
//   - an idle keep-alive connection is closed after the keep-alive timeout.
//
// Stop() drains: the connections already made by the system (the listening
// queue included) are accepted, the listening socket is closed, idle
// connections are closed, and every request that arrives on the others is
// answered (with "Connection: close") until the drain deadline; then the
// rest are closed and Run() returns once the workers' requests have ended.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace cp::server {

struct StageSettings {
  std::string host = "127.0.0.1";
  int port = 0;                 // 0: any free port
  std::string tlsCert, tlsKey;  // both set: TLS
  size_t maxHead = 16 * 1024;
  size_t maxBody = 1 << 20;
  int headTimeoutS = 5;
  int bodyTimeoutS = 30;
  int readTimeoutS = 10;
  int writeTimeoutS = 10;
  int keepAliveS = 5;
  int keepAliveMax = 100;  // requests on one connection
  int maxConnections = 4096;
  int maxPerAddress = 256;
  int drainSeconds = 10;
  int threads = 8;
  int backlog = 1024;  // the listening socket's queue
};

// One whole request as received, and where it came from.
struct StageRequest {
  std::string bytes;
  std::string remoteIp;
  int remotePort = 0;
  bool close = false;  // the reply must close the connection
};

// Gives the reply's bytes; sets `*close` when the connection must close
// after it. Runs on a worker thread.
using StageAnswerer = std::function<std::string(const StageRequest&, bool* close)>;

class ConnectionStage {
 public:
  ConnectionStage(StageSettings settings, StageAnswerer answer);
  ~ConnectionStage();
  ConnectionStage(const ConnectionStage&) = delete;
  ConnectionStage& operator=(const ConnectionStage&) = delete;

  // Opens the listening socket (and loads the TLS certificate). False with `error`.
  [[nodiscard]] bool Bind(std::string* error);
  int port() const;
  // Serves until Stop() and the drain that follows.
  void Run();
  // Starts the drain; callable from any thread (and before Run()).
  void Stop();
  bool running() const;
  // POST and PUT requests whose head has arrived and whose reply has not yet gone.
  int postsInFlight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cp::server
