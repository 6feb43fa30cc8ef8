// Application services: product name, quit, scene loading, screen resolution,
// the uniform random source and the server addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cp {

namespace App {
// The product name (a build setting).
const std::string& ProductName();
void SetProductName(std::string name);

// Ends the application: the player leaves its loop after the frame.
void Quit();
bool QuitRequested();
void ClearQuit();

// Loads a scene by name at the end of the frame (Engine::RequestSceneLoad).
void LoadScene(const std::string& name);
// The active scene's name.
std::string ActiveSceneName();

// Screen resolution as asked by the game; the player applies it to its window.
void SetResolution(int width, int height, bool fullScreen);
struct Resolution {
  int width = 0, height = 0;
  bool fullScreen = false;
};
Resolution RequestedResolution();
void SetResolutionHandler(std::function<void(const Resolution&)> handler);

// Opens an address in the desktop's default browser (xdg-open, started
// without a shell). A handler replaces that (tests, other platforms).
void OpenURL(const std::string& url);
void SetOpenUrlHandler(std::function<void(const std::string&)> handler);
}  // namespace App

namespace Random {
void Seed(uint64_t seed);
// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
}  // namespace Random

// Base addresses of the three servers (build settings; the command line may override them).
namespace Servers {
const std::string& Content();
const std::string& Account();
const std::string& Training();
void SetContent(std::string url);
void SetAccount(std::string url);
void SetTraining(std::string url);

// The one rule for every server address that receives a learner's credential
// (the account server, the training server; whether the address comes from
// the build, the command line or the scene): HTTPS, or plain HTTP to the
// loopback address only (a server on the same machine). Otherwise returns
// false with the reason in `why`, which names the server as `role` ("the
// account server"), its address and what it would receive (`credential`).
[[nodiscard]] bool MayReceiveCredentials(const std::string& role, const std::string& base,
                                         std::string& why,
                                         const std::string& credential = "the learner's password");
}  // namespace Servers

}  // namespace cp
