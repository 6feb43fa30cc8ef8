#include "command_line.h"

#include <charconv>

#include "account/login_panel.h"

#ifndef CP_SOURCE_DIR
#define CP_SOURCE_DIR "."
#endif

namespace cp::player {

std::string DefaultScenePath() {
  return std::string(CP_SOURCE_DIR) + "/content/scene.yaml";
}
std::string DefaultCoursePath() {
  return std::string(CP_SOURCE_DIR) + "/content/demo/course.yaml";
}

namespace {

bool ParseSize(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  auto num = [](std::string_view v, int& out) {
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size() && out > 0 && out <= 16384;
  };
  return num(std::string_view(s).substr(0, x), w) && num(std::string_view(s).substr(x + 1), h);
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, Options& out, std::string& error) {
  out = Options();
  out.scene = DefaultScenePath();
  out.course = DefaultCoursePath();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--scene") {
      if (!value(out.scene)) return false;
      if (out.scene.empty()) return error = "--scene needs a file", false;
    } else if (a == "--course") {
      if (!value(out.course)) return false;
    } else if (a == "--data-dir") {
      if (!value(out.dataDir)) return false;
    } else if (a == "--content-server") {
      if (!value(out.contentServer)) return false;
    } else if (a == "--account-server") {
      if (!value(out.accountServer)) return false;
      // The login sends the learner's password to this server.
      if (std::string why; !CheckAccountServer(out.accountServer, why))
        return error = "--account-server refused: " + why, false;
    } else if (a == "--training-server") {
      if (!value(out.trainingServer)) return false;
    } else if (a == "--window") {
      if (!value(v)) return false;
      if (!ParseSize(v, out.windowWidth, out.windowHeight))
        return error = "--window needs WIDTHxHEIGHT (for example 1280x720), got '" + v + "'", false;
    } else if (a == "--script") {
      if (!value(out.script)) return false;
    } else if (a == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (a == "--offscreen") {
      out.offscreen = true;
    } else if (a == "--fullscreen") {
      out.fullscreen = true;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      uint64_t seed = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        return error = "--seed needs a whole number, got '" + v + "'", false;
      out.seed = seed;
    } else if (a == "--log") {
      if (!value(out.logFile)) return false;
    } else if (a == "--print-tree") {
      out.printTree = true;
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return false;
    }
  }
  return true;
}

std::string UsageText() {
  return "Usage: courseplay [options]\n"
         "Plays a course in a window (or off screen with --offscreen).\n"
         "\n"
         "  --scene FILE             scene file (default: " +
         DefaultScenePath() +
         ")\n"
         "  --course FILE            course file (default: " +
         DefaultCoursePath() +
         ";\n"
         "                           an empty value loads none)\n"
         "  --data-dir DIR           persistent data folder (default: the platform's)\n"
         "  --content-server URL     content server base address\n"
         "  --account-server URL     account server base address\n"
         "  --training-server URL    training server base address\n"
         "  --window WxH             window or off-screen size in pixels (default 1280x720)\n"
         "  --script FILE            play the steps of a script on the simulated clock, then exit\n"
         "  --screenshot FILE        save a PNG of the last frame before exiting\n"
         "  --offscreen              draw into an off-screen surface; needs no display\n"
         "  --fullscreen             start the window full screen (F11 toggles it)\n"
         "  --seed N                 fix the random source\n"
         "  --log FILE               also write the log lines to FILE\n"
         "  --print-tree             print the scene's objects and components at the end\n"
         "  --help                   show this text\n"
         "\n"
         "Without --script the player runs until its window is closed; with --offscreen and\n"
         "no script it draws one frame (see --screenshot) and exits.\n";
}

}  // namespace cp::player
