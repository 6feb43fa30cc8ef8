// The player: loads the scene and course, opens a window (or an off-screen
// surface), turns SDL events into pointer and keyboard input, advances the
// engine and draws. main.cpp drives it:
//
//   Player player(options);
//   if (!player.Start()) return 1;
//   while (player.Running()) {
//     player.HandleEvents();  // waits until the next frame is due (60 per second at most),
//                             // or, at rest, until something happens
//     player.Update();        // the engine's frame, on real time
//     player.Draw();          // draws and presents only when something changed
//   }
//
// At rest (nothing drawn for two frames, no sequence or animation due, no
// request in flight, no save under way) the player blocks in the event wait
// until an event comes or the next timer is due; the worker that writes the
// files wakes it with an event of its own when a save is done.
#pragma once

#include <SDL.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_watcher.h"
#include "frame_stats.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "pointer_input.h"
#include "renderer.h"
#include "script.h"

namespace cp::player {

// Builds a scene from a scene file and an optional course file and starts it
// in the engine. Returns false with "file:line: reason" errors.
[[nodiscard]] bool LoadIntoEngine(const std::string& scenePath, const std::string& coursePath,
                                  std::vector<std::string>& errors,
                                  std::vector<std::string>* warnings = nullptr);

// Writes every log line to a file as well, "[level] text" per line.
class FileLogSink : public LogSink {
 public:
  ~FileLogSink() override;
  [[nodiscard]] bool Open(const std::string& path);
  void Write(LogLevel level, std::string_view text) override;

 private:
  std::FILE* file_ = nullptr;
};

// Prints the scene's objects, one a line, indented, with their components.
std::string DescribeTree(const Scene& scene);

class Player {
 public:
  explicit Player(Options options);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Applies the options, loads the content and opens the output. Prints what
  // went wrong and returns false on failure.
  [[nodiscard]] bool Start();
  // Scripted or off-screen play: runs to the end and returns the exit code.
  bool Scripted() const { return !options_.script.empty() || options_.offscreen; }
  [[nodiscard]] int RunScripted();

  // The interactive loop's three steps, and its end.
  bool Running() const { return running_; }
  void HandleEvents();
  void Update();
  void Draw();
  [[nodiscard]] int Finish();
  // --watch: reloads the content when a watched file changed (true then).
  // The player calls it twice a second; tests call it when they change a file.
  bool CheckForChanges();
  // The load problems shown on screen since the last reload (--watch).
  const std::vector<std::string>& LoadProblems() const { return loadProblems_; }

 private:
  // SDL's video and events; false with the message to print when there is no display.
  bool StartVideo(std::string& error);
  // The window (after StartVideo) or the off-screen surface, with their
  // renderer. They write no log line: the content loads meanwhile.
  bool OpenWindow();
  bool OpenOffscreen();
  void HandleEvent(const SDL_Event& e);
  void ToggleFullscreen();
  void WatchContent();
  void Reload();
  // The scene and course texts of the last load that had no error.
  void RememberGoodContent();
  std::unique_ptr<Scene> LoadLastGood(std::vector<std::string>& errors);
  bool AnyCasePanelShown() const;
  // --start: the language chosen, then straight to the case.
  [[nodiscard]] bool OpenAt(const StartAt& at, const std::string& alias, std::string& why);
  Vec2 ToCanvas(int windowX, int windowY) const;
  bool Screenshot(const std::string& path, std::string& error);
  // Puts the data folder's write problem, if any, on screen.
  void ShowSaveProblem();
  // Whether the loop may sleep; sets restUntil_ (engine time, may be infinite).
  bool AtRest();
  // At quit: the worker's writes and the posts in flight, each with a bound.
  void WaitForWorkAtQuit();

  Options options_;
  std::unique_ptr<LogCapture> log_;  // scripted play reads the lines back
  FileLogSink logFile_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the off-screen target
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  PointerInput input_;
  Script script_;
  std::unique_ptr<FileWatcher> watcher_;
  uint64_t nextWatch_ = 0;
  std::vector<std::string> loadProblems_;  // of the last reload, shown until mended
  // The credential store's last notice: shown for a while from when it was set.
  uint64_t credentialNoticeSeen_ = 0;
  double credentialNoticeUntil_ = 0;
  std::string lastGoodScene_, lastGoodCourse_;
  std::string scriptDataDir_;  // a script's temporary data folder, removed at the end
  bool sdlStarted_ = false;
  bool running_ = true;
  bool redraw_ = true;
  uint64_t lastTicks_ = 0;
  uint64_t nextFrame_ = 0;
  int quietFrames_ = 0;     // frames in a row that drew nothing
  bool rested_ = false;     // the last wait was a rest: the clock catches up whole
  double restUntil_ = 0;    // engine time of the next due timer
  uint32_t wakeEvent_ = 0;  // pushed by the worker when a job is done
  // The HTTP library, loaded on a thread once the first frame is shown; the
  // outbox opens when it is there.
  std::future<void> httpLoading_;
  bool httpLoaded_ = false;
  FrameStats stats_;
  int statsHook_ = 0;  // scripted play's frame hook for the stats
};

}  // namespace cp::player
