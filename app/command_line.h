// The player's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cp::player {

struct Options {
  std::string scene;    // scene file
  std::string course;   // course file; empty: none
  std::string dataDir;  // empty: the platform's default data folder
  std::string contentServer, accountServer, trainingServer;  // empty: build settings
  int windowWidth = 1280, windowHeight = 720;
  std::string script;
  std::string screenshot;  // saved after the script (or the first frame)
  bool offscreen = false;
  bool fullscreen = false;  // the window starts full screen (F11 toggles)
  std::optional<uint64_t> seed;
  std::string logFile;
  bool printTree = false;
  bool help = false;
};

// Paths of the repository's demo content, used when no file is given.
std::string DefaultScenePath();
std::string DefaultCoursePath();

// Parses argv (without the program name). On failure returns false with a
// one-line reason in `error`.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& args, Options& out,
                                    std::string& error);

// The --help text.
std::string UsageText();

}  // namespace cp::player
