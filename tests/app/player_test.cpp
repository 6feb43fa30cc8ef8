// The courseplay program end to end: off-screen scripted play of a fixture
// scene, its screenshots' key pixels, exit codes and messages.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/outbox.h"
#include "demo_play.h"
#include "player.h"
#include "registration.h"
#include "testkit/engine_fixture.h"
#include "testkit/http_server.h"

namespace cp::player {
namespace {

struct RunResult {
  int code = -1;
  std::string out, err;
};

using test::ReadFile;

class PlayerTest : public ::testing::Test {
 protected:
  // Runs courseplay in the temporary folder with a data folder of its own.
  RunResult Run(const std::string& args, const std::string& env = "") {
    std::string out = dir.str() + "/out.txt", err = dir.str() + "/err.txt";
    std::string cmd = "cd '" + dir.str() + "' && " + env + " '" CP_COURSEPLAY "' " + args +
                      test_play::kNoServers + " --data-dir '" + dir.str() + "/data' >'" + out +
                      "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }
  std::string Fixture(const char* name) { return std::string(CP_APP_FIXTURES) + "/" + name; }
  std::string FixtureArgs() {
    return "--offscreen --scene '" + Fixture("scene.yaml") + "' --course ''";
  }
  // The demo course's text under another course id (so another data
  // folder), its pictures named by absolute paths; empty when the demo
  // course has no "id: demo" line.
  std::string DemoCourseAs(const std::string& id) {
    const std::string root = test::SourceDir();
    std::string course = ReadFile(root + "/content/demo/course.yaml");
    if (course.find("id: demo\n") == std::string::npos) return {};
    course.replace(course.find("id: demo\n"), 9, "id: " + id + "\n");
    for (size_t at; (at = course.find("../pics/")) != std::string::npos;)
      course.replace(at, 8, root + "/content/pics/");
    return course;
  }
  std::string WriteScript(const std::string& text) {
    std::string path = dir.str() + "/script.txt";
    std::ofstream(path) << text;
    return path;
  }

  test::TempDir dir;
};

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(SDL_Surface* s, int x, int y) {
  Uint32 p = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
  Uint8 r, g, b;
  SDL_GetRGB(p, s->format, &r, &g, &b);
  return {r, g, b};
}

bool Near(Rgb a, Rgb b, int tolerance = 6) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

TEST_F(PlayerTest, ASecondPlayerOnTheSameDataFolderRefusesToStartInOneLine) {
  // This test process plays the first player: it holds the folder.
  const std::string folder = dir.str() + "/data";
  DataFolder::SetPath(folder);
  std::string error;
  ASSERT_EQ(DataFolder::Lock(error), DataFolder::LockResult::Taken) << error;
  RunResult r = Run(FixtureArgs());
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.err, "courseplay: the data folder " + folder + " is in use by another player\n");
}

TEST_F(PlayerTest, AnUnwritableDataFolderIsShownOnScreenLoggedOnceAndEndsNonZero) {
  // A file where the data folder should be: no user, root included, can write there.
  std::ofstream(dir.str() + "/data") << "not a folder";
  RunResult r = Run(FixtureArgs() + " --log run.log --screenshot notice.png");
  EXPECT_EQ(r.code, 3) << r.err;
  const std::string log = ReadFile(dir.str() + "/run.log");
  const std::string line =
      "[error] progress is not being saved: cannot write the data folder " + dir.str() + "/data: ";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << "said once";

  SDL_Surface* shot = IMG_Load((dir.str() + "/notice.png").c_str());
  ASSERT_NE(shot, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
  // The red band across the top, with white text in it.
  EXPECT_TRUE(Near(PixelAt(argb, 10, 10), {158, 28, 28}, 12));
  bool white = false;
  for (int x = 0; x < argb->w && !white; ++x)
    for (int y = 0; y < 60 && !white; ++y) white = Near(PixelAt(argb, x, y), {255, 255, 255}, 30);
  EXPECT_TRUE(white);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(shot);
}

TEST_F(PlayerTest, ScriptedPlayTapsTheLanguageButtonAndSavesScreenshots) {
  RunResult r = Run(FixtureArgs() + " --script '" + Fixture("demo.txt") + "' --screenshot end.png");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* name : {"language.png", "home.png", "end.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;

  SDL_Surface* loaded = IMG_Load((dir.path() / "language.png").c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_EQ(shot->w, 1280);
  ASSERT_EQ(shot->h, 720);
  // The French button: canvas (360, 530) 560x180, two thirds on 1280x720:
  // (240, 353) to (613, 473), blue #2D6CDF, its white label in the middle.
  const Rgb blue{0x2D, 0x6C, 0xDF}, background{0xF4, 0xF1, 0xEA};
  EXPECT_TRUE(Near(PixelAt(shot, 244, 357), blue));
  EXPECT_TRUE(Near(PixelAt(shot, 609, 469), blue));
  EXPECT_TRUE(Near(PixelAt(shot, 236, 413), background));
  EXPECT_TRUE(Near(PixelAt(shot, 426, 478), background));
  int white = 0;
  for (int y = 393; y < 433; ++y)
    for (int x = 300; x < 550; ++x)
      if (Near(PixelAt(shot, x, y), {255, 255, 255}, 30)) ++white;
  EXPECT_GT(white, 500);  // the label's glyphs
  SDL_FreeSurface(shot);
}

// The committed demo script on the repository's own content, with the
// player's defaults: the language button is drawn where its rectangle says,
// with its label's text.
TEST_F(PlayerTest, TheDemoScriptPlaysTheRepositoryContent) {
  const std::string root = test::SourceDir();
  if (!std::filesystem::exists(DefaultScenePath()) || !std::filesystem::exists(DefaultCoursePath()))
    GTEST_SKIP() << "no demo content in " << root;
  RunResult r = Run("--offscreen --seed 1 --script '" + root + "/content/scripts/demo.txt'");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "screenshots/start.png"));

  // Where the French button is, from the same content loaded here.
  Engine::Get().Reset();
  DataFolder::SetPath(dir.str() + "/data-here");
  RegisterAllComponents();
  std::vector<std::string> errors;
  ASSERT_TRUE(LoadIntoEngine(DefaultScenePath(), DefaultCoursePath(), errors)) << errors[0];
  Engine::Get().Tick(Engine::kFixedStep);
  Scene& scene = *Engine::Get().scene();
  GameObject* button = scene.FindPath("/Canvas/LanguageSelect/Buttons/fr");
  ASSERT_NE(button, nullptr);
  std::vector<Visual> visuals;
  CollectVisuals(scene, visuals);
  const Visual* v = FindVisual(visuals, button);
  ASSERT_NE(v, nullptr);
  CanvasView view(scene.canvasSize, {1280, 720});
  PixelRect rect = view.ToOutput(v->rect);
  Text* label = button->GetComponentInChildren<Text>();
  ASSERT_NE(label, nullptr);
  auto* image = button->GetComponent<Image>();
  ASSERT_NE(image, nullptr);

  SDL_Surface* loaded = IMG_Load((dir.path() / "screenshots/language.png").c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  auto rgb = [](Color c) {
    return Rgb{int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
  };
  if (image->picture.empty()) {
    // A flat button: its colour just inside its corners.
    EXPECT_TRUE(Near(PixelAt(shot, rect.x + 3, rect.y + 3), rgb(image->color), 8));
    EXPECT_TRUE(
        Near(PixelAt(shot, rect.x + rect.w - 4, rect.y + rect.h - 4), rgb(image->color), 8));
  }
  int textPixels = 0;
  for (int y = rect.y; y < rect.y + rect.h; ++y)
    for (int x = rect.x; x < rect.x + rect.w; ++x)
      if (Near(PixelAt(shot, x, y), rgb(label->color), 40)) ++textPixels;
  EXPECT_GT(textPixels, 40) << "the label \"" << label->text << "\" is not drawn";
  SDL_FreeSurface(shot);
  Engine::Get().Reset();
}

// The tour plays the demo by taps from the home screen to the end of the
// game, in French and in Arabic, with expectations on each step; every screen
// it visits is saved.
TEST_F(PlayerTest, TheTourScriptVisitsEveryScreen) {
  const std::string root = test::SourceDir();
  RunResult r = Run("--offscreen --seed 1 --script '" + root + "/content/scripts/tour.txt'");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* lang : {"fr", "ar"})
    for (const char* screen :
         {"home", "picture", "dialog", "quiz", "end-of-first-subchapter", "subchapters", "title",
          "picture-link", "end-of-subchapter", "picture-only", "end-of-chapter", "chapters-done",
          "subchapters-done", "menu", "trophies", "free-text", "rating", "course-done", "end-game"})
      EXPECT_TRUE(std::filesystem::exists(dir.path() / "screenshots" /
                                          ("tour-" + std::string(lang) + "-" + screen + ".png")))
          << lang << " " << screen;
}

// --frame-stats: one line at exit, after the tour's saves have all been
// written by the worker (the files are there once the player has ended).
TEST_F(PlayerTest, FrameStatsPrintOneLineAtExitAndEverySaveIsWritten) {
  const std::string root = test::SourceDir();
  RunResult r =
      Run("--offscreen --seed 1 --frame-stats --script '" + root + "/content/scripts/tour.txt'");
  ASSERT_EQ(r.code, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.out, m,
      std::regex(R"(^frames: (\d+) \((\d+) drawn anew\), longest \d+\.\d ms, p99 \d+\.\d ms, )"
                 R"(mean \d+\.\d{3} ms, wake-ups \d+\.\d/s\n)")))
      << r.out;
  EXPECT_GT(std::stoi(m[1]), 1000);  // the tour runs many frames
  // Each frame is drawn as the interactive loop draws it: every change shows,
  // not only the screens of its few dozen screenshots.
  EXPECT_GT(std::stoi(m[2]), 500);
  EXPECT_LE(std::stoi(m[2]), std::stoi(m[1]));
  bool progress = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "data")) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
    if (name.starts_with("ChapterData")) {
      progress = true;
      EXPECT_EQ(ReadFile(entry.path().string()).front(), '[') << name;
    }
  }
  EXPECT_TRUE(progress);
}

