// Drawing off screen with the software renderer: key pixels where the
// rectangles say, texts drawn, pictures tinted, and the frame and text caches.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "flow/presentation.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"
#include "platform/ui/view.h"
#include "pointer_input.h"
#include "registration.h"
#include "renderer.h"
#include "testkit/engine_fixture.h"

namespace cp::player {
namespace {

struct Rgb {
  int r, g, b;
};

class RenderTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // No display is needed: the software renderer draws into a surface.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Open(640, 360);
  }
  void TearDown() override {
    Close();
    EngineTest::TearDown();
  }
  void Open(int w, int h) {
    Close();
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    renderer = std::make_unique<Renderer>(sdl);
  }
  void Close() {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    sdl = nullptr;
    surface = nullptr;
  }
  Rgb Pixel(int x, int y) const { return PixelOf(surface, x, y); }
  static Rgb PixelOf(SDL_Surface* s, int x, int y) {
    Uint32 p = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return {r, g, b};
  }
  static bool Near(Rgb a, Rgb b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }
  // Pixels of `area` (output pixels) darker than the given sum of channels.
  int DarkPixels(PixelRect area, int below = 200) const {
    int n = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
      for (int x = area.x; x < area.x + area.w; ++x) {
        Rgb c = Pixel(x, y);
        if (c.r + c.g + c.b < below) ++n;
      }
    return n;
  }
  GameObject* Box(const char* name, Rect r, GameObject* parent = nullptr) {
    return test::Box(scene(), name, r, parent);
  }
  // A white background, and a red button at (480,270) 960x540 with a dark label.
  Text* ButtonScene() {
    GameObject* bg = Box("Background", {0, 0, 1920, 1080});
    bg->AddComponent<Image>()->color = {1, 1, 1, 1};
    GameObject* button = Box("Button", {480, 270, 960, 540});
    button->AddComponent<Image>()->color = {0.8f, 0.1f, 0.1f, 1};
    button->AddComponent<Button>();
    GameObject* label = Box("Label", {0, 0, 960, 540}, button);
    auto* text = label->AddComponent<Text>();
    text->text = "Français";
    text->size = 120;
    text->color = {0.05f, 0.05f, 0.05f, 1};
    scene().Start();
    return text;
  }
  std::string Fixture(const char* name) { return std::string(CP_APP_FIXTURES) + "/" + name; }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
};

const Rgb kWhite{255, 255, 255}, kRed{204, 26, 26}, kBlack{0, 0, 0};

TEST_F(RenderTest, AButtonIsDrawnWhereItsRectangleSaysWithItsText) {
  ButtonScene();
  ASSERT_TRUE(renderer->Draw(scene()));
  // The canvas is 1920x1080 on 640x360: a third. The button covers 160..480 x 90..270.
  EXPECT_TRUE(Near(Pixel(10, 10), kWhite));
  EXPECT_TRUE(Near(Pixel(630, 350), kWhite));
  EXPECT_TRUE(Near(Pixel(158, 180), kWhite));
  EXPECT_TRUE(Near(Pixel(162, 95), kRed));
  EXPECT_TRUE(Near(Pixel(477, 267), kRed));
  EXPECT_TRUE(Near(Pixel(482, 180), kWhite));
  // The label is centred: dark pixels in the middle band, none near the edges.
  EXPECT_GT(DarkPixels({220, 160, 200, 40}), 150);
  EXPECT_EQ(DarkPixels({162, 92, 40, 40}), 0);
  EXPECT_EQ(DarkPixels({0, 0, 150, 360}), 0);
}

TEST_F(RenderTest, ATextColoursAlphaFadesTheText) {
  struct Case {
    float alpha;
    bool visible;
  } cases[] = {{1, true}, {0, false}, {1, true}};
  Text* text = ButtonScene();
  for (const Case& c : cases) {
    text->color.a = c.alpha;
    ASSERT_TRUE(renderer->Draw(scene()));
    EXPECT_EQ(DarkPixels({220, 160, 200, 40}) > 150, c.visible) << "alpha " << c.alpha;
  }
}

