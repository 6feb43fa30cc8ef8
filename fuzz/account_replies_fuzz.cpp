// The account server's replies to the login and to the user-id request, as
// the login panel takes them in: a real HTTP server on 127.0.0.1 answers
// with the input. Byte 0: bits 0-1 the login reply's status (200, 200, 500,
// 302), bit 2 the user-id reply's (200 or 500); the rest is the login reply's
// body, then after the first NUL byte the user-id reply's.
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "account/login_panel.h"
#include "fuzz_support.h"
#include "platform/app.h"
#include "platform/http.h"
#include "platform/ui/elements.h"
#include "registration.h"

namespace {

constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - UIActivator: {loginPanel: /Canvas/Login}
      - GOManager: {}
      - SetContentForDatabase: {}
  - name: Course
    components: [{MainSetter: {}}]
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Login
        components:
          - LoginPanel:
              emailInput: ./Email#InputField
              passwordInput: ./Password#InputField
              warningText: ./Warning#Text
              appId: 7
        children:
          - {name: Email, components: [{InputField: {text: anna@example.org}}]}
          - {name: Password, components: [{InputField: {text: s3cret}}]}
          - {name: Warning, components: [{Text: {text: ""}}]}
)";

// What the server answers, set for each input.
struct Replies {
  std::mutex mutex;
  int loginStatus = 200, userIdStatus = 200;
  std::string login, userId;
  int served = 0;  // requests answered for this input
};

Replies& Current() {
  static Replies replies;
  return replies;
}

// The server, started once for the process on a free port.
int ServerPort() {
  static const int port = [] {
    static httplib::Server server;
    const auto answer = [](bool login) {
      return [login](const httplib::Request&, httplib::Response& res) {
        Replies& r = Current();
        std::lock_guard lock(r.mutex);
        ++r.served;
        res.status = login ? r.loginStatus : r.userIdStatus;
        if (res.status == 302) res.set_header("Location", "http://127.0.0.1:1/");
        res.set_content(login ? r.login : r.userId, "text/plain; charset=utf-8");
      };
    };
    server.Post("/api/login", answer(true));
    server.Post("/api/get_user_id", answer(false));
    const int bound = server.bind_to_any_port("127.0.0.1");
    static std::thread thread([] { server.listen_after_bind(); });
    thread.detach();
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
  }();
  return port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cp::fuzz::InitOnce();
  cp::RegisterAllComponents();
  static const bool quiet = [] { return ::unsetenv("DBUS_SESSION_BUS_ADDRESS") == 0; }();
  (void)quiet;
  if (size == 0) return 0;
  {
    Replies& r = Current();
    std::lock_guard lock(r.mutex);
    constexpr int kStatuses[] = {200, 200, 500, 302};
    r.loginStatus = kStatuses[data[0] & 3];
    r.userIdStatus = (data[0] & 4) ? 500 : 200;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t cut = rest.find('\0');
    r.login = std::string(rest.substr(0, cut));
    r.userId = cut == std::string_view::npos ? std::string() : std::string(rest.substr(cut + 1));
    r.served = 0;
  }
  cp::Servers::SetAccount("http://127.0.0.1:" + std::to_string(ServerPort()));
  cp::LoginPanel::UserId.clear();
  cp::fuzz::LoadAndPlay(
      [](cp::SceneLoader& loader) {
        if (!loader.LoadText(kScene, "account_replies_fuzz.yaml", CP_SOURCE_DIR)) {
          std::fprintf(stderr, "the fuzz target's scene does not load\n");
          std::abort();
        }
      },
      [](cp::Scene& scene) {
        auto* login = scene.FindPath("/Canvas/Login")->GetComponent<cp::LoginPanel>();
        login->Login();
        // The user-id request follows an "ok" only. Both are waited for
        // within a bound of real time, then the replies are taken in.
        Replies& r = Current();
        const int expected = [&] {
          std::lock_guard lock(r.mutex);
          return r.loginStatus == 200 && r.login == "ok" ? 2 : 1;
        }();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
          cp::Engine::Get().Tick(0.05f);
          cp::Http().Drain(0.01);
          std::lock_guard lock(r.mutex);
          if (r.served >= expected || std::chrono::steady_clock::now() > end) break;
        }
        cp::Http().Drain(1.0);
        cp::Engine::Get().Run(0.5f);
      });
  return 0;
}