// A second course played with the same data folder keeps its own files.
TEST_F(PlayerTest, TwoCoursesInOneDataFolderKeepSeparateFiles) {
  const std::string root = test::SourceDir();
  std::string course = DemoCourseAs("other");
  ASSERT_FALSE(course.empty());
  std::filesystem::create_directories(dir.path() / "copy");
  std::ofstream(dir.path() / "copy" / "course.yaml") << course;

  const std::string tour = " --script '" + root + "/content/scripts/tour.txt'";
  RunResult first = Run("--offscreen --seed 1" + tour);
  ASSERT_EQ(first.code, 0) << first.err;
  // The tour expects a fresh learner: it passes again only in a folder of its own.
  RunResult second =
      Run("--offscreen --seed 1 --course '" + dir.str() + "/copy/course.yaml'" + tour);
  ASSERT_EQ(second.code, 0) << second.err;
  for (const char* name : {"ChapterDatafr.json", "GameProgressDatafr.json", "preferences.sqlite"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "demo" / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "other" / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / name)) << name;
  }
  EXPECT_EQ(ReadFile(dir.str() + "/data/demo/ChapterDatafr.json"),
            ReadFile(dir.str() + "/data/other/ChapterDatafr.json"));
}

// The same screens reached by the keyboard alone, in French and in Arabic,
// and the looks of focused, hovered and pressed controls.
TEST_F(PlayerTest, TheKeyboardTourAndTheLooksScriptPlay) {
  const std::string root = test::SourceDir();
  for (const char* script : {"tour-keys.txt", "looks.txt"}) {
    RunResult r =
        Run("--offscreen --seed 1 --script '" + root + "/content/scripts/" + script + "'");
    EXPECT_EQ(r.code, 0) << script << ": " << r.err;
  }
  for (const char* shot : {"keys-language-focused", "keys-fr-dialog", "keys-ar-next-focused",
                           "keys-ar-dialog", "looks-fr-hovered", "looks-ar-pressed"})
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "screenshots" / (std::string(shot) + ".png")))
        << shot;
}