TEST_F(RenderTest, HoverPressAndDisabledTintsMultiplyTheButtonsOwnColour) {
  ButtonScene();  // red (204, 26, 26) at 160..480 x 90..270 of the output
  GameObject* button = scene().FindPath("/Button");
  auto* b = button->GetComponent<Button>();
  b->colors.highlightedColor = {0.5f, 1, 1, 1};
  b->colors.pressedColor = {0.25f, 1, 1, 1};
  b->colors.disabledColor = {1, 1, 1, 0};
  PointerInput input;
  struct Step {
    const char* what;
    std::function<void()> act;
    Rgb expected;
  } steps[] = {
      {"normal", [] {}, kRed},
      {"hovered",
       [&] {
         input.Move(scene(), {960, 540});
       },
       Rgb{102, 26, 26}},
      {"pressed",
       [&] {
         input.Down(scene(), {960, 540});
       },
       Rgb{51, 26, 26}},
      {"released",
       [&] {
         input.Up(scene(), {960, 540});
       },
       Rgb{102, 26, 26}},
      {"left",
       [&] {
         input.Move(scene(), {10, 10});
       },
       kRed},
      {"disabled", [&] { b->interactable = false; }, kWhite},
  };
  for (const Step& step : steps) {
    step.act();
    input.Sync(scene());
    Run(0.2f);  // past the fade
    renderer->Draw(scene());
    EXPECT_TRUE(Near(Pixel(170, 100), step.expected))
        << step.what << ": " << Pixel(170, 100).r << "," << Pixel(170, 100).g;
  }
}

TEST_F(RenderTest, TheFocusRingIsDrawnAroundTheFocusedControlOnlyOnceTheKeyboardIsUsed) {
  ButtonScene();
  PointerInput input;
  input.Sync(scene());
  EXPECT_EQ(input.focusRing(), nullptr);
  renderer->Draw(scene(), false, input.focusRing());
  // Just outside the button's left edge (160): white before the ring shows.
  EXPECT_TRUE(Near(Pixel(157, 180), kWhite));
  input.KeyPress(scene(), Key::Tab);
  ASSERT_EQ(input.focusRing(), scene().FindPath("/Button"));
  EXPECT_TRUE(renderer->Draw(scene(), false, input.focusRing()));
  Rgb ring = Pixel(157, 180);
  EXPECT_GT(ring.r, 200);
  EXPECT_LT(ring.b, 60);
  // A press of the pointer hides it again.
  input.Down(scene(), {10, 10});
  input.Up(scene(), {10, 10});
  input.Sync(scene());
  renderer->Draw(scene(), false, input.focusRing());
  EXPECT_TRUE(Near(Pixel(157, 180), kWhite));
}

TEST_F(RenderTest, TheCanvasIsLetterboxedInAnOutputOfAnotherShape) {
  Open(640, 480);  // 4:3: bars above and below (60 pixels each)
  ButtonScene();
  renderer->Draw(scene());
  EXPECT_TRUE(Near(Pixel(320, 30), kBlack));
  EXPECT_TRUE(Near(Pixel(320, 450), kBlack));
  EXPECT_TRUE(Near(Pixel(320, 62), kWhite));
  EXPECT_TRUE(Near(Pixel(170, 160), kRed));  // button top at 60 + 90
  EXPECT_TRUE(Near(Pixel(170, 148), kWhite));
}

TEST_F(RenderTest, AnUnchangedFrameIsNotDrawnAgainAndTextsRenderOnlyWhenChanged) {
  Text* text = ButtonScene();
  EXPECT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->textRenders(), 1);
  EXPECT_FALSE(renderer->Draw(scene()));
  scene().FindPath("/Button")->rect.anchoredPosition.x += 30;  // moves; the text is the same
  EXPECT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->textRenders(), 1);
  text->text = "English";
  EXPECT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->textRenders(), 2);
  text->color = {1, 1, 1, 1};
  EXPECT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->textRenders(), 3);
  EXPECT_TRUE(renderer->Draw(scene(), true));  // forced: drawn, nothing re-rendered
  EXPECT_EQ(renderer->textRenders(), 3);
}

TEST_F(RenderTest, TextsWrapToTheirWidthAndAlign) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  auto* left = Box("Left", {0, 0, 900, 1080})->AddComponent<Text>();
  left->text = "Un deux trois quatre cinq six sept huit neuf dix";
  left->size = 90;
  left->align = TextAlign::Left;
  left->valign = TextVAlign::Top;
  left->color = {0, 0, 0, 1};
  auto* right = Box("Right", {960, 0, 960, 300})->AddComponent<Text>();
  right->text = "Fin";
  right->size = 90;
  right->align = TextAlign::Right;
  right->color = {0, 0, 0, 1};
  scene().Start();
  renderer->Draw(scene());
  // Several lines on the left, all within its 300-pixel width.
  EXPECT_GT(DarkPixels({0, 0, 300, 40}), 50);
  EXPECT_GT(DarkPixels({0, 80, 300, 40}), 50);
  EXPECT_EQ(DarkPixels({302, 0, 10, 360}), 0);
  // "Fin" sits at the right end of its rectangle.
  EXPECT_GT(DarkPixels({580, 30, 60, 40}), 30);
  EXPECT_EQ(DarkPixels({320, 0, 200, 100}), 0);
}

