/*
 * Turns the program's arguments into an Options and finds the content folder that the default
 * scene and course come from. Parsing starts from the defaults, lets getopt_long match the words
 * against the option table, stores each value as it is met, and checks combinations of options
 * once the scan has ended. The first problem stops the parse with a one-line message and leaves
 * the Options partly filled, so they mean nothing after a false return. The scan runs on getopt's
 * global variables, so two parses must not run at the same time.
 */
#include "command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/app.h"
#include "platform/files.h"

#ifndef CP_SOURCE_DIR
#define CP_SOURCE_DIR ""
#endif
#ifndef CP_VERSION
#define CP_VERSION "0"
#endif

namespace cp::player {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Where the content is.

std::string ExecutablePath() {
  // Linux's link to the running binary, so the result depends neither on argv[0] nor on the
  // working directory. This overload reports a failure through ec instead of throwing, and the
  // caller then gets an empty string.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

std::string ContentDir() {
  // Worked out on the first call and kept: later calls return the same folder, whatever changes on
  // disk meanwhile. The initializer of a local static runs once even when several threads arrive
  // together.
  static const std::string dir = [] {
    // Installed: <prefix>/bin/courseplay next to <prefix>/share/courseplay.
    std::string exe = ExecutablePath();
    if (!exe.empty()) {
      // Two parent_path() calls drop the program's name and then its folder: /usr/bin/courseplay
      // becomes /usr, which gives /usr/share/courseplay.
      fs::path installed = fs::path(exe).parent_path().parent_path() / "share" / "courseplay";
      std::error_code ec;
      // The folder counts only when it holds scene.yaml. A failed lookup sets ec and reads as
      // absent, so the search goes on to the next place. lexically_normal() tidies the path as
      // text, without touching the disk.
      if (fs::exists(installed / "scene.yaml", ec)) return installed.lexically_normal().string();
    }
    // A build tree plays the sources' content.
    std::string source = CP_SOURCE_DIR;
    if (!source.empty()) return source + "/content";
    // A relative path, so what it refers to depends on the working directory.
    return std::string("content");
  }();
  return dir;
}

std::string DefaultScenePath() {
  return ContentDir() + "/scene.yaml";
}
std::string DefaultCoursePath() {
  return ContentDir() + "/demo/course.yaml";
}
std::string Version() {
  return CP_VERSION;
}

// ---------------------------------------------------------------------------
// Parsing.

namespace {

// Splits at the first 'x', so "1280x720" gives 1280 and 720, while "1280x720x2" fails because its
// second part, "720x2", is not wholly a number. The width may already be written when the height
// fails, so the results count only after a true return.
bool ParseSize(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  auto num = [](std::string_view v, int& out) {
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // from_chars stops at the first character that does not fit, so the end pointer must be
    // checked to refuse "720p". An empty part fails through ec, a negative one through out > 0.
    return ec == std::errc() && p == v.data() + v.size() && out > 0 && out <= 16384;
  };
  return num(std::string_view(s).substr(0, x), w) && num(std::string_view(s).substr(x + 1), h);
}

// "CHAPTER/SUBCHAPTER/CASE", each a whole number from 1.
bool ParseStart(const std::string& s, StartAt& out) {
  int parts[3];
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    // The third part runs to the end of the text, so a further slash stays in it and is refused as
    // a non-digit. For "2/1/3" the parts are cut at 0..1, 2..3 and 4..5; "2/1" fails here because
    // its second slash is not found.
    size_t to = i < 2 ? s.find('/', from) : s.size();
    if (to == std::string::npos) return false;
    std::string_view v = std::string_view(s).substr(from, to - from);
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), parts[i]);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size() || parts[i] < 1) return false;
    from = to + 1;
  }
  // Written only once all three numbers have passed, so a failed parse leaves the caller's value
  // as it was.
  out = {parts[0], parts[1], parts[2]};
  return true;
}

enum OptionId {
  // The numbers start above every character code, so a long option can't be mistaken for 'h', 'V'
  // or the ':' and '?' that getopt_long returns for errors.
  kScene = 256,
  kCourse,
  kDataDir,
  kContentServer,
  kAccountServer,
  kTrainingServer,
  kLrs,
  kLrsAuth,
  kWindow,
  kScript,
  kScreenshot,
  kOffscreen,
  kFullscreen,
  kSeed,
  kLog,
  kPrintTree,
  kCheck,
  kWatch,
  kStart,
  kLanguage,
  kFrameStats,
  kExitAfterFirstFrame,
};

