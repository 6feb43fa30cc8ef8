// A real HTTP server on 127.0.0.1 for tests, and helpers around the client.
//
// Index:
//   ReceivedRequest   what the server saw of one request
//   ServerReply       what a handler answers
//   TestHttpServer    starts on a free port in a background thread, stops when destroyed
//   DecodeForm        URL-encoded form body -> fields in order
//   ClosedPort        a port on 127.0.0.1 where nothing accepts connections
//   WaitForRequest    ticks frames and drains the client until a request is done
//   RunUntil          the same until a condition holds (a sequence's reply handled)
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/http.h"

namespace cp::test {

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string contentType;
  std::string body;            // raw body as received
  FormFields form;             // decoded fields of a URL-encoded body, in order
  std::string idempotencyKey;  // the "Idempotency-Key" header, empty when absent
  HttpHeaders headers;         // every header, as received
  // The value of a header (names compared without case), empty when absent.
  std::string Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
      if (n.size() == name.size() &&
          std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          }))
        return v;
    return {};
  }
};

struct ServerReply {
  ServerReply(int status = 200, std::string body = {},
              std::string contentType = "text/plain; charset=utf-8")
      : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
  int status;
  std::string body;
  std::string contentType;
  HttpHeaders headers;  // extra reply headers ("Location", ...)
};

class TestHttpServer {
 public:
  // A handler runs on the server's thread.
  using Handler = std::function<ServerReply(const ReceivedRequest&)>;

  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by the path.
  std::string Url(const std::string& path) const;

  // Every request on `path` (any method) gets this reply; other paths get 404.
  void Reply(const std::string& path, int status, std::string body);
  void Handle(const std::string& path, Handler handler);

  // The requests received so far, in arrival order.
  std::vector<ReceivedRequest> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = -1;
  std::thread thread_;
};

FormFields DecodeForm(std::string_view body);

// A port bound on 127.0.0.1 but never listening: connections are refused.
// The port stays reserved for the rest of the process.
int ClosedPort();

// Ticks engine frames and drains the HTTP client in small slices until the
// request is done or `seconds` of real time have passed. Returns IsDone().
bool WaitForRequest(std::shared_ptr<HttpRequest> request, double seconds);

// Ticks engine frames and drains the HTTP client in small slices until `done`
// holds or `seconds` of real time have passed. Returns done().
bool RunUntil(const std::function<bool()>& done, double seconds = 10);

}  // namespace cp::test