TEST_F(RenderTest, RichTextAndArabicPresentationFormsDraw) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  auto* rich = Box("Rich", {0, 0, 1920, 540})->AddComponent<Text>();
  rich->richText = true;
  rich->size = 100;
  rich->text = "<b>Gras</b> <color=#FF0000>rouge</color>";
  rich->color = {0, 0, 0, 1};
  auto* arabic = Box("Arabic", {0, 540, 1920, 540})->AddComponent<Text>();
  arabic->size = 100;
  arabic->color = {0, 0, 0, 1};
  arabic->text =
      "\xEF\xBB\xA3\xEF\xBA\xAE\xEF\xBA\xA3\xEF\xBA\x91\xEF\xBA\x8E";  // shaped "marhaba"
  scene().Start();
  renderer->Draw(scene());
  int redPixels = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 320; x < 640; ++x)
      if (Near(Pixel(x, y), {255, 0, 0}, 30)) ++redPixels;
  EXPECT_GT(redPixels, 100);
  EXPECT_GT(DarkPixels({0, 0, 320, 180}), 200);    // the bold word
  EXPECT_GT(DarkPixels({0, 180, 640, 180}), 200);  // Arabic glyphs, not empty boxes alone
}

// A chapter name as written in the course (logical order, base letters) that
// needs two lines in its box: the renderer shapes it, its first words on the
// top line. Laid out as one display-order line and then wrapped, the end of
// the name would come first, and the top line would hold the short last word.
TEST_F(RenderTest, ALongArabicTextAsWrittenIsShapedTopLineFirstInsideItsBox) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  GameObject* box = Box("Chapter", {360, 300, 1200, 360});
  box->AddComponent<Image>()->color = {0.85f, 0.9f, 1, 1};
  auto* name = Box("Label", {0, 0, 1200, 360}, box)->AddComponent<Text>();
  name->size = 110;
  name->color = {0, 0, 0, 1};
  const std::string wide = "مشمش";
  const std::string alef = "ا";
  name->text = wide + " " + wide + " " + wide + " " + alef;
  scene().Start();
  // Three wide words fill the first line and the alef is alone on the second.
  const std::string lines = CorrectArabicWrapped(name->text, kArabicDigits, *name);
  ASSERT_EQ(lines.substr(lines.find('\n') + 1), CorrectArabic(alef, kArabicDigits)) << lines;
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(name->text, wide + " " + wide + " " + wide + " " + alef) << "drawn, not rewritten";
  std::string error;
  ASSERT_TRUE(renderer->SavePng(std::string(::testing::TempDir()) + "/arabic_name.png", error))
      << error;
  // The box covers 120..520 x 100..220 of the output; its halves hold the lines.
  const int top = DarkPixels({120, 100, 400, 60}), bottom = DarkPixels({120, 160, 400, 60});
  EXPECT_GT(top, 600);
  EXPECT_GT(bottom, 0);
  EXPECT_LT(bottom * 5, top) << "the short last word is on the bottom line";
  // Nothing spills out of the box.
  EXPECT_EQ(DarkPixels({0, 0, 640, 100}), 0);
  EXPECT_EQ(DarkPixels({0, 220, 640, 140}), 0);
  EXPECT_EQ(DarkPixels({0, 0, 120, 360}), 0);
  EXPECT_EQ(DarkPixels({520, 0, 120, 360}), 0);
}