// A new option needs an enumerator, a row here, a case in ParseCommandLine and a line in
// UsageText; a row without its case would be reported as an unknown option. The row of nulls ends
// the table for getopt_long. It also accepts an unambiguous beginning of a name, so "--cou"
// selects "--course".
const option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"scene", required_argument, nullptr, kScene},
    {"course", required_argument, nullptr, kCourse},
    {"data-dir", required_argument, nullptr, kDataDir},
    {"content-server", required_argument, nullptr, kContentServer},
    {"account-server", required_argument, nullptr, kAccountServer},
    {"training-server", required_argument, nullptr, kTrainingServer},
    {"lrs", required_argument, nullptr, kLrs},
    {"lrs-auth", required_argument, nullptr, kLrsAuth},
    {"window", required_argument, nullptr, kWindow},
    {"script", required_argument, nullptr, kScript},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"offscreen", no_argument, nullptr, kOffscreen},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"seed", required_argument, nullptr, kSeed},
    {"log", required_argument, nullptr, kLog},
    {"print-tree", no_argument, nullptr, kPrintTree},
    {"check", required_argument, nullptr, kCheck},
    {"watch", no_argument, nullptr, kWatch},
    {"start", required_argument, nullptr, kStart},
    {"language", required_argument, nullptr, kLanguage},
    {"frame-stats", no_argument, nullptr, kFrameStats},
    {"exit-after-first-frame", no_argument, nullptr, kExitAfterFirstFrame},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, Options& out, std::string& error) {
  // Anything left from an earlier parse is dropped, so what is not given on the command line has
  // its default.
  out = Options();
  out.scene = DefaultScenePath();
  out.course = DefaultCoursePath();
  // getopt_long reads a C argument vector; it may reorder the pointers, never the strings.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  // getopt_long takes the first entry for the program's name and starts scanning after it, while
  // `args` comes without one.
  storage.push_back("courseplay");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once storage is complete; adding a string after this could move the
  // others and leave these pointers dangling.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  // Without the reset, a second call in the same process would go on from where the first one
  // stopped.
  optind = 0;  // a fresh scan (GNU)
  opterr = 0;  // the messages are ours
  for (;;) {
    int index = -1;
    // The leading ':' makes a missing value come back as ':' rather than '?', which lets the two
    // get different messages. index is set only when a long option matched; otherwise it stays -1
    // and the name comes from the word just scanned.
    int c = getopt_long(argc, argv.data(), ":hV", kOptions, &index);
    if (c == -1) break;
    // The option as written, for messages.
    std::string name = index >= 0 ? std::string("--") + kOptions[index].name
                                  : std::string(argv[optind - 1] ? argv[optind - 1] : "");
    // An unknown "--colour=red" is reported as '--colour', without its value.
    if (name.find('=') != std::string::npos) name.resize(name.find('='));
    // An option without a value and one with an empty value, such as "--course=", both give an
    // empty string, so the cases that need a value test for it themselves.
    std::string v = optarg ? optarg : "";
    switch (c) {
      case 'h':
        // Asking for help or the version does not end the scan: a mistake elsewhere on the line
        // still makes the parse fail.
        out.help = true;
        break;
      case 'V':
        out.version = true;
        break;
      case kScene:
        // The comma operator sets the message first and then makes the return value false; the
        // other failures below use the same form.
        if (v.empty()) return error = "--scene needs a file", false;
        out.scene = v;
        break;
      case kCourse:
        out.course = v;
        break;
      case kDataDir:
        out.dataDir = v;
        break;
      case kContentServer:
        out.contentServer = v;
        break;
      case kAccountServer:
        // Stored before it is checked, so after a refusal the Options still hold the refused
        // address.
        out.accountServer = v;
        // The login sends the learner's password to this server.
        if (std::string why; !Servers::MayReceiveCredentials("the account server", v, why))
          return error = "--account-server refused: " + why, false;
        break;
      case kTrainingServer:
        out.trainingServer = v;
        // The survey's answers carry the learner's password to this server.
        if (std::string why; !Servers::MayReceiveCredentials("the training server", v, why))
          return error = "--training-server refused: " + why, false;
        break;
      case kLrs:
        out.lrs = v;
        // The LRS receives its key and secret with every statement.
        if (std::string why;
            !Servers::MayReceiveCredentials("the LRS", v, why, "its key and secret"))
          return error = "--lrs refused: " + why, false;
        break;
      case kLrsAuth:
        if (v.empty()) return error = "--lrs-auth needs a file of KEY:SECRET", false;
        out.lrsAuth = v;
        break;
      case kWindow:
        if (!ParseSize(v, out.windowWidth, out.windowHeight))
          return error = "--window needs WIDTHxHEIGHT (for example 1280x720), got '" + v + "'",
                 false;
        break;
      case kScript:
        out.script = v;
        break;
      case kScreenshot:
        out.screenshot = v;
        break;
      case kOffscreen:
        out.offscreen = true;
        break;
      case kFullscreen:
        out.fullscreen = true;
        break;
      case kSeed: {
        uint64_t seed = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
        // "12a" fails on the end pointer, a number beyond 64 bits on ec, and "-1" because
        // from_chars takes no minus sign for an unsigned type. Zero is a valid seed: the optional
        // tells it from no seed at all.
        if (v.empty() || ec != std::errc() || p != v.data() + v.size())
          return error = "--seed needs a whole number, got '" + v + "'", false;
        out.seed = seed;
        break;
      }
      case kLog:
        out.logFile = v;
        break;
      case kPrintTree:
        out.printTree = true;
        break;
      case kCheck:
        if (v.empty()) return error = "--check needs a course file", false;
        // This shares the course field with --course, so when both are given the later one names
        // the file that is checked.
        out.check = true;
        out.course = v;
        break;
      case kWatch:
        out.watch = true;
        break;
      case kStart: {
        StartAt at;
        if (!ParseStart(v, at))
          return error =
                     "--start needs CHAPTER/SUBCHAPTER/CASE, each from 1 (for example "
                     "2/1/3), got '" +
                     v + "'",
                 false;
        out.start = at;
        break;
      }
      case kLanguage:
        if (v.empty()) return error = "--language needs a language alias (fr, ar ...)", false;
        out.language = v;
        break;
      case kFrameStats:
        out.frameStats = true;
        break;
      case kExitAfterFirstFrame:
        out.exitAfterFirstFrame = true;
        break;
      case ':':
        return error = name + " needs a value", false;
      default:
        return error = "unknown option '" + name + "' (see --help)", false;
    }
  }
  // getopt_long moves plain words behind the options, so optind now stands at the first of them,
  // or at argc when there are none. The player takes no plain words: a course file needs --course.
  if (optind < argc)
    return error = "unexpected argument '" + std::string(argv[optind]) + "' (see --help)", false;
  // The combinations are checked after the scan so that the order of the options does not matter:
  // --lrs-auth may come before --lrs, and --start before --language.
  if (out.exitAfterFirstFrame && (out.offscreen || !out.script.empty()))
    return error = "--exit-after-first-frame needs a window (not with --offscreen or --script)",
           false;
  if (!out.lrsAuth.empty() && out.lrs.empty())
    return error = "--lrs-auth needs --lrs too (the LRS the key is for)", false;
  if (out.start && out.language.empty())
    return error = "--start needs --language too (the course language to open)", false;
  return true;
}

