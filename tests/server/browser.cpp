/*
 * Drives a headless Chromium child process over two pipes that carry JSON messages, each ended by
 * a NUL byte. Start forks and execs the browser, opens a page of its own and keeps the session id
 * that later page commands carry, so it must succeed before the rest is used. Call writes one
 * command and reads until the answer with its id arrives, queueing the events met on the way;
 * WaitForEvent searches that queue before it reads on. Navigation, scripts, cookies and
 * screenshots all go through Call. The read buffer, event queue and last error are shared without
 * a lock, so use one thread.
 */
#include "browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "crypto.h"

namespace cp::server::test {
namespace {

std::string Quote(const std::string& text) {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return buf.GetString();
}

std::string ToText(const rapidjson::Value& v) {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  v.Accept(w);
  return buf.GetString();
}

const char* FindChromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (access(p, X_OK) == 0) return p;
  return nullptr;
}

// Counts for one message, not one command: each ReadMessage made by Call starts these 45 seconds
// anew.
constexpr int kTimeoutMs = 45000;

}  // namespace

Browser::~Browser() {
  if (pid_ > 0) {
    if (toBrowser_ >= 0) {
      // The write sends size() + 1 bytes so that the string's own NUL ends the message. Nobody
      // reads the answer, and the id is far above those counted up from 1.
      const std::string close = R"({"id":999999,"method":"Browser.close"})";
      (void)!write(toBrowser_, close.c_str(), close.size() + 1);
    }
    // Bounded wait for a clean exit, then the hard way.
    for (int i = 0; i < 100; ++i) {
      // With WNOHANG, waitpid returns 0 while the child still runs. Setting pid_ to -1 once it is
      // reaped keeps the kill below from hitting a process id that is no longer ours.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      // A negative descriptor is ignored by poll, so this is a plain 50 ms sleep; 100 rounds give
      // the browser about 5 seconds.
      pollfd none{-1, 0, 0};
      poll(&none, 0, 50);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
}

bool Browser::Start(const std::string& profileDir, std::string* why) {
  const char* exe = FindChromium();
  if (!exe) {
    *why = "Chromium is not installed (apt-get install chromium)";
    return false;
  }
  int in[2], out[2];
  // `in` carries commands to the browser and `out` its answers. Close-on-exec keeps the test's own
  // ends from being inherited by the browser.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    *why = "no pipes";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The DevTools pipe: the browser reads fd 3 and writes fd 4.
    dup2(in[0], 3);
    dup2(out[1], 4);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const std::string profile = "--user-data-dir=" + profileDir;
    // Kept away from the session bus and its keyring, which the tests may
    // run with: cookies are stored plainly in the throwaway profile.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    execl(exe, exe, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
          "--disable-extensions", "--disable-background-networking", "--disable-sync",
          "--remote-debugging-pipe", "--window-size=1280,1000", "--hide-scrollbars",
          "--password-store=basic", "--use-mock-keychain", "--disable-component-update",
          "--lang=fr", profile.c_str(), "about:blank", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and the stdio buffers copied
    // from the test process, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent must drop the child's ends: while it still held out[1], a dead browser would not
  // show as end of file in ReadMessage.
  close(in[0]);
  close(out[1]);
  toBrowser_ = in[1];
  fromBrowser_ = out[0];
  // A page of our own: the browser may hold other pages of its own at start.
  auto created = Call("Target.createTarget", R"({"url":"about:blank"})", true);
  if (!created) {
    *why = "Chromium did not answer on its DevTools pipe: " + error_;
    return false;
  }
  rapidjson::Document doc;
  doc.Parse(created->c_str());
  std::string targetId;
  if (doc.IsObject() && doc.HasMember("targetId")) targetId = doc["targetId"].GetString();
  // With "flatten" the page's messages travel over this same pipe, marked with a sessionId member,
  // instead of being wrapped in messages of the target.
  auto attached = Call("Target.attachToTarget",
                       R"({"targetId":)" + Quote(targetId) + R"(,"flatten":true})", true);
  if (!attached) {
    *why = "cannot attach to Chromium's page: " + error_;
    return false;
  }
  doc.Parse(attached->c_str());
  session_ = doc["sessionId"].GetString();
  // Without Page.enable the browser sends no Page.loadEventFired, and Navigate would wait until
  // its timeout.
  if (!Call("Page.enable", "{}") || !Call("Network.enable", "{}")) {
    *why = "Chromium's page does not answer: " + error_;
    return false;
  }
  return true;
}

std::optional<std::string> Browser::ReadMessage(int timeoutMs) {
  // After one wait ran out, the browser is not waited for again: the test
  // fails fast instead of running into every later wait.
  if (broken_) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // One read may bring several messages or a piece of one. Complete messages already buffered
    // are handed out before the clock is looked at, and the bytes after the NUL stay for the next
    // call.
    const size_t zero = buffer_.find('\0');
    if (zero != std::string::npos) {
      std::string message = buffer_.substr(0, zero);
      buffer_.erase(0, zero + 1);
      return message;
    }
    // Worked out again in every round, so a message that arrives in pieces does not stretch the
    // wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fromBrowser_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      error_ = "timed out waiting for Chromium";
      broken_ = true;
      return std::nullopt;
    }
    char buf[65536];
    const ssize_t n = read(fromBrowser_, buf, sizeof buf);
    if (n <= 0) {
      error_ = "Chromium closed its pipe";
      return std::nullopt;
    }
    buffer_.append(buf, n);
  }
}

