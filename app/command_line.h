// The player's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cp::player {

// A case of the course, each number from 1 (--start 2/1/3).
struct StartAt {
  int chapter = 1, subChapter = 1, casePanel = 1;
};

struct Options {
  std::string scene;    // scene file
  std::string course;   // course file; empty: none
  std::string dataDir;  // empty: the platform's default data folder
  std::string contentServer, accountServer, trainingServer;  // empty: build settings
  std::string lrs;      // an xAPI endpoint; empty: no statements are made
  std::string lrsAuth;  // its "key:secret" file
  int windowWidth = 1280, windowHeight = 720;
  std::string script;
  std::string screenshot;  // saved after the script (or the first frame)
  bool offscreen = false;
  bool fullscreen = false;  // the window starts full screen (F11 toggles)
  std::optional<uint64_t> seed;
  std::string logFile;
  bool printTree = false;
  bool frameStats = false;           // print the frame times and wake-ups at exit
  bool exitAfterFirstFrame = false;  // the window quits once its first frame is shown
  bool help = false;
  bool version = false;
  bool check = false;  // --check: load the course, report its problems, no window
  bool watch = false;  // reload when the course, scene or a picture changes
  std::optional<StartAt> start;
  std::string language;  // the course language --start opens
};

// The content folder: <prefix>/share/courseplay beside an installed player's
// bin/, else the sources' content/ for a player in its build tree.
std::string ContentDir();
// The default scene and demo course in it, used when no file is given.
std::string DefaultScenePath();
std::string DefaultCoursePath();
// The running program's own path (empty when it cannot be told).
std::string ExecutablePath();
std::string Version();

// Parses argv (without the program name). On failure returns false with a
// one-line reason in `error`.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& args, Options& out,
                                    std::string& error);

// The --help text.
std::string UsageText();

}  // namespace cp::player
