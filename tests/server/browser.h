// Headless Chromium driven over its DevTools pipe, for tests of the results
// page in a real browser: navigate, run a line of script, set or clear
// cookies, save a screenshot.
//
//   Browser b;
//   if (!b.Start(&why)) GTEST_SKIP() << why;
//   b.Navigate("http://127.0.0.1:1234/results");
//   std::string title = b.Eval("document.title");
//   b.Screenshot("out.png");
//
// Every wait is bounded; a call that times out or fails returns false / empty
// and `error()` says why.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace cp::server::test {

class Browser {
 public:
  Browser() = default;
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Starts Chromium with a fresh profile in `profileDir`. False with the
  // reason when no Chromium is installed or it does not answer.
  [[nodiscard]] bool Start(const std::string& profileDir, std::string* why);
  // Loads the URL and waits for the page's load event.
  bool Navigate(const std::string& url);
  // Evaluates a script expression; its value as text (a string as is, others as JSON).
  std::optional<std::string> Eval(const std::string& expression);
  // Runs a script that leaves the page (a form submit) and waits for the next page.
  bool EvalAndWaitForLoad(const std::string& expression);
  bool SetCookie(const std::string& name, const std::string& value, const std::string& url);
  bool ClearCookies();
  // The value of a cookie of the page's site (HttpOnly ones included), if set.
  std::optional<std::string> CookieValue(const std::string& name);
  bool Screenshot(const std::string& pngPath);
  const std::string& error() const { return error_; }

 private:
  // Sends a command (to the page's session unless `browserLevel`) and returns
  // the "result" member of its answer as JSON text.
  std::optional<std::string> Call(const std::string& method, const std::string& paramsJson,
                                  bool browserLevel = false);
  bool WaitForEvent(const std::string& method, int timeoutMs);
  std::optional<std::string> ReadMessage(int timeoutMs);

  pid_t pid_ = -1;
  int toBrowser_ = -1, fromBrowser_ = -1;
  int nextId_ = 1;
  bool broken_ = false;
  std::string session_, buffer_, error_;
  std::vector<std::string> events_;  // events read while waiting for an answer
};

// Opens the results page's login form at `loginUrl`, types the teacher's
// name and password as a teacher would and sends it, waiting for the next
// page. `before` is a script run on the form first (a test that spoils it).
bool LogInToResults(Browser& browser, const std::string& loginUrl, const std::string& name,
                    const std::string& password, const std::string& before = "");

}  // namespace cp::server::test
