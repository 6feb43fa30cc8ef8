// The HTTP client on libcurl's multi interface, without threads.
//
// Index:
//   EncodeForm          application/x-www-form-urlencoded, as browsers encode forms
//   ReasonPhrase        standard reason phrases for error texts
//   CurlHttpClient      transfers in one multi handle; Poll, Drain
//   Http                the process's client, polled by a frame hook
//
// Transfers advance only inside Poll() and Drain(), both on the main thread;
// a finished transfer moves its result into its HttpRequest in one step, so a
// timed sequence waiting on the request sees it either pending or complete.
//
// libcurl is opened when it is first needed (the first client, or
// LoadHttpLibrary), not linked: the program starts without its many
// libraries (TLS, Kerberos, LDAP, SSH ...), which would slow every start, and
// the opening of the window's graphics driver, before any request is made.
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/runtime_library.h"
#include "platform/settings.h"

namespace cp {

// ---------------------------------------------------------------------------
// EncodeForm

namespace {

// Bytes sent as they are; the rest as %XX (and the space as '+').
constexpr auto kKeep = [] {
  std::array<bool, 256> keep{};
  for (int c = 'a'; c <= 'z'; ++c) keep[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) keep[c] = true;
  for (int c = '0'; c <= '9'; ++c) keep[c] = true;
  for (char c : {'*', '-', '.', '_'}) keep[static_cast<unsigned char>(c)] = true;
  return keep;
}();

// One pass over the text, straight into the form's buffer.
void AppendEncodedText(std::string& out, std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  const size_t start = out.size();
  out.resize(start + 3 * text.size());
  char* to = out.data() + start;
  for (unsigned char c : text) {
    if (kKeep[c]) {
      *to++ = static_cast<char>(c);
    } else if (c == ' ') {
      *to++ = '+';
    } else {
      *to++ = '%';
      *to++ = hex[c >> 4];
      *to++ = hex[c & 0xF];
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

void AppendEncoded(std::string& out, const std::string& raw) {
  // Forms carry UTF-8; a broken sequence is sent as U+FFFD, like a browser
  // would (only then is the text copied first).
  if (FirstInvalidUtf8(raw) == std::string::npos)
    AppendEncodedText(out, raw);
  else
    AppendEncodedText(out, SanitizeUtf8(raw));
}

}  // namespace

std::string EncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    AppendEncoded(out, name);
    out.push_back('=');
    AppendEncoded(out, value);
  }
  return out;
}

std::string HttpRequest::LoggableBody() const {
  if (!BodyCut()) return body;
  return body + " [reply cut at " + std::to_string(body.size()) + " of " +
         std::to_string(bodySize) + " bytes]";
}

// ---------------------------------------------------------------------------
// ReasonPhrase

namespace {

const char* ReasonPhrase(long status) {
  switch (status) {
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 422:
      return "Unprocessable Entity";
    case 426:
      return "Upgrade Required";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return nullptr;
  }
}

std::string StatusError(long status) {
  std::string text = "HTTP/1.1 " + std::to_string(status);
  if (const char* reason = ReasonPhrase(status)) text += std::string(" ") + reason;
  return text;
}

// ---------------------------------------------------------------------------
// CurlHttpClient

struct ReplyBody {
  std::string kept;
  size_t total = 0;
};

// Keeps the first kMaxReplyBody bytes and counts the rest, so that a huge
// reply costs neither memory nor a long copy on the frame.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<ReplyBody*>(user);
  const size_t n = size * count;
  body->total += n;
  if (body->kept.size() < kMaxReplyBody)
    body->kept.append(data, std::min(n, kMaxReplyBody - body->kept.size()));
  return n;
}

// libcurl's functions, from the library opened once per process.
struct CurlLibrary {
  std::string error;  // why it cannot be used; empty when it can
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_poll) multiPoll = nullptr;
  decltype(&curl_multi_strerror) multiStrerror = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The library's run-time name (its ABI version), as the linker would record it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

// Opened and initialized on the first call, from any thread; the process
// keeps it until it ends.
const CurlLibrary& Curl() {
  static const CurlLibrary library = [] {
    CurlLibrary l;
    RuntimeLibrary lib(kCurlLibrary);
    lib.Bind(l.globalInit, "curl_global_init");
    lib.Bind(l.multiInit, "curl_multi_init");
    lib.Bind(l.multiCleanup, "curl_multi_cleanup");
    lib.Bind(l.multiAddHandle, "curl_multi_add_handle");
    lib.Bind(l.multiRemoveHandle, "curl_multi_remove_handle");
    lib.Bind(l.multiPerform, "curl_multi_perform");
    lib.Bind(l.multiInfoRead, "curl_multi_info_read");
    lib.Bind(l.multiPoll, "curl_multi_poll");
    lib.Bind(l.multiStrerror, "curl_multi_strerror");
    lib.Bind(l.easyInit, "curl_easy_init");
    lib.Bind(l.easyCleanup, "curl_easy_cleanup");
    lib.Bind(l.easySetopt, "curl_easy_setopt");
    lib.Bind(l.easyGetinfo, "curl_easy_getinfo");
    lib.Bind(l.easyStrerror, "curl_easy_strerror");
    lib.Bind(l.slistAppend, "curl_slist_append");
    lib.Bind(l.slistFreeAll, "curl_slist_free_all");
    l.error = lib.error();
    if (l.error.empty() && l.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      l.error = "libcurl cannot be initialized";
    return l;
  }();
  return library;
}

class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient() : curl_(Curl()) {
    if (!curl_.error.empty()) {
      Log::Error("http: " + curl_.error + "; no request can be sent");
      return;
    }
    multi_ = curl_.multiInit();
    if (!multi_) Log::Error("http: cannot create the transfer set");
  }

  ~CurlHttpClient() override {
    for (auto& [easy, transfer] : transfers_) {
      if (multi_) curl_.multiRemoveHandle(multi_, easy);
      curl_.easyCleanup(easy);
      transfer->request->error = "request cancelled";
      transfer->request->done = true;
    }
    transfers_.clear();
    if (multi_) curl_.multiCleanup(multi_);
  }

  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::shared_ptr<HttpRequest> PostForm(const std::string& url, const FormFields& fields,
                                        const HttpHeaders& headers) override {
    return Start(url, EncodeForm(fields), /*post=*/true, headers);
  }

  std::shared_ptr<HttpRequest> PostBody(const std::string& url, const std::string& contentType,
                                        std::string body, const HttpHeaders& headers) override {
    HttpHeaders all = headers;
    all.emplace_back("Content-Type", contentType);
    return Start(url, std::move(body), /*post=*/true, all);
  }

  std::shared_ptr<HttpRequest> Get(const std::string& url) override {
    return Start(url, {}, /*post=*/false, {});
  }

  void Poll() override {
    if (!multi_ || transfers_.empty()) return;
    int running = 0;
    curl_.multiPerform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_.multiInfoRead(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
    }
  }

  void Drain(double seconds) override {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    Poll();
    while (multi_ && !transfers_.empty()) {
      auto now = Clock::now();
      if (now >= end) break;
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      // Waits for socket activity or curl's own timers, at most until the end.
      curl_.multiPoll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(wait + 1, 1000)),
                      nullptr);
      Poll();
    }
  }