// SDL_ttf lowers the baseline of a run with a glyph reaching above the
// font's ascent (an alef with a hamza): drawn at the font's ascent, such a run
// sat lower than its neighbours and lost the bottom of its descenders (the
// dots under a yeh, the tail of a qaf), which a typed answer showed.
TEST_F(RenderTest, AnArabicRunWithAHamzaKeepsItsBaselineAndItsDescenders) {
  Open(1920, 1080);  // one canvas unit a pixel
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  const std::string common = "في فريق";
  auto text = [&](const char* name, float y, const std::string& s) {
    auto* t = Box(name, {100, y, 1600, 200})->AddComponent<Text>();
    t->size = 44;
    t->color = {0, 0, 0, 1};
    t->align = TextAlign::Left;
    t->valign = TextVAlign::Bottom;  // the baseline stands where the descenders leave it
    t->text = s;
  };
  text("Plain", 100, common);
  text("Hamza", 400, "أن " + common);  // read first: shown right of the common words
  scene().Start();
  ASSERT_TRUE(renderer->Draw(scene()));
  // The common words take the same rows in both: row by row, the same ink.
  const int width = 150;  // within the common words, left-aligned at x = 100
  int lowest = 0;
  for (int row = 0; row < 200; ++row) {
    const int plain = DarkPixels({100, 100 + row, width, 1});
    EXPECT_NEAR(DarkPixels({100, 400 + row, width, 1}), plain, 2) << "row " << row;
    if (plain > 0) lowest = row;
  }
  // The descenders are drawn whole: ink well below the baseline's row band.
  EXPECT_GT(lowest, 190) << "the qaf's tail reaches the bottom of the box";
}

TEST_F(RenderTest, PicturesAreScaledAndTintedAndAMissingOneShowsItsColour) {
  GameObject* white = Box("White", {0, 0, 960, 540});
  auto* tinted = white->AddComponent<Image>();
  tinted->picture.path = Fixture("white-square.svg");
  tinted->color = {0.1f, 0.7f, 0.2f, 1};
  GameObject* disc = Box("Disc", {960, 0, 960, 540});
  auto* discImage = disc->AddComponent<Image>();
  discImage->picture.path = Fixture("blue-disc.svg");
  discImage->preserveAspect = true;
  GameObject* missing = Box("Missing", {0, 540, 960, 540});
  auto* missingImage = missing->AddComponent<Image>();
  missingImage->picture.path = Fixture("no-such-picture.svg");
  missingImage->color = {0.9f, 0.8f, 0.1f, 1};
  scene().Start();
  renderer->Draw(scene());
  EXPECT_TRUE(Near(Pixel(160, 90), {26, 179, 51}));
  EXPECT_TRUE(Near(Pixel(480, 90), {30, 80, 200}, 10));   // the disc's centre
  EXPECT_FALSE(Near(Pixel(330, 10), {30, 80, 200}, 40));  // outside the disc
  EXPECT_TRUE(Near(Pixel(160, 270), {230, 204, 26}));
  EXPECT_TRUE(
      log.ContainsPrefix("picture " + Fixture("no-such-picture.svg") + " cannot be loaded"));
}

// What the renderer keeps from frame to frame (tinted copies of pictures,
// strips of a fill's colour, measured words) must follow every change: a
// frame after a change shows the change, and going back shows the first look.
TEST_F(RenderTest, KeptTintsFillsAndMeasuresNeverShowAStaleFrame) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  auto* square = Box("Square", {0, 0, 960, 540})->AddComponent<Image>();
  square->picture.path = Fixture("white-square.svg");
  auto* veil = Box("Veil", {960, 0, 960, 540})->AddComponent<Image>();  // a plain fill
  auto* text = Box("Words", {0, 540, 1920, 540})->AddComponent<Text>();
  text->align = TextAlign::Left;
  text->color = {0, 0, 0, 1};
  text->text = "mot mot mot";
  text->size = 60;
  scene().Start();
  struct Step {
    const char* what;
    std::function<void()> change;
    Rgb square, veil;
    bool wideText;  // the words reach past the middle of the output
  } steps[] = {
      {"green, half red",
       [&] {
         square->color = {0.1f, 0.7f, 0.2f, 1};
         veil->color = {1, 0, 0, 0.5f};
       },
       {26, 179, 51},
       {255, 128, 128},
       false},
      {"blue",
       [&] {
         square->color = {0.2f, 0.3f, 0.9f, 1};
       },
       {51, 77, 230},
       {255, 128, 128},
       false},
      {"green again",
       [&] {
         square->color = {0.1f, 0.7f, 0.2f, 1};
       },
       {26, 179, 51},
       {255, 128, 128},
       false},
      {"half blue",
       [&] {
         veil->color = {0, 0, 1, 0.5f};
       },
       {26, 179, 51},
       {128, 128, 255},
       false},
      {"quarter blue",
       [&] {
         veil->color = {0, 0, 1, 0.25f};
       },
       {26, 179, 51},
       {191, 191, 255},
       false},
      {"bigger words", [&] { text->size = 200; }, {26, 179, 51}, {191, 191, 255}, true},
      {"smaller words", [&] { text->size = 60; }, {26, 179, 51}, {191, 191, 255}, false},
      {"other words",
       [&] { text->text = "mot mot mot mot mot mot mot mot"; },
       {26, 179, 51},
       {191, 191, 255},
       true},
  };
  for (const Step& step : steps) {
    step.change();
    ASSERT_TRUE(renderer->Draw(scene())) << step.what;
    EXPECT_TRUE(Near(Pixel(160, 90), step.square)) << step.what;
    EXPECT_TRUE(Near(Pixel(480, 90), step.veil, 8)) << step.what;
    EXPECT_EQ(DarkPixels({330, 180, 310, 180}) > 0, step.wideText) << step.what;
  }
  // A fill fading through many colours (more than are kept) shows each.
  for (int i = 0; i <= 40; ++i) {
    veil->color = {i / 40.0f, 0, 1 - i / 40.0f, 0.5f};
    ASSERT_TRUE(renderer->Draw(scene()));
    const int red = static_cast<int>(std::lround(255 - 127.5 * (1 - i / 40.0)));
    const int blue = static_cast<int>(std::lround(255 - 127.5 * (i / 40.0)));
    ASSERT_TRUE(Near(Pixel(480, 90), {red, 128, blue}, 8)) << i;
  }
}

