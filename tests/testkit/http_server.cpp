/*
 * Answers HTTP requests on a background thread while the test drives the engine on its own. Each
 * request is recorded and then answered by the handler registered for its exact path, or with 404.
 * The handler table and the request list are shared by both threads and guarded by one mutex. The
 * two waiting helpers advance engine frames and the HTTP client in turn, against a real-time
 * deadline, so that replies reach the code under test.
 */
#include "testkit/http_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace cp::test {

struct TestHttpServer::Impl {
  httplib::Server server;
  mutable std::mutex mutex;
  std::map<std::string, Handler> handlers;
  std::vector<ReceivedRequest> requests;

  void Serve(const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest received;
    received.method = req.method;
    received.path = req.path;
    received.contentType = req.get_header_value("Content-Type");
    received.body = req.body;
    received.idempotencyKey = req.get_header_value("Idempotency-Key");
    for (const auto& [name, value] : req.headers) received.headers.emplace_back(name, value);
    if (received.contentType.starts_with("application/x-www-form-urlencoded"))
      received.form = DecodeForm(req.body);
    Handler handler;
    {
      // The lock covers only the record and the lookup. The handler is copied out and runs
      // unlocked, so it may itself call Requests() or Handle(), and a replacement made meanwhile
      // does not destroy it in mid-call. A request is listed before its reply is made, even when
      // it ends in a 404.
      std::lock_guard lock(mutex);
      requests.push_back(received);
      auto it = handlers.find(req.path);
      if (it != handlers.end()) handler = it->second;
    }
    ServerReply reply = handler ? handler(received) : ServerReply{404, "not found"};
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, reply.contentType.c_str());
  }
};

TestHttpServer::TestHttpServer() : impl_(std::make_unique<Impl>()) {
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Serve(req, res);
  };
  impl_->server.Get(".*", serve);
  impl_->server.Post(".*", serve);
  impl_->server.Put(".*", serve);
  impl_->server.Delete(".*", serve);
  // One request per connection: the server then stops at once, without
  // waiting for idle keep-alive connections of the client to time out.
  impl_->server.set_keep_alive_max_count(1);
  // Bound and listening from here on; the accept loop starts in the thread.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  // A constructor cannot use the ASSERT macros, so the failure is recorded and the thread is never
  // started; the destructor's joinable() check covers that case.
  if (port_ <= 0) {
    ADD_FAILURE() << "test HTTP server: cannot bind a port on 127.0.0.1";
    return;
  }
  thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only reaches a server whose loop runs; wait for it (bounded).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!impl_->server.is_running() && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  if (!impl_->server.is_running()) ADD_FAILURE() << "test HTTP server: did not start";
}

TestHttpServer::~TestHttpServer() {
  impl_->server.stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Reply(const std::string& path, int status, std::string body) {
  Handle(path, [status, body = std::move(body)](const ReceivedRequest&) {
    return ServerReply{status, body};
  });
}

void TestHttpServer::Handle(const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  // A later call for the same path replaces the earlier handler, so a test can turn a 503 into a
  // 200 midway.
  impl_->handlers[path] = std::move(handler);
}

std::vector<ReceivedRequest> TestHttpServer::Requests() const {
  // Returns a copy, which stays valid while the server thread goes on adding requests.
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding: "a+b%2Fc" becomes "a b/c", where %2F is 2 * 16 + 15 = 47, the slash. A
// percent sign without two hex digits after it is kept as it stands.
std::string DecodeComponent(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}
}  // namespace

// Splits before decoding, so an encoded & or = stays inside its value. "a=1&&b=x%3Dy&c" gives (a,
// 1), (b, x=y) and (c, empty): the empty pair is skipped, and a name without = gets an empty
// value.
FormFields DecodeForm(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    fields.emplace_back(DecodeComponent(name), DecodeComponent(value));
  }
  return fields;
}

int ClosedPort() {
  static std::vector<int> reserved;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then tells which one.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ::close(fd);
    return -1;
  }
  // Kept open and never listening, so that no other socket takes the port.
  reserved.push_back(fd);
  return ntohs(addr.sin_port);
}

bool WaitForRequest(std::shared_ptr<HttpRequest> request, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (!request->IsDone() && Clock::now() < end) {
    Engine::Get().Tick(Engine::kFixedStep);
    // The drain is skipped when the tick has finished the request, so no time is spent waiting for
    // nothing.
    if (!request->IsDone()) Http().Drain(0.02);
  }
  return request->IsDone();
}

bool RunUntil(const std::function<bool()>& done, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  // The condition is tested first, so one that already holds advances no frame. Draining before
  // the tick lets the next frame work on a reply that has just come in.
  while (!done() && Clock::now() < end) {
    Http().Drain(0.01);
    Engine::Get().Tick(Engine::kFixedStep);
  }
  return done();
}

}  // namespace cp::test