// F11 in a real window (Xvfb): full screen and back. Skipped without a display.
TEST_F(PlayerTest, F11TogglesFullscreenInARealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (run under Xvfb to check F11)";
  std::string script = WriteScript(
      "key F11\n"
      "expect-log fullscreen: on\n"
      "key F11\n"
      "expect-log fullscreen: off\n");
  RunResult r = Run("--scene '" + Fixture("scene.yaml") + "' --course '' --script '" + script +
                    "' --log '" + dir.str() + "/log.txt'");
  ASSERT_EQ(r.code, 0) << r.err;
  std::string log = ReadFile(dir.str() + "/log.txt");
  EXPECT_NE(log.find("fullscreen: on"), std::string::npos) << log;
  EXPECT_NE(log.find("fullscreen: off"), std::string::npos) << log;
}

// The windowed start, in a real window (Xvfb): the content loads while the
// window opens, and the run says the same as an off-screen start of the same
// content (the problems on the terminal, every log line, the course's own
// data folder). Skipped without a display.
TEST_F(PlayerTest, AWindowedStartShowsItsFirstFrameAndSaysWhatAnOffscreenStartSays) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (run under Xvfb)";
  // The demo course under an id of its own, with a picture that draws with a warning.
  const std::string root = test::SourceDir();
  std::string course = DemoCourseAs("windowed");
  ASSERT_FALSE(course.empty());
  const std::string badge = root + "/content/pics/badge-1.svg";
  ASSERT_NE(course.find(badge), std::string::npos);
  course.replace(course.find(badge), badge.size(), dir.str() + "/copy/label.svg");
  std::filesystem::create_directories(dir.path() / "copy");
  std::ofstream(dir.path() / "copy" / "course.yaml") << course;
  std::ofstream(dir.path() / "copy" / "label.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg'><text x='1' y='9'>Hello</text></svg>";
  const std::string content = " --course '" + dir.str() + "/copy/course.yaml'";

  RunResult windowed =
      Run("--exit-after-first-frame" + content + " --log '" + dir.str() + "/windowed.log'");
  ASSERT_EQ(windowed.code, 0) << windowed.err;
  EXPECT_EQ(windowed.out, "first frame\n");
  EXPECT_NE(windowed.err.find("label.svg holds SVG text"), std::string::npos) << windowed.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "windowed"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "course"));

  RunResult offscreen = Run("--offscreen" + content + " --log '" + dir.str() + "/offscreen.log'");
  ASSERT_EQ(offscreen.code, 0) << offscreen.err;
  EXPECT_EQ(windowed.err, offscreen.err);
  const std::string log = ReadFile(dir.str() + "/windowed.log");
  EXPECT_NE(log.find("[warning] "), std::string::npos) << log;
  EXPECT_EQ(log, ReadFile(dir.str() + "/offscreen.log"));
}