// The fonts of the scene's texts are opened and their letters loaded between
// frames, after the scene loads: a panel switched on later draws its texts
// without opening a font on its frame, Arabic ones too when the scene writes
// Arabic anywhere. A size no text had is opened when it is first drawn.
TEST_F(RenderTest, TextsShownLaterFindTheirFontsReadied) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  GameObject* choice = Box("Choice", {0, 0, 1920, 200});  // not shown at first
  auto* language = Box("Language", {0, 0, 1920, 200}, choice)->AddComponent<Text>();
  language->text = "\u0627\u0644\u0639\u0631\u0628\u064a\u0629";  // "Arabic", as written
  language->size = 40;
  choice->SetActive(false);
  GameObject* panel = Box("Panel", {0, 200, 1920, 880});
  auto* title = Box("Title", {0, 0, 1920, 300}, panel)->AddComponent<Text>();
  title->text = "Bonjour";
  title->size = 110;
  title->bold = true;
  title->color = {0, 0, 0, 1};
  auto* line = Box("Line", {0, 300, 1920, 300}, panel)->AddComponent<Text>();
  line->size = 75;
  line->color = {0, 0, 0, 1};
  panel->SetActive(false);
  scene().Start();
  ASSERT_TRUE(renderer->Draw(scene()));
  const int atStart = renderer->lateFonts();  // the first frame's own texts
  Run(0.5f);                                  // frames: the fonts are readied meanwhile
  panel->SetActive(true);
  line->text = "\u0645\u0631\u062d\u0628\u0627";  // an Arabic line, set when shown
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->lateFonts(), atStart);
  EXPECT_GT(DarkPixels({0, 70, 640, 100}), 100);  // the title
  EXPECT_GT(DarkPixels({0, 170, 640, 100}), 50);  // the Arabic line
  title->size = 130;                              // no text of the scene had this size
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->lateFonts(), atStart + 1);
  EXPECT_GT(DarkPixels({0, 70, 640, 100}), 100);
}

// A picture in an Image that does not keep its aspect is rasterized stretched
// to the rectangle, and one that keeps it is centred at its own size.
TEST_F(RenderTest, APictureIsRasterizedToTheShapeItIsDrawnIn) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  auto* wide = Box("Wide", {0, 0, 1920, 300})->AddComponent<Image>();
  wide->picture.path = Fixture("white-square.svg");
  wide->color = {0.1f, 0.7f, 0.2f, 1};
  auto* kept = Box("Kept", {0, 480, 1920, 600})->AddComponent<Image>();
  kept->picture.path = Fixture("blue-disc.svg");
  kept->preserveAspect = true;
  scene().Start();
  ASSERT_TRUE(renderer->Draw(scene()));
  const std::vector<RasterKey> ready = renderer->ReadyPictures();
  EXPECT_NE(
      std::find(ready.begin(), ready.end(), RasterKey{Fixture("white-square.svg"), 640, 100, true}),
      ready.end());
  EXPECT_NE(std::find(ready.begin(), ready.end(), RasterKey{Fixture("blue-disc.svg"), 640, 200}),
            ready.end());
  // The square's colour reaches both ends of the wide rectangle.
  EXPECT_TRUE(Near(Pixel(2, 50), {26, 179, 51}));
  EXPECT_TRUE(Near(Pixel(637, 50), {26, 179, 51}));
  EXPECT_TRUE(Near(Pixel(320, 260), {30, 80, 200}, 10));  // the disc's centre
  EXPECT_TRUE(Near(Pixel(20, 260), kWhite));              // beside the disc
}

