// Routes, limits and the access log.
//
// The routes are cpp-httplib's, fed by the connection stage: each request
// that has arrived whole is read from memory and its reply written to memory
// (BufferStream), so that the library never waits on a socket.
//
// Form posts are read through a content reader: the library's own form
// parsing caps URL-encoded bodies at a small fixed size, and a user-data
// record can be larger; our limit is the configured --max-body, beyond which
// the reply is 413.
#include "course_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "crypto.h"
#include "lrs.h"
#include "metrics.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/reflection.h"
#include "results.h"

namespace cp::server {

// The library's request reading, routing and reply writing, on any stream.
class Dispatcher : public httplib::Server {
 public:
  using httplib::Server::process_request;
};

namespace {

// One request in memory as the library's stream; the reply collects in `out`.
class BufferStream final : public httplib::Stream {
 public:
  BufferStream(std::string_view in, const std::string& ip, int port)
      : in_(in), ip_(ip), port_(port) {}
  bool is_readable() const override { return at_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = ip_;
    port = port_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip.clear();
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

  std::string out;

 private:
  std::string_view in_;
  size_t at_ = 0;
  std::string ip_;
  int port_;
};

// Whether the reply's head says "Connection: close".
bool ClosesConnection(const std::string& reply) {
  std::string head = reply.substr(0, reply.find("\r\n\r\n"));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.find("\r\nconnection: close") != std::string::npos;
}

struct AccessLine {
  std::string time;
  std::string remote;
  std::string method;
  std::string path;
  int status = 0;
  int bytesIn = 0;
  int bytesOut = 0;
  int ms = 0;
  std::optional<std::string> requestId;
  static void Describe(TypeBuilder& t) {
    t.Field("time", &AccessLine::time);
    t.Field("remote", &AccessLine::remote);
    t.Field("method", &AccessLine::method);
    t.Field("path", &AccessLine::path);
    t.Field("status", &AccessLine::status);
    t.Field("bytesIn", &AccessLine::bytesIn);
    t.Field("bytesOut", &AccessLine::bytesOut);
    t.Field("ms", &AccessLine::ms);
    t.Field("requestId", &AccessLine::requestId);
  }
};

// When the request on this worker thread started.
thread_local std::chrono::steady_clock::time_point requestStart;

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
  res.set_content(reply.body, reply.contentType.c_str());
}

// The client: the peer, or whom a trusted proxy's X-Forwarded-For names.
std::string ClientOf(const httplib::Request& req, const TrustedProxies& trusted) {
  std::vector<std::string> forwarded;
  if (!trusted.empty())
    for (size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i)
      forwarded.push_back(req.get_header_value("X-Forwarded-For", i));
  return ClientAddress(req.remote_addr, forwarded, trusted);
}

bool RoleServes(Role configured, Role role) {
  return configured == Role::All || configured == role;
}

}  // namespace

CourseServer::CourseServer(const ServerConfig& config, Database& db, Clock clock)
    : config_(config), db_(db), ctx_{db_, config_, std::move(clock)} {
  http_ = std::make_unique<Dispatcher>();
  Install();
}

CourseServer::~CourseServer() {
  if (ownLog_ && accessLog_) std::fclose(accessLog_);
}

bool CourseServer::Bind(std::string* error) {
  if (config_.accessLog == "-") {
    accessLog_ = stderr;
  } else if (!config_.accessLog.empty()) {
    accessLog_ = std::fopen(config_.accessLog.c_str(), "a");
    if (!accessLog_) {
      *error = config_.accessLog + ": cannot open the access log";
      return false;
    }
    ownLog_ = true;
  }
  StageSettings s;
  s.host = config_.host;
  s.port = config_.port;
  s.tlsCert = config_.tlsCert;
  s.tlsKey = config_.tlsKey;
  s.maxBody = config_.maxBody;
  s.headTimeoutS = config_.headTimeoutS;
  s.bodyTimeoutS = config_.bodyTimeoutS;
  s.readTimeoutS = config_.readTimeoutS;
  s.writeTimeoutS = config_.writeTimeoutS;
  s.keepAliveS = config_.keepAliveS;
  s.maxConnections = config_.maxConnections;
  s.maxPerAddress = config_.maxConnectionsPerAddress;
  s.drainSeconds = config_.drainSeconds;
  s.threads = config_.threads;
  stage_ = std::make_unique<ConnectionStage>(s, [this](const StageRequest& r, bool* close) {
    *close = r.close;
    return Answer(r.bytes, r.remoteIp, r.remotePort, close);
  });
  if (!stage_->Bind(error)) {
    stage_.reset();
    return false;
  }
  port_ = stage_->port();
  return true;
}

void CourseServer::Run() {
  if (stage_) stage_->Run();
}

void CourseServer::Stop() {
  if (stage_) stage_->Stop();
}

bool CourseServer::running() const {
  return stage_ && stage_->running();
}

std::string CourseServer::Answer(std::string_view request, const std::string& remoteIp,
                                 int remotePort, bool* close) {
  BufferStream stream(request, remoteIp, remotePort);
  bool closed = false;
  http_->process_request(stream, *close, closed, nullptr);
  if (stream.out.empty()) {
    stream.out = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    closed = true;
  }
  *close = *close || closed || ClosesConnection(stream.out);
  return std::move(stream.out);
}

void CourseServer::WriteAccessLog(const std::string& line) {
  if (!accessLog_) return;
  {
    std::lock_guard lock(logMutex_);
    std::fputs(line.c_str(), accessLog_);
    std::fputc('\n', accessLog_);
    std::fflush(accessLog_);
    ++linesLogged_;
  }
  logged_.notify_all();
}

bool CourseServer::WaitForAccessLines(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(logMutex_);
  return logged_.wait_for(lock, timeout, [&] { return linesLogged_ >= count; });
}

void CourseServer::Install() {
  httplib::Server& s = *http_;
  // One byte more than ours, so that our own check (and its reply) comes first.
  s.set_payload_max_length(config_.maxBody + 1);
  // What the replies' Keep-Alive header says; the connection stage keeps to it.
  s.set_keep_alive_timeout(config_.keepAliveS);
  s.set_keep_alive_max_count(100);

  s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    AccessLine line;
    line.time = TimeText(SystemClockMs());
    line.remote = ClientOf(req, config_.trustedProxies);
    line.method = req.method;
    line.path = req.path;  // never the query: it may carry a token
    line.status = res.status;
    line.bytesIn = static_cast<int>(req.get_header_value<uint64_t>("Content-Length"));
    line.bytesOut = static_cast<int>(res.body.size());
    line.ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - requestStart)
                                   .count());
    if (req.has_header("Idempotency-Key")) line.requestId = req.get_header_value("Idempotency-Key");
    const bool delivers = (req.method == "POST" || req.method == "PUT") &&
                          (req.path == "/admin/json.php" ||
                           req.path == "/app_dev.php/api/training_quiz_response" ||
                           req.path == "/xapi/statements");
    metrics_->Count(req.path, res.status,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - requestStart)
                        .count(),
                    delivers, res.has_header("Idempotent-Replayed"));
    // A balancer asks /healthz twice a second: its answered checks would bury
    // the learners' requests, so only a failed one is written (all are counted).
    if (req.path == "/healthz" && res.status == 200) return;
    WriteAccessLog(ToJson(line));
  });
  s.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        Log::Error("internal error on " + req.path);
        res.status = 500;
        res.set_content("internal error", "text/plain; charset=utf-8");
      });

  // Ready when the database answers; says how many posts are being handled.
  s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    const bool ok = db_.With([](SqlConnection& c) { return c.Run("SELECT 1").ok; });
    Reply reply = ok ? Reply{200, "ok"} : Reply{503, "database unavailable"};
    reply.headers.emplace_back("X-Posts-In-Flight",
                               std::to_string(stage_ ? stage_->postsInFlight() : 0));
    Send(res, reply);
  });

  // The operator's counters, behind a bearer token of the settings (compared
  // in constant time); without a token they are not served at all.
  metrics_ = std::make_unique<Metrics>(std::vector<std::string>{
      "/healthz", "/metrics", "/results", "/admin/json.php", "/api/login", "/api/get_user_id",
      "/app_dev.php/api/training_quiz_response", "/xapi/statements", "/xapi/about"});
  if (!config_.metricsToken.empty()) {
    s.Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string given = req.get_header_value("Authorization");
      if (!given.starts_with("Bearer ") ||
          !SameText(std::string_view(given).substr(7), config_.metricsToken)) {
        Reply refusal{401, "the operator's token is required"};
        refusal.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"metrics\"");
        Send(res, refusal);
        return;
      }
      const Database::PoolUse pool = db_.Use();
      Reply reply{200, metrics_->Exposition(pool.size, pool.inUse)};
      reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
      Send(res, reply);
    });
  }

  using Endpoint = Reply (*)(Context&, const FormRequest&);
  const bool secure = !config_.tlsCert.empty();
  // The request as the roles see it; for a POST the URL-encoded body, read
  // within the size limit. Returns false with the refusal already sent.
  const auto decode = [this, secure](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader* reader, FormRequest& form) {
    form.method = req.method;
    form.path = req.path;
    form.remoteAddr = ClientOf(req, config_.trustedProxies);
    form.cookieHeader = req.get_header_value("Cookie");
    form.authorization = req.get_header_value("Authorization");
    form.xapiVersion = req.get_header_value("X-Experience-API-Version");
    form.host = req.get_header_value("Host");
    form.secure = secure;
    // The query as a form encodes it ('+' a space, as browsers send GET forms).
    const size_t mark = req.target.find('?');
    if (mark == std::string::npos ||
        !DecodeFormBody(std::string_view(req.target).substr(mark + 1), &form.query)) {
      form.query.clear();
      for (const auto& [k, v] : req.params) form.query.emplace_back(k, v);
    }
    if (req.has_header("Idempotency-Key")) {
      std::string key = req.get_header_value("Idempotency-Key");
      if (key.empty() || key.size() > 200) {
        Send(res, Reply{400, "refused: the Idempotency-Key must be 1 to 200 characters"});
        return false;
      }
      form.idempotencyKey = std::move(key);
    }
    if (!reader) return true;
    if (req.is_multipart_form_data()) {
      Send(res, Reply{415, "refused: expected a URL-encoded form"});
      return false;
    }
    // A declared length over the limit is refused before reading; the
    // connection is then closed, as the body is left unread.
    bool tooLarge = req.get_header_value<uint64_t>("Content-Length") > config_.maxBody;
    const bool complete = tooLarge || (*reader)([&](const char* data, size_t n) {
                            if (form.body.size() + n > config_.maxBody) {
                              tooLarge = true;
                              return false;
                            }
                            form.body.append(data, n);
                            return true;
                          });
    if (tooLarge) {
      res.set_header("Connection", "close");
      Send(res, Reply{413, "refused: the body is larger than " + std::to_string(config_.maxBody) +
                               " bytes"});
      return false;
    }
    if (!complete) {
      // The client went away or stopped sending: nothing of a partial body is kept.
      Send(res, Reply{408, "refused: the body did not arrive whole"});
      return false;
    }
    // A body that does not decode is still handled (and kept) without fields.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) == 0 ||
        !DecodeFormBody(form.body, &form.fields))
      form.fields.clear();
    return true;
  };
  const auto post = [this, &s, decode](const char* path, Endpoint endpoint) {
    s.Post(path, [this, endpoint, decode](const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
      FormRequest form;
      if (decode(req, res, &reader, form)) Send(res, endpoint(ctx_, form));
    });
  };
  if (RoleServes(config_.role, Role::Results)) {
    post("/results(/.*)?", &ServeResults);
    s.Get("/results(/.*)?", [this, decode](const httplib::Request& req, httplib::Response& res) {
      FormRequest form;
      if (decode(req, res, nullptr, form)) Send(res, ServeResults(ctx_, form));
    });
  }
  if (RoleServes(config_.role, Role::Content)) post("/admin/json.php", &PostContent);
  if (RoleServes(config_.role, Role::Account)) {
    post("/api/login", &PostLogin);
    post("/api/get_user_id", &PostGetUserId);
  }
  if (RoleServes(config_.role, Role::Training))
    post("/app_dev.php/api/training_quiz_response", &PostTraining);
  if (RoleServes(config_.role, Role::Lrs)) {
    post("/xapi/statements", &ServeStatements);
    s.Put("/xapi/statements", [this, decode](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
      FormRequest form;
      if (decode(req, res, &reader, form)) Send(res, ServeStatements(ctx_, form));
    });
    for (const char* path : {"/xapi/statements", "/xapi/about"})
      s.Get(path, [this, decode](const httplib::Request& req, httplib::Response& res) {
        FormRequest form;
        if (decode(req, res, nullptr, form)) Send(res, ServeStatements(ctx_, form));
      });
  }
}

}  // namespace cp::server
