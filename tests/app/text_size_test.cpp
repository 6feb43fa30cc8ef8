// The learner's text size: Ctrl+= and Ctrl+- step it, every text is drawn
// larger where its box has room, and it is kept for the next run; the tour
// played with reduced motion; and the larger-text script's screens.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo_play.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

class TextSizeTest : public ::testing::Test {
 protected:
  int Play(const std::string& script, std::string& err) {
    return test_play::PlayDemo(dir.str(), script, "SDL_AUDIODRIVER=dummy", err);
  }
  // The height in pixels of the dark ink in the band [top, bottom) of a screenshot.
  int InkHeight(const std::string& png, int top, int bottom) {
    SDL_Surface* loaded = IMG_Load((dir.str() + "/" + png).c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int first = -1, last = -1;
    for (int y = top; y < std::min(bottom, s->h); ++y)
      for (int x = 0; x < s->w; ++x) {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        if (p[0] < 80 && p[1] < 80 && p[2] < 90) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    SDL_FreeSurface(s);
    return first < 0 ? 0 : last - first + 1;
  }
  test::TempDir dir;
};

constexpr const char* kHome =
    "wait 0.5\ntap /Canvas/LanguageSelect/Buttons/fr\nwait 1\ntap /Canvas/StartPanel/Continue\n"
    "wait 0.5\n";

TEST_F(TextSizeTest, CtrlPlusDrawsTheTextsLargerAndTheSizeIsKept) {
  std::string err;
  ASSERT_EQ(Play(std::string(kHome) + "screenshot at100.png\nkey Ctrl+=\n"
                     "expect-log text size: 125 %\nkey Ctrl+=\nexpect-log text size: 150 %\n"
                     "key Ctrl+=\nexpect-log text size: 150 %\nscreenshot at150.png\n",
                 err),
            0)
      << err;
  // The home screen's heading ("Mon parcours"), in the top band of the screen.
  const int normal = InkHeight("at100.png", 0, 130), large = InkHeight("at150.png", 0, 130);
  ASSERT_GT(normal, 10);
  EXPECT_GT(large, normal * 1.35) << normal << " px, then " << large << " px";
  // The next run starts at 150 %; Ctrl+- steps down.
  ASSERT_EQ(Play(std::string(kHome) + "screenshot again.png\nkey Ctrl+-\n"
                     "expect-log text size: 125 %\nkey Ctrl+-\nkey Ctrl+-\n"
                     "expect-log text size: 100 %\n",
                 err),
            0)
      << err;
  EXPECT_EQ(InkHeight("again.png", 0, 130), large);
}

TEST_F(TextSizeTest, TheTourPlaysWholeWithReducedMotionAndTheLargestText) {
  // Every step, expectation and log line of the tour holds with the motion
  // turned down and the text at 150 %.
  std::ifstream in(test::SourceDir() + "/content/scripts/tour.txt");
  std::stringstream tour;
  tour << in.rdbuf();
  std::string script = tour.str();
  const std::string home = "expect-active /Canvas/Home\n";
  const size_t at = script.find(home);
  ASSERT_NE(at, std::string::npos);
  script.insert(at + home.size(),
                "key Ctrl+=\nkey Ctrl+=\n"
                "tap /Canvas/SideMenu/Toggle\nwait 0.5\ntap /Canvas/SideMenu/Settings\nwait 0.5\n"
                "tap /Canvas/Settings/ReducedMotion/Switch\n"
                "expect-log settings: read aloud on, every case off, text 150 %, reduced motion on\n"
                "tap /Canvas/Settings/Close\nwait 0.5\n");
  std::string err;
  EXPECT_EQ(Play(script, err), 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
}

TEST_F(TextSizeTest, TheLargerTextScriptShowsEachScreenAtBothSizesInBothLanguages) {
  std::ifstream in(test::SourceDir() + "/content/scripts/larger-text.txt");
  std::stringstream script;
  script << in.rdbuf();
  std::string err;
  ASSERT_EQ(Play(script.str(), err), 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
  for (const char* lang : {"fr", "ar"})
    for (const char* size : {"150", "125"})
      for (const char* screen : {"home", "subchapters", "dialog", "quiz", "quiz-feedback"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "screenshots" /
                                            ("larger-text-" + std::string(lang) + "-" + size +
                                             "-" + screen + ".png")))
            << lang << " " << size << " " << screen;
}

}  // namespace
}  // namespace cp::player