TEST_F(RenderTest, AFadingViewBlendsItsSubtree) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  GameObject* view = Box("View", {0, 0, 1920, 1080});
  auto* ui = view->AddComponent<UIView>();
  ui->startHidden = true;
  ui->showDuration = 1;
  GameObject* panel = Box("Panel", {0, 0, 960, 1080}, view);
  panel->AddComponent<Image>()->color = {0, 0, 0, 1};
  scene().Start();
  ui->Show();
  Run(0.5f);
  renderer->Draw(scene());
  Rgb c = Pixel(100, 100);
  EXPECT_NEAR(c.r, 128, 8);
  Run(0.6f);
  renderer->Draw(scene());
  EXPECT_TRUE(Near(Pixel(100, 100), kBlack));
}

TEST_F(RenderTest, ASliderFillsToItsValueAndAFocusedFieldShowsACaret) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  auto* slider = Box("Slider", {0, 0, 1920, 90})->AddComponent<Slider>();
  slider->value = 0.5f;
  GameObject* field = Box("Field", {300, 600, 1200, 150});
  field->AddComponent<Image>()->color = {0.9f, 0.9f, 0.9f, 1};
  auto* input = field->AddComponent<InputField>();
  GameObject* textObject = Box("Text", {20, 0, 1160, 150}, field);
  auto* text = textObject->AddComponent<Text>();
  text->align = TextAlign::Left;
  text->color = {0, 0, 0, 1};
  input->textComponent = text;
  scene().Start();
  renderer->Draw(scene());
  EXPECT_TRUE(Near(Pixel(100, 15), {51, 140, 242}, 10));   // fill, left of the value
  EXPECT_FALSE(Near(Pixel(500, 15), {51, 140, 242}, 40));  // track, right of it
  EXPECT_EQ(DarkPixels({105, 200, 400, 50}, 120), 0);      // no caret yet
  input->Focus();
  renderer->Draw(scene());
  EXPECT_GE(DarkPixels({105, 205, 10, 40}, 120), 8);  // the caret at the text's start
  // Typed text: the caret follows it, and moves back with the field's caret.
  text->size = 90;
  input->InsertText("--");
  renderer->Draw(scene());
  int afterText = 0;
  for (int x = 200; x > 106; --x)
    if (DarkPixels({x, 205, 1, 40}, 120) > 0) {
      afterText = x;  // the caret, right of the typed dashes
      break;
    }
  ASSERT_GT(afterText, 115);
  input->MoveCaretToStart();
  renderer->Draw(scene());
  EXPECT_EQ(DarkPixels({afterText, 205, 1, 40}, 120), 0);
  EXPECT_GE(DarkPixels({105, 205, 4, 40}, 120), 8);
}

// A panel switched on later: its own picture, and a picture its component
// puts into one of its Images when it is switched on (a background).
TEST_F(RenderTest, APictureShownForTheFirstTimeIsAlreadyRasterizedAtTheSizeItIsDrawn) {
  RegisterAllComponents();
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  GameObject* panel = Box("Panel", {0, 0, 1920, 1080});
  GameObject* back = Box("Back", {0, 0, 1920, 540}, panel);
  Image* backImage = back->AddComponent<Image>();
  auto* changer = panel->AddComponent<ChangeBackground>();
  changer->backgroundComponent = backImage;
  changer->defaultBackgroundImage.path = Fixture("flag.svg");
  GameObject* disc = Box("Disc", {480, 540, 960, 540}, panel);
  auto* discImage = disc->AddComponent<Image>();
  discImage->picture.path = Fixture("blue-disc.svg");
  discImage->preserveAspect = true;
  panel->SetActive(false);
  scene().Start();
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_TRUE(Near(Pixel(320, 270), kWhite));
  // The threads rasterize what the scene will show while the panel is off.
  ASSERT_TRUE(renderer->WaitForPictures(10));
  const std::vector<RasterKey> ready = renderer->ReadyPictures();
  auto has = [&](const RasterKey& k) {
    return std::find(ready.begin(), ready.end(), k) != ready.end();
  };
  EXPECT_TRUE(has({Fixture("blue-disc.svg"), 320, 180}));
  // The background fills its rectangle: rasterized stretched to it.
  EXPECT_TRUE(has({Fixture("flag.svg"), 640, 180, true}));

  panel->SetActive(true);
  EXPECT_EQ(backImage->picture.path, Fixture("flag.svg"));
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->latePictures(), 0);
  EXPECT_TRUE(Near(Pixel(320, 270), {30, 80, 200}, 10));  // the disc's centre
  EXPECT_TRUE(Near(Pixel(100, 90), {14, 124, 102}, 10));  // the flag's green
}