std::string UsageText() {
  // Put together on each call because the defaults shown depend on where the program runs: they
  // come from the same functions the parser uses.
  return "Usage: courseplay [OPTION]...\n"
         "       courseplay --check COURSE [--scene SCENE]\n"
         "Plays a course in a window (or off screen with --offscreen).\n"
         "\n"
         "  --scene=FILE             scene file (default: " +
         DefaultScenePath() +
         ")\n"
         "  --course=FILE            course file (default: " +
         DefaultCoursePath() +
         ";\n"
         "                           an empty value loads none)\n"
         "  --data-dir=DIR           persistent data folder (default: " +
         DataFolder::Path() +
         "; a\n"
         "                           temporary one for a script); each course keeps its\n"
         "                           files in a folder of its own in it\n"
         "  --content-server=URL     content server base address\n"
         "  --account-server=URL     account server base address\n"
         "  --training-server=URL    training server base address\n"
         "  --lrs=URL                send xAPI statements to this LRS endpoint\n"
         "                           (URL/statements); HTTPS, or HTTP on the loopback only\n"
         "  --lrs-auth=FILE          the LRS's KEY:SECRET, in a file readable by you only\n"
         "  --window=WxH             window or off-screen size in pixels (default 1280x720)\n"
         "  --fullscreen             start the window full screen (F11 toggles it)\n"
         "  --start=CH/SUB/CASE      open at that case (from 1), with --language\n"
         "  --language=ALIAS         the course language to open (fr, en, ar ...)\n"
         "  --watch                  reload the course and scene when they change on disk\n"
         "  --check=COURSE           check a course file and report its problems; no window\n"
         "  --script=FILE            play the steps of a script on the simulated clock, then\n"
         "                           exit (see docs/script-format.md)\n"
         "  --screenshot=FILE        save a PNG of the last frame before exiting\n"
         "  --offscreen              draw into an off-screen surface; needs no display\n"
         "  --seed=N                 fix the random source\n"
         "  --log=FILE               also write the log lines to FILE\n"
         "  --print-tree             print the scene's objects and components at the end\n"
         "  --frame-stats            print at exit: frames, the longest and 99th-percentile\n"
         "                           frame times, and wake-ups per second\n"
         "  --exit-after-first-frame print \"first frame\" once the window shows its first\n"
         "                           frame, then quit as if the window were closed\n"
         "  -h, --help               show this text\n"
         "  -V, --version            show the version\n"
         "\n"
         "Options take their value after '=' or as the next argument; '--' ends them.\n"
         "Without --script the player runs until its window is closed; with --offscreen and\n"
         "no script it draws one frame (see --screenshot) and exits.\n"
         "\n"
         "Exit status: 0 on success, 1 when the content or a script step fails (or --check\n"
         "finds errors), 2 for a wrong command line, 3 when the learner's progress could not\n"
         "be saved (the data folder cannot be written; a notice says so on screen).\n";
}

}  // namespace cp::player
