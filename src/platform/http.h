// HTTP client on libcurl's multi interface. Requests run in the background;
// their completion is observed on the main thread, once per frame, by the
// frame loop (a timed sequence waits with co_await WaitUntilDone(request)).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/task.h"

namespace cp {

using FormFields = std::vector<std::pair<std::string, std::string>>;
// Extra request headers, name and value, in order.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A reply body is kept up to this many bytes; the rest is counted, not held.
inline constexpr size_t kMaxReplyBody = 256 * 1024;

class HttpRequest : public Completion {
 public:
  std::string url;
  bool IsDone() const override { return done; }
  // No error: the server answered with a 2xx status.
  bool Succeeded() const { return done && error.empty(); }
  // The body for a log line: as received, or cut at kMaxReplyBody with a
  // note of the full size.
  std::string LoggableBody() const;
  bool BodyCut() const { return bodySize > body.size(); }

  bool done = false;
  long status = 0;      // HTTP status, 0 when no reply arrived
  std::string body;     // reply body (possibly empty), at most kMaxReplyBody bytes
  size_t bodySize = 0;  // bytes the server sent, kept or not
  std::string error;    // empty on success; the transport error or "HTTP/1.1 <status>"
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // POST of a URL-encoded UTF-8 form, fields in the given order. A post
  // follows no redirect: a 3xx reply is the post's outcome (a failure).
  virtual std::shared_ptr<HttpRequest> PostForm(const std::string& url, const FormFields& fields,
                                                const HttpHeaders& headers = {}) = 0;
  // POST of a body of its own type (JSON, say), with the same rules.
  virtual std::shared_ptr<HttpRequest> PostBody(const std::string& url,
                                                const std::string& contentType, std::string body,
                                                const HttpHeaders& headers = {}) = 0;
  virtual std::shared_ptr<HttpRequest> Get(const std::string& url) = 0;
  // Moves finished transfers to their requests; called by the frame loop.
  virtual void Poll() = 0;
  // Blocks until every outstanding request has finished or `seconds` passed
  // (for shutdown and tools; the game never waits this way).
  virtual void Drain(double seconds) = 0;
};

// The process's client (libcurl), created on first use; it polls itself once
// per frame through the engine's frame hooks.
HttpClient& Http();

// Opens libcurl now rather than at the first request (it is not loaded at
// program start). Safe to call from any thread, any number of times; the
// player calls it on a thread of its own once its first frame is shown.
void LoadHttpLibrary();

// application/x-www-form-urlencoded encoding of the fields, in order.
std::string EncodeForm(const FormFields& fields);

}  // namespace cp