// A post that an earlier run left in the outbox goes out from a windowed
// start too: the outbox opens once the first frame is shown and the HTTP
// library is loaded, or at the latest when the player quits.
TEST_F(PlayerTest, AWindowedStartSendsWhatAnEarlierRunLeftInTheOutbox) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (run under Xvfb)";
  test::TestHttpServer server;
  server.Reply("/admin/json.php", 200, "stored");
  // The earlier run: the post is handed over, then the player is killed.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log::SetStderr(false);
    DataFolder::SetPath(dir.str() + "/data/demo");
    (void)Outbox::Get().Post(server.Url("/admin/json.php"), {{"jsonContent", "left over"}});
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(server.Requests().empty());

  RunResult r = Run("--exit-after-first-frame --log '" + dir.str() + "/log.txt'");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<test::ReceivedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].form, (FormFields{{"jsonContent", "left over"}}));
  EXPECT_NE(ReadFile(dir.str() + "/log.txt").find("outbox: 1 posts to send again"),
            std::string::npos);
}

// --start opens straight at a case of a language; a case that is not there
// is named with what there is.
TEST_F(PlayerTest, StartOpensAtTheCaseOfTheLanguage) {
  std::string script = WriteScript(
      "expect-active /Canvas/DessinPanel\n"
      "expect-inactive /Canvas/StartPanel\n"
      "expect-log opened at 2/1/3 in ar\n");
  RunResult r = Run("--offscreen --start 2/1/3 --language ar --script '" + script + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  r = Run("--offscreen --start 2/1/9 --language fr");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--start 2/1/9: subchapter 2/1 has"), std::string::npos) << r.err;
  r = Run("--offscreen --start=1/1/1 --language=xx");
  EXPECT_NE(r.err.find("--language xx: the course has no such language (languages: fr, en, ar)"),
            std::string::npos)
      << r.err;
}

// The demo course gives the screens' labels in English and Arabic; French,
// the scene's own, stays the default.
TEST_F(PlayerTest, TheScreensSpeakTheChosenLanguage) {
  std::string script = WriteScript(
      "wait 0.5\n"
      "tap /Canvas/LanguageSelect/Buttons/en\n"
      "wait 1\n"
      "expect-text /Canvas/StartPanel/Continue/Label Continue\n"
      "expect-text /Canvas/StartPanel/Welcome Welcome! Your journey starts here.\n"
      "tap /Canvas/ChangeLanguage\n"
      "wait 1.5\n"
      "tap /Canvas/LanguageSelect/Buttons/fr\n"
      "wait 1\n"
      "expect-text /Canvas/StartPanel/Continue/Label Continuer\n"
      "screenshot screenshots/labels-fr.png\n");
  RunResult r = Run("--offscreen --script '" + script + "'");
  EXPECT_EQ(r.code, 0) << r.err;
}

// The word puzzle is a fresh copy of its template at each showing, made long
// after the language was chosen: its win panel speaks the language too.
TEST_F(PlayerTest, TheWordPuzzlesCopySpeaksTheChosenLanguage) {
  std::string script = WriteScript(
      "expect-active /Canvas/ScrabblePanel/wordPuzzle\n"
      "expect-text /Canvas/ScrabblePanel/wordPuzzle/Win/Text Well done! The word is complete.\n"
      "expect-text /Canvas/ScrabblePanel/wordPuzzle/Win/Continue/Label Continue\n");
  RunResult r = Run("--offscreen --start 3/2/8 --language en --script '" + script + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  script = WriteScript(
      "expect-active /Canvas/ScrabblePanel/wordPuzzle\n"
      "expect-text /Canvas/ScrabblePanel/wordPuzzle/Win/Text Bravo ! Le mot est complet.\n");
  r = Run("--offscreen --start 3/2/8 --language fr --script '" + script + "'");
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(PlayerTest, AFailedExpectationNamesTheLineAndExitsNonZero) {
  std::string script = WriteScript(
      "tap /Canvas/Language/French\n"
      "\n"
      "expect-active /Canvas/Language\n");
  RunResult r = Run(FixtureArgs() + " --script '" + script + "'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(script + ":3: expected /Canvas/Language to be active"), std::string::npos)
      << r.err;
}

// Without a display the player must not play in a window no one sees.
TEST_F(PlayerTest, WithoutADisplayItSaysSoAndPointsToOffscreenPlay) {
  RunResult r = Run("--scene '" + Fixture("scene.yaml") + "' --course ''",
                    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no display available"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--offscreen --script"), std::string::npos) << r.err;
}

TEST_F(PlayerTest, BadInputIsReportedClearly) {
  struct Case {
    std::string args;
    int code;
    std::string inError;
  };
  std::string badScript = WriteScript("tap /A\nfly away\n");
  std::string badScene = dir.str() + "/bad.yaml";
  std::ofstream(badScene) << "objects:\n  - name: A\n    colour: red\n";
  const Case cases[] = {
      {"--bogus", 2, "unknown option '--bogus'"},
      {"--offscreen --scene '" + dir.str() + "/none.yaml'", 1, "none.yaml' not found"},
      {"--offscreen --scene '" + Fixture("scene.yaml") + "' --course '" + dir.str() + "/c.yaml'", 1,
       "c.yaml' not found"},
      {FixtureArgs() + " --script '" + badScript + "'", 1, badScript + ":2: unknown step 'fly'"},
      {"--offscreen --course '' --scene '" + badScene + "'", 1, "bad.yaml:3"},
      {FixtureArgs() + " --script '" + dir.str() + "/missing.txt'", 1, "cannot read the script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
  }
}

TEST_F(PlayerTest, WithoutADisplayThePlayerSaysSoAndPointsToOffscreen) {
  RunResult r =
      Run("--scene '" + Fixture("scene.yaml") + "' --course ''", "SDL_VIDEODRIVER=no-such-driver");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no display available"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--offscreen --script"), std::string::npos) << r.err;
}

TEST_F(PlayerTest, HelpAndTreeArePrinted) {
  RunResult help = Run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: courseplay"), std::string::npos);
  RunResult tree = Run(FixtureArgs() + " --print-tree");
  EXPECT_EQ(tree.code, 0) << tree.err;
  EXPECT_NE(tree.out.find("French"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("Home"), std::string::npos);
}

TEST_F(PlayerTest, LogLinesGoToTheLogFileWithTheirLevel) {
  std::string path = dir.str() + "/log.txt";
  {
    FileLogSink sink;
    ASSERT_TRUE(sink.Open(path));
    Log::Info("first line");
    Log::Error("second line");
  }
  Log::Info("after the sink is gone");
  EXPECT_EQ(ReadFile(path), "[info] first line\n[error] second line\n");
}

}  // namespace
}  // namespace cp::player