 private:
  struct Transfer {
    std::shared_ptr<HttpRequest> request;
    ReplyBody body;
    std::string postData;
    curl_slist* headers = nullptr;
    bool post = false;
    char errorText[CURL_ERROR_SIZE] = {};
    ~Transfer() {
      if (headers) Curl().slistFreeAll(headers);
    }
  };

  std::shared_ptr<HttpRequest> Start(const std::string& url, std::string postData, bool post,
                                     const HttpHeaders& headers) {
    auto request = std::make_shared<HttpRequest>();
    request->url = url;
    CURL* easy = multi_ ? curl_.easyInit() : nullptr;
    if (!easy) {
      request->error = "cannot start the request";
      request->done = true;
      return request;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->postData = std::move(postData);
    transfer->post = post;
    curl_.easySetopt(easy, CURLOPT_URL, url.c_str());
    curl_.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_.easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A post never follows a redirect: the learner's record goes to the
    // configured server or nowhere, and https never turns into http.
    curl_.easySetopt(easy, CURLOPT_FOLLOWLOCATION, post ? 0L : 1L);
    curl_.easySetopt(easy, CURLOPT_MAXREDIRS, 10L);
    for (const auto& [name, value] : headers)
      transfer->headers = curl_.slistAppend(transfer->headers, (name + ": " + value).c_str());
    if (transfer->headers) curl_.easySetopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_.easySetopt(easy, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(CP_SETTING_HTTP_CONNECT_TIMEOUT_S));
    curl_.easySetopt(easy, CURLOPT_TIMEOUT, static_cast<long>(CP_SETTING_HTTP_TOTAL_TIMEOUT_S));
    curl_.easySetopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_.easySetopt(easy, CURLOPT_WRITEDATA, &transfer->body);
    curl_.easySetopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_.easySetopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (post) {
      // The body is kept by the transfer for its whole life; curl sends
      // "Content-Type: application/x-www-form-urlencoded" for it unless a
      // header names another type.
      curl_.easySetopt(easy, CURLOPT_POST, 1L);
      curl_.easySetopt(easy, CURLOPT_POSTFIELDS, transfer->postData.c_str());
      curl_.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(transfer->postData.size()));
    } else {
      curl_.easySetopt(easy, CURLOPT_HTTPGET, 1L);
    }
    // Certificate and host checks keep curl's defaults (on).
    if (CURLMcode rc = curl_.multiAddHandle(multi_, easy); rc != CURLM_OK) {
      curl_.easyCleanup(easy);
      request->error = curl_.multiStrerror(rc);
      request->done = true;
      return request;
    }
    transfers_.emplace(easy, std::move(transfer));
    return request;
  }

  void Finish(CURL* easy, CURLcode result) {
    auto it = transfers_.find(easy);
    if (it == transfers_.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    transfers_.erase(it);
    long status = 0;
    curl_.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_.multiRemoveHandle(multi_, easy);
    curl_.easyCleanup(easy);

    HttpRequest& request = *transfer->request;
    request.status = status;
    request.body = std::move(transfer->body.kept);
    request.bodySize = transfer->body.total;
    if (result != CURLE_OK) {
      request.error = transfer->errorText[0] ? transfer->errorText : curl_.easyStrerror(result);
    } else if (status < 200 || status >= 300) {
      // Only a 2xx reply means the server took the request; a redirect the
      // post did not follow is a failure too, and says so in the log.
      request.error = StatusError(status);
      if (transfer->post && status >= 300 && status < 400)
        Log::Warning("http: " + request.url + " answered " + std::to_string(status) +
                     "; the post follows no redirect");
    } else {
      request.error.clear();
    }
    request.done = true;
  }

  const CurlLibrary& curl_;
  CURLM* multi_ = nullptr;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Http

void LoadHttpLibrary() {
  (void)Curl();
}

HttpClient& Http() {
  static std::unique_ptr<CurlHttpClient> client;
  if (!client) {
    client = std::make_unique<CurlHttpClient>();
    Engine::Get().AddFrameHook([] {
      if (client) client->Poll();
    });
  }
  return *client;
}

}  // namespace cp