TEST_F(RenderTest, AFrameWaitingForAPictureKeepsTheLastOneOnScreenUntilItIsReady) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  GameObject* disc = Box("Disc", {0, 0, 1920, 1080});
  auto* image = disc->AddComponent<Image>();
  image->preserveAspect = true;
  scene().Start();
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_TRUE(Near(Pixel(320, 180), kWhite));
  // A picture no plan knew of: asked for by the frame that needs it, while the
  // picture threads are held, so that it is surely not ready for that frame.
  renderer->HoldPictureWork(true);
  image->picture.path = Fixture("blue-disc.svg");
  EXPECT_FALSE(renderer->Draw(scene()));
  EXPECT_TRUE(Near(Pixel(320, 180), kWhite)) << "a held frame leaves the last one as it was";
  EXPECT_FALSE(renderer->Draw(scene()));
  EXPECT_TRUE(Near(Pixel(320, 180), kWhite));
  // Once it is rasterized, the next frame shows it.
  renderer->HoldPictureWork(false);
  int held = 0;
  while (!renderer->Draw(scene())) {
    ++held;
    EXPECT_TRUE(Near(Pixel(320, 180), kWhite)) << "a held frame leaves the last one as it was";
    ASSERT_LT(held, 100000);
    SDL_Delay(1);
  }
  EXPECT_EQ(renderer->latePictures(), 1);
  EXPECT_TRUE(Near(Pixel(320, 180), {30, 80, 200}, 10));
}

// Scripted play drawing each frame: its first frame waits for no picture
// either; the output keeps what it held until the screen can show whole.
TEST_F(RenderTest, AFirstFrameThatWaitsForNoPictureDrawsNothingUntilItsPicturesAreReady) {
  renderer->SetFirstFrameWaits(false);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 255, 0));
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  Box("Disc", {0, 0, 1920, 1080})->AddComponent<Image>()->picture.path = Fixture("blue-disc.svg");
  // The picture threads are held, so that the first frame surely comes before
  // the picture is rasterized, however the machine schedules them.
  renderer->HoldPictureWork(true);
  scene().Start();
  EXPECT_FALSE(renderer->Draw(scene()));
  EXPECT_TRUE(Near(Pixel(320, 180), {0, 255, 0})) << "nothing is drawn while it is held";
  renderer->HoldPictureWork(false);
  int held = 0;
  while (!renderer->Draw(scene())) {
    ++held;
    EXPECT_TRUE(Near(Pixel(320, 180), {0, 255, 0})) << "nothing is drawn while it is held";
    ASSERT_LT(held, 100000);
    SDL_Delay(1);
  }
  EXPECT_TRUE(Near(Pixel(320, 180), {30, 80, 200}, 10));
  EXPECT_TRUE(Near(Pixel(2, 2), kWhite));
}

// The player's first frame is the screen fade's opaque cover: what lies
// beneath it is not drawn, so that frame waits for none of its pictures.
TEST_F(RenderTest, AFrameAllUnderAnOpaqueCoverWaitsForNoPictureBeneathIt) {
  GameObject* disc = Box("Disc", {0, 0, 1920, 1080});
  disc->AddComponent<Image>()->picture.path = Fixture("blue-disc.svg");
  GameObject* cover = Box("Cover", {0, 0, 1920, 1080});
  Image* fill = cover->AddComponent<Image>();
  fill->color = {0.1f, 0.1f, 0.2f, 1};
  scene().Start();
  ASSERT_TRUE(renderer->Draw(scene()));
  EXPECT_EQ(renderer->latePictures(), 0);
  EXPECT_TRUE(Near(Pixel(320, 180), {26, 26, 51}, 3));
  // A cover that lets the screen through is no cover: the picture is drawn.
  fill->color.a = 0.5f;
  ASSERT_TRUE(renderer->Draw(scene(), true));
  EXPECT_FALSE(Near(Pixel(320, 180), {26, 26, 51}, 3));
}

