/*
 * Gives the rest of the program free functions over one process-wide state object, which is built
 * on first use from the build settings. Most setters and getters just write or read that object,
 * while resolution changes and address opening also go through replaceable handlers. Scene
 * requests pass straight to the engine. The credential check keeps no state: it tests the scheme,
 * cuts out the host and accepts plain HTTP for a loopback host alone.
 */
#include "platform/app.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <random>
#include <vector>

#include "platform/log.h"

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/settings.h"

namespace cp {

namespace {
struct AppState {
  std::string productName = CP_SETTING_PRODUCT_NAME;
  bool quit = false;
  App::Resolution resolution;
  std::function<void(const App::Resolution&)> resolutionHandler;
  std::function<void(const std::string&)> openUrlHandler;
  // Seeded from the system's random source, so runs differ until Random::Seed fixes the sequence.
  std::mt19937_64 random{std::random_device{}()};
  std::string content = CP_SETTING_CONTENT_SERVER;
  std::string account = CP_SETTING_ACCOUNT_SERVER;
  std::string training = CP_SETTING_TRAINING_SERVER;
};
AppState& State() {
  static AppState state;
  return state;
}
}  // namespace

namespace App {
const std::string& ProductName() {
  return State().productName;
}
void SetProductName(std::string name) {
  State().productName = std::move(name);
}
void Quit() {
  State().quit = true;
}
bool QuitRequested() {
  return State().quit;
}
void ClearQuit() {
  State().quit = false;
}
// The engine keeps one pending name: a second request in the same frame replaces the first, and an
// empty name loads nothing.
void LoadScene(const std::string& name) {
  Engine::Get().RequestSceneLoad(name);
}
// Empty when the engine has no scene, as while the next one loads on a thread.
std::string ActiveSceneName() {
  Scene* s = Engine::Get().scene();
  return s ? s->name() : std::string();
}
void SetResolution(int width, int height, bool fullScreen) {
  State().resolution = {width, height, fullScreen};
  // The value is stored first, so a handler that asks for RequestedResolution sees the new one.
  if (State().resolutionHandler) State().resolutionHandler(State().resolution);
}
Resolution RequestedResolution() {
  return State().resolution;
}
// The new handler is not called for a resolution stored earlier; a caller that needs it reads
// RequestedResolution.
void SetResolutionHandler(std::function<void(const Resolution&)> handler) {
  State().resolutionHandler = std::move(handler);
}
void OpenURL(const std::string& url) {
  if (State().openUrlHandler) {
    State().openUrlHandler(url);
    return;
  }
  // Browsers started before that have exited are collected, so none stays a zombie.
  static std::vector<pid_t> started;
  // With WNOHANG, waitpid returns 0 while the child still runs, which keeps it listed; its pid or
  // -1 means there is nothing left to collect.
  std::erase_if(started, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
  std::string program = "xdg-open";
  // argv takes pointers to mutable chars, hence the copies of both strings.
  std::string address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
    Log::Error("OpenURL: cannot start xdg-open for " + url);
  else
    started.push_back(pid);
}
void SetOpenUrlHandler(std::function<void(const std::string&)> handler) {
  State().openUrlHandler = std::move(handler);
}
}  // namespace App

namespace Random {
void Seed(uint64_t seed) {
  State().random.seed(seed);
}
int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the - 1: Range(0, 3) yields 0, 1 or 2. The check
  // above also keeps the subtraction from overflowing.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(State().random);
}
}  // namespace Random

namespace Servers {
const std::string& Content() {
  return State().content;
}
const std::string& Account() {
  return State().account;
}
const std::string& Training() {
  return State().training;
}
void SetContent(std::string url) {
  State().content = std::move(url);
}
void SetAccount(std::string url) {
  State().account = std::move(url);
}
void SetTraining(std::string url) {
  State().training = std::move(url);
}

namespace {
// The host of an "http://host[:port]/..." or "https://..." address, lower case.
std::string HostOf(const std::string& address, size_t schemeEnd) {
  std::string rest = address.substr(schemeEnd);
  // The path goes before the '@' search, so that an '@' in a path is not taken for the end of user
  // information.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  std::string host;
  if (!rest.empty() && rest[0] == '[') {
    // Keeps the brackets: "[::1]:8080" gives "[::1]". Without a closing bracket, npos + 1 wraps to
    // 0 and the host is empty, which is not loopback.
    host = rest.substr(0, rest.find(']') + 1);
  } else {
    host = rest.substr(0, rest.find(':'));
  }
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal numbers.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t i = 0;
  while (i <= host.size()) {
    size_t j = host.find('.', i);
    if (j == std::string::npos) j = host.size();
    const std::string part = host.substr(i, j - i);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
      return false;
    ++parts;
    i = j + 1;
  }
  return parts == 4;
}

// The prefix must be lower case, since only the text is lowered.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
      return false;
  return true;
}
}  // namespace

bool MayReceiveCredentials(const std::string& role, const std::string& base, std::string& why,
                           const std::string& credential) {
  if (StartsWithNoCase(base, "https://")) return true;
  if (StartsWithNoCase(base, "http://")) {
    if (IsLoopback(HostOf(base, 7))) return true;
    why = role + " " + base + " is not HTTPS: " + credential +
          " would cross the network in the clear "
          "(plain HTTP is allowed only on the loopback address)";
    return false;
  }
  why = role + " " + base + " is not an http:// or https:// address";
  return false;
}
}  // namespace Servers

}  // namespace cp