// `params` is pasted in as it stands and must already be valid JSON. An answer without a "result"
// comes back as "{}", so nullopt is left to mean failure, with the reason in error_.
std::optional<std::string> Browser::Call(const std::string& method, const std::string& params,
                                         bool browserLevel) {
  const int id = nextId_++;
  std::string message =
      R"({"id":)" + std::to_string(id) + R"(,"method":)" + Quote(method) + R"(,"params":)" + params;
  if (!browserLevel) message += R"(,"sessionId":)" + Quote(session_);
  message += "}";
  message.push_back('\0');
  // A pipe may take only part of a long message, so writing resumes after the bytes already sent.
  for (size_t sent = 0; sent < message.size();) {
    const ssize_t n = write(toBrowser_, message.data() + sent, message.size() - sent);
    if (n <= 0) {
      error_ = "cannot write to Chromium";
      return std::nullopt;
    }
    sent += n;
  }
  for (;;) {
    auto text = ReadMessage(kTimeoutMs);
    if (!text) return std::nullopt;
    rapidjson::Document doc;
    doc.Parse(text->c_str());
    if (!doc.IsObject()) continue;
    // No id means an event. It is queued because it can overtake the answer, as a page's load
    // event may do while Eval still waits for its value.
    if (!doc.HasMember("id")) {
      events_.push_back(*text);
      continue;
    }
    if (doc["id"].GetInt() != id) continue;
    if (doc.HasMember("error")) {
      error_ = method + ": " + ToText(doc["error"]);
      return std::nullopt;
    }
    return doc.HasMember("result") ? ToText(doc["result"]) : "{}";
  }
}

// Drops everything up to and including the match: with A, load, B queued, waiting for load leaves
// B. If nothing queued matches, the queue is emptied, and events read from then on are discarded
// until one does.
bool Browser::WaitForEvent(const std::string& method, int timeoutMs) {
  const auto matches = [&](const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc.IsObject() && doc.HasMember("method") && method == doc["method"].GetString();
  };
  for (size_t i = 0; i < events_.size(); ++i) {
    if (matches(events_[i])) {
      events_.erase(events_.begin(), events_.begin() + static_cast<long>(i) + 1);
      return true;
    }
  }
  events_.clear();
  for (;;) {
    auto text = ReadMessage(timeoutMs);
    if (!text) return false;
    if (matches(*text)) return true;
  }
}

bool Browser::Navigate(const std::string& url) {
  // A load event left over from an earlier page would otherwise end the wait before the new page
  // is there.
  events_.clear();
  if (!Call("Page.navigate", R"({"url":)" + Quote(url) + "}")) return false;
  return WaitForEvent("Page.loadEventFired", kTimeoutMs);
}

std::optional<std::string> Browser::Eval(const std::string& expression) {
  auto result = Call("Runtime.evaluate",
                     R"({"expression":)" + Quote(expression) + R"(,"returnByValue":true})");
  if (!result) return std::nullopt;
  rapidjson::Document doc;
  doc.Parse(result->c_str());
  if (!doc.IsObject() || !doc.HasMember("result")) return std::nullopt;
  // A script that throws is still a successful command to Chromium, so Call does not report it and
  // the exception has to be looked for here.
  if (doc.HasMember("exceptionDetails")) {
    error_ = "script error: " + ToText(doc["exceptionDetails"]);
    return std::nullopt;
  }
  const auto& r = doc["result"];
  // A script that yields undefined has no "value" member; it gives an empty string, which keeps
  // nullopt for failures.
  if (!r.HasMember("value")) return std::string();
  return r["value"].IsString() ? std::string(r["value"].GetString()) : ToText(r["value"]);
}

bool Browser::EvalAndWaitForLoad(const std::string& expression) {
  events_.clear();
  if (!Eval(expression)) return false;
  return WaitForEvent("Page.loadEventFired", kTimeoutMs);
}

bool Browser::SetCookie(const std::string& name, const std::string& value, const std::string& url) {
  auto r = Call("Network.setCookie", R"({"name":)" + Quote(name) + R"(,"value":)" + Quote(value) +
                                         R"(,"url":)" + Quote(url) + R"(,"httpOnly":true})");
  return r.has_value();
}

bool Browser::ClearCookies() {
  return Call("Network.clearBrowserCookies", "{}").has_value();
}

std::optional<std::string> Browser::CookieValue(const std::string& name) {
  auto r = Call("Network.getCookies", "{}");
  if (!r) return std::nullopt;
  rapidjson::Document doc;
  doc.Parse(r->c_str());
  if (!doc.IsObject() || !doc.HasMember("cookies")) return std::nullopt;
  for (const auto& c : doc["cookies"].GetArray())
    if (name == c["name"].GetString()) return std::string(c["value"].GetString());
  return std::nullopt;
}

bool Browser::Screenshot(const std::string& pngPath) {
  auto r = Call("Page.captureScreenshot", R"({"format":"png","captureBeyondViewport":true})");
  if (!r) return false;
  rapidjson::Document doc;
  doc.Parse(r->c_str());
  if (!doc.IsObject() || !doc.HasMember("data")) return false;
  // The picture arrives as base64 text inside the JSON answer.
  auto png = Base64Decode(doc["data"].GetString());
  if (!png) return false;
  std::ofstream(pngPath, std::ios::binary) << *png;
  return true;
}

// Name and password are pasted between single quotes in the script, so they must hold no quote or
// backslash. `before` is put directly in front and has to end its own last statement. The closing
// `true` gives Eval a plain value to return after the click.
bool LogInToResults(Browser& browser, const std::string& loginUrl, const std::string& name,
                    const std::string& password, const std::string& before) {
  return browser.Navigate(loginUrl) &&
         browser.EvalAndWaitForLoad(before + "document.querySelector('input[name=name]').value = '" +
                                    name +
                                    "';"
                                    "document.querySelector('input[name=password]').value = '" +
                                    password +
                                    "';"
                                    "document.querySelector('form.login button').click(); true");
}

}  // namespace cp::server::test