TEST_F(RenderTest, AScreenshotIsAPngWithTheSamePixels) {
  ButtonScene();
  renderer->Draw(scene());
  std::string path = dataDir.str() + "/shots/button.png";
  std::string error;
  ASSERT_TRUE(renderer->SavePng(path, error)) << error;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  EXPECT_EQ(shot->w, 640);
  EXPECT_EQ(shot->h, 360);
  EXPECT_TRUE(Near(PixelOf(shot, 10, 10), kWhite));
  EXPECT_TRUE(Near(PixelOf(shot, 170, 100), kRed));
  SDL_FreeSurface(shot);
}

// Where the dark pixels of `area` (output pixels) reach: {minX, minY, maxX, maxY}.
struct Reach {
  int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

TEST_F(RenderTest, ATextThatCannotFitIsDrawnSmallerThenCutAndStaysInItsBox) {
  struct Case {
    const char* name;
    int words;
    bool wrap;
  };
  const Case cases[] = {
      {"a few lines too many: smaller", 14, true},
      {"far too long: cut at the end of its last line", 200, true},
      {"one line too wide: smaller", 5, false},
      {"one line far too wide: cut", 40, false},
  };
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  // A one-line button's caption: 600x120 canvas units at 120,300 (200x40 pixels at 40,100).
  auto* text = Box("Caption", {120, 300, 600, 120})->AddComponent<Text>();
  text->size = 48;
  text->color = {0, 0, 0, 1};
  scene().Start();
  for (const Case& c : cases) {
    text->text.clear();
    for (int i = 0; i < c.words; ++i) text->text += (i ? " mot" : "mot") + std::to_string(i);
    text->wrap = c.wrap;
    renderer->Draw(scene(), true);
    Reach r;
    int inside = 0;
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) {
        const Rgb p = Pixel(x, y);
        if (p.r + p.g + p.b >= 200) continue;
        r = {std::min(r.minX, x), std::min(r.minY, y), std::max(r.maxX, x), std::max(r.maxY, y)};
        ++inside;
      }
    EXPECT_GT(inside, 100) << c.name;
    // Within the box (a pixel or two for the glyphs' edges), not spilling above or below.
    EXPECT_GE(r.minX, 38) << c.name;
    EXPECT_LE(r.maxX, 242) << c.name;
    EXPECT_GE(r.minY, 96) << c.name;
    EXPECT_LE(r.maxY, 144) << c.name;
  }
}

TEST_F(RenderTest, ACourseTextBoxNarrowerThanTheRectangleIsWhereTheLinesWrap) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  // A 760 wide panel text at 1080,120 that shows its cases in a 380 wide box.
  auto* text = Box("Text", {1080, 120, 760, 640})->AddComponent<Text>();
  text->text = "سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب";
  text->size = 40;
  text->color = {0, 0, 0, 1};
  text->textBox = {380, 640};
  scene().Start();
  renderer->Draw(scene(), true);
  // Centred in the rectangle: 1270..1650 canvas units, 423..550 pixels.
  EXPECT_GT(DarkPixels({425, 40, 124, 213}), 200);
  EXPECT_EQ(DarkPixels({360, 40, 60, 213}), 0);
  EXPECT_EQ(DarkPixels({556, 40, 60, 213}), 0);
}

TEST_F(RenderTest, OnAMirroredScreenATextAlignsToItsStartSide) {
  GameObject* bg = Box("Background", {0, 0, 1920, 1080});
  bg->AddComponent<Image>()->color = {1, 1, 1, 1};
  auto* text = Box("Label", {0, 0, 960, 300})->AddComponent<Text>();
  text->text = "Fin";
  text->size = 90;
  text->align = TextAlign::Left;
  text->color = {0, 0, 0, 1};
  scene().Start();
  renderer->Draw(scene(), true);
  EXPECT_GT(DarkPixels({0, 30, 60, 40}), 30);  // at the left of the left half
  scene().direction = LayoutDirection::RightToLeft;
  ASSERT_TRUE(renderer->Draw(scene()));
  // The rectangle now fills the right half, and the text stands at its right end.
  EXPECT_EQ(DarkPixels({0, 0, 320, 360}), 0);
  EXPECT_GT(DarkPixels({580, 30, 60, 40}), 30);
  EXPECT_EQ(DarkPixels({320, 0, 200, 100}), 0);
}

}  // namespace
}  // namespace cp::player
