#include "renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "image_library.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/text/arabic_logical.h"
#include "platform/ui/accessibility.h"
#include "platform/text/arabic_shaper.h"
#include "platform/text/fonts.h"
#include "platform/text/utf8.h"
#include "platform/ui/view.h"
#include "script_runs.h"

namespace cp::player {

// ---------------------------------------------------------------------------
// Colours and small helpers.

namespace {

constexpr SDL_Color kBars{0, 0, 0, 255};
constexpr Color kCanvasBackground{0.13f, 0.14f, 0.16f, 1};
constexpr Color kTrackColor{0.78f, 0.8f, 0.84f, 1};
constexpr Color kFillColor{0.2f, 0.55f, 0.95f, 1};
constexpr Color kHandleColor{1, 1, 1, 1};
constexpr Color kHandleEdge{0.25f, 0.27f, 0.3f, 1};
// Frames a cached text or picture may stay unused before it is freed.
constexpr uint64_t kKeepFrames = 600;
// Measured widths kept (words of every text drawn, per font) before the
// memo starts afresh.
constexpr size_t kMaxWidths = 20000;
// Marks the font cache key of a font set for Arabic runs (beyond TTF_STYLE_*).
constexpr int kArabicFontKey = 0x100;
// The pixel format pictures are rasterized into and their textures have.
constexpr uint32_t kPictureFormat = SDL_PIXELFORMAT_ARGB8888;
// The work done ahead of need between frames (made textures, the scene's
// walk, fonts readied) takes a few milliseconds a frame together, so that a
// frame that also changes the screen stays within its 16.7 ms.
// Pixels of finished pictures made into textures per frame ahead of need
// (a full-screen picture at 1080p is 8 MB; 1 MB takes about 1.5 ms).
constexpr size_t kUploadBytesPerFrame = 1u << 20;
// How long a frame walks the scene for the pictures it will draw.
constexpr double kPlanSecondsPerFrame = 0.001;
// How long a frame readies fonts of the scene's texts ahead of need.
constexpr double kWarmSecondsPerFrame = 0.001;
// What a font readied ahead lays out and draws once: the letters most texts
// are made of, so that their glyphs are loaded before a frame needs them.
constexpr const char* kWarmLetters =
    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 "
    "\u00e9\u00e8\u00ea\u00e0\u00e2\u00e7\u00f4\u00ee\u00f9\u00c9 .,;:!?'\"()-%/+";
// The same for the fonts set for Arabic runs: each letter in its four forms
// (repeated within a word and alone), with marks and the lam-alef ligatures.
const std::string& ArabicWarmLetters() {
  static const std::string letters = [] {
    const char32_t base[] =
        U"\u0627\u0628\u062a\u062b\u062c\u062d\u062e\u062f\u0630\u0631"
        U"\u0632\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063a\u0641"
        U"\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064a\u0621\u0622"
        U"\u0623\u0624\u0625\u0626\u0629\u0649";
    std::u32string text;
    for (char32_t c : std::u32string_view(base)) text += std::u32string{c, c, c, U' ', c, U' '};
    text +=
        U"\u0628\u064e \u0628\u064f \u0628\u0650 \u0628\u0651\u064e \u0628\u0652 "
        U"\u0628\u064b \u0644\u0627 \u0644\u0623 \u0644\u0625 \u0644\u0622 "
        U"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669";
    return EncodeUtf8(text);
  }();
  return letters;
}

// How long a frame that must show its pictures (the first, a forced one)
// waits for one before it shows its colour instead.
constexpr double kPictureWaitSeconds = 5.0;

Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Where a line sits in the free space: 0 at the start, 1 at the end.
float AlignFactor(TextAlign a) {
  return a == TextAlign::Left ? 0 : a == TextAlign::Right ? 1 : 0.5f;
}
float AlignFactor(TextVAlign a) {
  return a == TextVAlign::Top ? 0 : a == TextVAlign::Bottom ? 1 : 0.5f;
}

bool IsSvg(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".svg";
}

// Whether a visual's rectangle shows at all: inside its clip and the output.
bool Shows(const PixelRect& p, const PixelRect& clip, Vec2 output) {
  return p.w > 0 && p.h > 0 && p.x < clip.x + clip.w && clip.x < p.x + p.w &&
         p.y < clip.y + clip.h && clip.y < p.y + p.h && p.x < output.x && p.y < output.y &&
         p.x + p.w > 0 && p.y + p.h > 0;
}

// Order-dependent hash of the frame's contents.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) { h = (h ^ v) * 1099511628211ull + 0x9e3779b97f4a7c15ull; }
  void Add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<uint64_t>(bits));
  }
  void Add(const std::string& s) { Add(static_cast<uint64_t>(std::hash<std::string>{}(s))); }
  void Add(const Color& c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
  void Add(const Rect& r) { Add(r.x), Add(r.y), Add(r.w), Add(r.h); }
};

// How far a run's glyphs reach above and below its baseline, at least the
// font's ascent and the rest of its line. SDL_ttf lowers a run's baseline
// inside what it renders by as much as a glyph reaches above the font's
// ascent (an Arabic letter with a hamza), and lengthens it for one reaching
// below: a line is made as tall as its runs reach, and each run is placed by
// its own baseline.
struct RunExtent {
  int above = 0, below = 0;
};
RunExtent ExtentOf(TTF_Font* font, std::string_view text) {
  RunExtent e{TTF_FontAscent(font), TTF_FontLineSkip(font) - TTF_FontAscent(font)};
  for (char32_t cp : DecodeUtf8(text)) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(cp), &minX, &maxX, &minY, &maxY, &advance) ==
        0) {
      e.above = std::max(e.above, maxY);
      e.below = std::max(e.below, -minY);
    }
  }
  return e;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cache records.

struct Renderer::TextParams {
  std::string text;
  std::string font;
  TextStyle base;
  bool rich = false;
  bool wrap = true;
  float width = 0;  // canvas units: the rectangle's width
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  friend bool operator==(const TextParams&, const TextParams&) = default;
};

struct Renderer::TextBlock {
  TextParams params;
  float scale = 0;
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;  // laid-out size in pixels
  int texW = 0;      // texture width (a little wider, for slanted glyphs)
  // End of the last line in block pixels, for the caret.
  float caretX = 0, caretY = 0, caretH = 0;
  int lines = 0;
  float firstLineLeft = 0;
  uint64_t lastUsed = 0;
};

struct Renderer::Picture {
  // A copy in a button's tint (a software renderer blends a tinted copy
  // several times slower than a plain one).
  struct Tinted {
    SDL_Color tint;
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
  };
  SDL_Texture* texture = nullptr;  // null while not ready, or when the file failed
  std::vector<Tinted> tinted;      // the tints it was drawn in lately
  int w = 0, h = 0;
  bool opaque = false;   // copied without blending when drawn at full opacity
  bool ready = false;    // rasterized and taken from the pool
  bool planned = false;  // part of the scene's plan: kept while the scene lasts
  bool late = false;     // a frame needed it before it was rasterized (counted once)
  uint64_t lastUsed = 0;
};

// ---------------------------------------------------------------------------
// Set-up.

Renderer::Renderer(SDL_Renderer* renderer) : sdl_(renderer) {
  if (!TTF_WasInit() && TTF_Init() != 0)
    Log::Error(std::string("text rendering: ") + TTF_GetError());
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
              (info.flags & SDL_RENDERER_TARGETTEXTURE);
  // A frame kept on screen for a picture is drawn once the picture is done,
  // even when the player is resting in its event wait.
  wakeEvent_ = SDL_RegisterEvents(1);
  pool_ = std::make_unique<RasterPool>(kPictureFormat, [this] {
    if (!holding_.load() || wakeEvent_ == static_cast<uint32_t>(-1)) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  });
  frameHook_ = Engine::Get().AddFrameHook([this] {
    if (const Scene* scene = Engine::Get().scene()) {
      Prepare(*scene);
      WarmFonts(kWarmSecondsPerFrame);  // between frames drawn, not in them
    }
  });
  growthHook_ = Engine::Get().AddFrameHook(
      [this] {
        if (Scene* scene = Engine::Get().scene()) GrowBoxes(*scene);
      },
      Engine::HookAt::FrameEnd);
}

Renderer::~Renderer() {
  Engine::Get().RemoveFrameHook(frameHook_);
  Engine::Get().RemoveFrameHook(growthHook_);
  pool_.reset();
  for (auto& [key, block] : texts_) {
    if (block->texture) SDL_DestroyTexture(block->texture);
    delete block;
  }
  for (auto& [key, pic] : pictures_) FreePicture(pic);
  for (auto& [rgb, fill] : fills_) SDL_DestroyTexture(fill);
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
}

TTF_Font* Renderer::OpenFont(const std::string& file, int px) {
  // The file is read once and its fonts of every size read glyphs from
  // memory: opened from the file, each glyph a frame first needs costs a
  // seek and a read.
  auto [it, added] = fontFiles_.try_emplace(file);
  if (added) {
    size_t size = 0;
    if (void* data = SDL_LoadFile(file.c_str(), &size)) {
      it->second.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
      SDL_free(data);
    }
  }
  const std::vector<char>& bytes = it->second;
  if (bytes.empty()) return TTF_OpenFont(file.c_str(), px);  // sets the error to report
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  return rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
}

int Renderer::TextWidth(TTF_Font* font, const std::string& text) {
  if (!font || text.empty()) return 0;
  // Words recur from text to text (and spaces in every one): each is
  // measured, which shapes it, once per font.
  if (widths_.size() > kMaxWidths) widths_.clear();
  auto [it, added] = widths_.try_emplace(WidthKey{font, text}, 0);
  if (added) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0) it->second = w;
  }
  return it->second;
}

Renderer::FontKey Renderer::KeyOf(const std::string& path, const TextStyle& style,
                                  bool arabic) const {
  int px = std::max(1, static_cast<int>(std::lround(style.size * view_.scale())));
  bool defaultFont = path.empty();
  // The default family has a bold file; other fonts get a synthesized bold.
  int ttfStyle =
      (style.italic ? TTF_STYLE_ITALIC : 0) | (style.bold && !defaultFont ? TTF_STYLE_BOLD : 0);
  // Arabic runs get a font object of their own, set for right-to-left Arabic.
  return {defaultFont ? DefaultFontPath(style.bold) : path, px,
          ttfStyle | (arabic ? kArabicFontKey : 0)};
}

TTF_Font* Renderer::FontFor(const std::string& path, const TextStyle& style, bool arabic) {
  auto key = KeyOf(path, style, arabic);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const bool defaultFont = path.empty();
  const auto& [file, px, keyStyle] = key;
  const int ttfStyle = keyStyle & ~kArabicFontKey;
  if (drawing_) ++lateFonts_;
  if (arabic && !arabicShown_) {
    // The first Arabic: the other sizes' Arabic fonts are readied from now on.
    arabicShown_ = true;
    QueueWarming(true);
  }
  TTF_Font* font = OpenFont(file, px);
  if (!font && !defaultFont) {
    Log::Warning("font " + file + " cannot be opened; using the default font");
    font = OpenFont(DefaultFontPath(), px);
  }
  if (!font) {
    Log::Error(std::string("font cannot be opened: ") + TTF_GetError());
  } else {
    TTF_SetFontStyle(font, ttfStyle);
    // Texts arrive in display order, laid out left to right; the Arabic runs
    // cut from them come back in logical order (script_runs.h) and are laid
    // out right to left with the Arabic script, so that the font places the
    // marks and forms the ligatures.
    if (arabic) {
      TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
      TTF_SetFontScriptName(font, "Arab");
    } else {
      TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  fonts_[key] = font;
  return font;
}

// ---------------------------------------------------------------------------
// The frame.

uint64_t Renderer::Fingerprint(const Scene& scene) {
  Hasher h;
  h.Add(view_.outputSize().x), h.Add(view_.outputSize().y);
  h.Add(scene.canvasSize.x), h.Add(scene.canvasSize.y);
  h.Add(static_cast<uint64_t>(numerals_));
  for (size_t i = 0; i < visuals_.size(); ++i) {
    const Visual& v = visuals_[i];
    h.Add(reinterpret_cast<uint64_t>(v.object));
    h.Add(v.rect), h.Add(v.alpha), h.Add(v.clip);
    h.Add(static_cast<uint64_t>(v.mirrored));
    // What is not drawn cannot change the frame (its place is hashed above:
    // once it moves into view, the frame differs).
    if (!mayShow_[i]) continue;
    for (auto& c : v.object->components()) {
      if (auto* image = dynamic_cast<const Image*>(c.get())) {
        h.Add(image->picture.path), h.Add(TintedColor(*image));
        h.Add(static_cast<uint64_t>(image->preserveAspect));
      } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
        h.Add(text->text), h.Add(text->font.path), h.Add(static_cast<float>(text->size));
        h.Add(Accessibility().TextScale());
        h.Add(text->color);
        h.Add(static_cast<uint64_t>(text->align)), h.Add(static_cast<uint64_t>(text->valign));
        h.Add(static_cast<uint64_t>(text->wrap | text->bold << 1 | text->italic << 2 |
                                    text->richText << 3));
      } else if (auto* slider = dynamic_cast<const Slider*>(c.get())) {
        h.Add(slider->NormalizedValue());
      } else if (auto* field = dynamic_cast<const InputField*>(c.get())) {
        h.Add(field->text), h.Add(static_cast<uint64_t>(field->IsFocused()));
        h.Add(static_cast<uint64_t>(field->CaretPosition()));
      }
    }
  }
  return h.h;
}

bool Renderer::Draw(const Scene& scene, bool force, const GameObject* focusRing) {
  CollectVisuals(scene, visuals_);
  return DrawCollected(scene, force, focusRing);
}

bool Renderer::Draw(const Scene& scene, const std::vector<Visual>& visuals, bool force,
                    const GameObject* focusRing) {
  visuals_.assign(visuals.begin(), visuals.end());
  return DrawCollected(scene, force, focusRing);
}

void Renderer::UpdateView(const Scene& scene) {
  numerals_ = scene.digits == DigitStyle::ArabicIndic ? kArabicDigits : kLatinDigits;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(sdl_, &outW, &outH);
  view_ = CanvasView(scene.canvasSize, {static_cast<float>(outW), static_cast<float>(outH)});
}

bool Renderer::DrawCollected(const Scene& scene, bool force, const GameObject* focusRing) {
  UpdateView(scene);
  // Finished pictures this frame does not show become textures between
  // frames (the engine's call of Prepare), not in this one.
  Plan(scene);
  FindShown();
  CollectTints();
  const Visual* ring = focusRing ? FindVisual(visuals_, focusRing) : nullptr;
  uint64_t fp = Fingerprint(scene) ^ std::hash<std::string>{}(notice_);
  if (ring) {
    Hasher h{fp};
    h.Add(ring->rect);
    fp = h.h;
  }
  if (!force && drawnOnce_ && fp == lastFingerprint_) return false;
  // A screen shows whole: until its pictures are ready the last frame stays.
  // The first frame has none to keep (it waits, unless told not to), and a
  // forced one must show now. What lies under an opaque cover is neither
  // waited for nor drawn.
  const size_t first = FirstUncovered();
  const bool wait = force || (!drawnOnce_ && firstFrameWaits_);
  if (!PicturesReady(wait ? Missing::WaitForThem : Missing::KeepLastFrame, kPictureWaitSeconds,
                     first, &latePictures_)) {
    holding_ = true;
    return false;
  }
  holding_ = false;
  lastFingerprint_ = fp;
  drawnOnce_ = true;
  ++frame_;

  // The text components of focused input fields get a caret. A field's text
  // shows what is typed, as the field's own code presents it.
  caretTexts_.clear();
  fieldTexts_.clear();
  for (const Visual& v : visuals_)
    if (auto* field = v.object->GetComponent<InputField>())
      if (Text* t = field->textComponent.get()) {
        fieldTexts_.push_back(t);
        if (field->IsFocused()) caretTexts_.push_back({t, field});
      }

  drawing_ = true;
  SDL_RenderSetClipRect(sdl_, nullptr);
  const PixelRect area = view_.CanvasArea();
  const bool letterboxed =
      area.x > 0 || area.y > 0 || area.w < view_.outputSize().x || area.h < view_.outputSize().y;
  if (letterboxed) {
    SDL_SetRenderDrawColor(sdl_, kBars.r, kBars.g, kBars.b, kBars.a);
    SDL_RenderClear(sdl_);
  }
  if (first == 0) FillRect({0, 0, scene.canvasSize.x, scene.canvasSize.y}, kCanvasBackground, 1);
  for (size_t i = first; i < visuals_.size(); ++i)
    if (mayShow_[i]) DrawVisual(visuals_[i]);
  SDL_RenderSetClipRect(sdl_, nullptr);
  if (ring) DrawFocusRing(ring->rect);
  DrawNotice(scene);
  drawing_ = false;
  if (frame_ % 120 == 0) Evict();
  return true;
}

void Renderer::FindShown() {
  mayShow_.resize(visuals_.size());
  for (size_t i = 0; i < visuals_.size(); ++i) mayShow_[i] = MayShow(visuals_[i]);
}

void Renderer::CollectTints() {
  // The buttons' transition tints, for the pictures they tint.
  tints_.clear();
  for (const Visual& v : visuals_)
    for (auto& c : v.object->components())
      if (auto* button = dynamic_cast<const Button*>(c.get());
          button && button->IsActiveAndEnabled())
        if (const Image* image = button->TintedImage())
          tints_.emplace_back(image, button->TransitionTint());
}

bool Renderer::WaitForScreen(const Scene& scene, const std::vector<Visual>& visuals,
                             double seconds) {
  visuals_.assign(visuals.begin(), visuals.end());
  UpdateView(scene);
  Prepare(scene);
  FindShown();
  CollectTints();
  return PicturesReady(Missing::WaitForThem, seconds, FirstUncovered());
}

void Renderer::SetNotice(std::string text) {
  notice_ = std::move(text);
}

void Renderer::DrawNotice(const Scene& scene) {
  if (notice_.empty()) return;
  constexpr float kBandHeight = 120;
  constexpr float kMargin = 32;
  const Rect band{0, 0, scene.canvasSize.x, kBandHeight};
  FillRect(band, {0.62f, 0.11f, 0.11f, 0.95f}, 1);
  Visual v;
  v.rect = {kMargin, 0, scene.canvasSize.x - 2 * kMargin, kBandHeight};
  v.clip = band;
  TextParams p{notice_,
               "",
               TextStyle{true, false, {1, 1, 1, 1}, 30},
               false,
               true,
               v.rect.w,
               TextAlign::Center,
               TextVAlign::Middle};
  DrawText(&notice_, p, v, false);
}

void Renderer::SetClip(const Rect& clip) {
  PixelRect area = view_.CanvasArea();
  PixelRect c = view_.ToOutput(Intersect(clip, {-1e5f, -1e5f, 2e5f, 2e5f}));
  // Only the scroll views' clips matter; the generous root clip is no clip.
  if (c.x <= area.x && c.y <= area.y && c.x + c.w >= area.x + area.w &&
      c.y + c.h >= area.y + area.h) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    return;
  }
  SDL_Rect r{c.x, c.y, std::max(0, c.w), std::max(0, c.h)};
  SDL_RenderSetClipRect(sdl_, &r);
}

void Renderer::FreePicture(Picture* pic) {
  if (pic->texture) SDL_DestroyTexture(pic->texture);
  for (const Picture::Tinted& t : pic->tinted) SDL_DestroyTexture(t.texture);
  delete pic;
}

SDL_Texture* Renderer::TintedTexture(Picture& pic, SDL_Color tint) {
  if (!software_ || !pic.texture) return nullptr;
  for (Picture::Tinted& t : pic.tinted)
    if (t.tint.r == tint.r && t.tint.g == tint.g && t.tint.b == tint.b) {
      t.lastUsed = frame_;
      return t.texture;
    }
  SDL_Texture* copy =
      SDL_CreateTexture(sdl_, kPictureFormat, SDL_TEXTUREACCESS_TARGET, pic.w, pic.h);
  if (!copy) return nullptr;
  SDL_Rect clip{};
  const bool clipped = SDL_RenderIsClipEnabled(sdl_);
  SDL_RenderGetClipRect(sdl_, &clip);
  SDL_Texture* target = SDL_GetRenderTarget(sdl_);
  bool ok = SDL_SetRenderTarget(sdl_, copy) == 0;
  if (ok) {
    // Copied over, alpha and all, with the tint multiplied in.
    SDL_SetTextureColorMod(pic.texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(pic.texture, 255);
    SDL_SetTextureBlendMode(pic.texture, SDL_BLENDMODE_NONE);
    ok = SDL_RenderCopy(sdl_, pic.texture, nullptr, nullptr) == 0;
    SDL_SetRenderTarget(sdl_, target);
  }
  SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
  if (!ok) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
  // A few tints each (normal, hovered, pressed); a fading tint replaces the oldest.
  constexpr size_t kTintsKept = 4;
  if (pic.tinted.size() >= kTintsKept) {
    auto oldest =
        std::min_element(pic.tinted.begin(), pic.tinted.end(),
                         [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
    SDL_DestroyTexture(oldest->texture);
    pic.tinted.erase(oldest);
  }
  pic.tinted.push_back({tint, copy, frame_});
  return copy;
}

bool Renderer::BlendFill(const PixelRect& p, SDL_Color c) {
  // A software renderer blends a fill pixel by pixel; plain copies of a
  // strip of the colour, faded by its alpha, blend several times faster.
  if (!software_) return false;
  const Vec2 out = view_.outputSize();
  const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
  const int x1 = std::min(p.x + p.w, static_cast<int>(out.x));
  const int y1 = std::min(p.y + p.h, static_cast<int>(out.y));
  if (x1 <= x0 || y1 <= y0) return true;
  constexpr int kStripRows = 32;
  // A colour that fades through many (a tint in transition) leaves a strip
  // of each: past a few dozen they all go, and the colours in use come back.
  constexpr size_t kStripsKept = 32;
  const uint32_t rgb = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
  if (fills_.size() >= kStripsKept && !fills_.count(rgb)) {
    for (auto& [kept, texture] : fills_) SDL_DestroyTexture(texture);
    fills_.clear();
  }
  SDL_Texture*& strip = fills_[rgb];
  int w = 0;
  if (strip) SDL_QueryTexture(strip, nullptr, nullptr, &w, nullptr);
  if (!strip || w < x1 - x0) {
    if (strip) SDL_DestroyTexture(strip);
    w = static_cast<int>(out.x);
    strip =
        SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w, kStripRows);
    if (!strip) {
      fills_.erase(rgb);
      return false;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * kStripRows, 0xff000000u | rgb);
    SDL_UpdateTexture(strip, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(strip, SDL_BLENDMODE_BLEND);
  }
  SDL_SetTextureAlphaMod(strip, c.a);
  for (int y = y0; y < y1; y += kStripRows) {
    const int rows = std::min(kStripRows, y1 - y);
    const SDL_Rect src{0, 0, x1 - x0, rows}, dst{x0, y, x1 - x0, rows};
    if (SDL_RenderCopy(sdl_, strip, &src, &dst) != 0) return false;
  }
  return true;
}

void Renderer::FillRect(const Rect& r, Color c, float alpha) {
  float a = c.a * alpha;
  if (a <= 0) return;
  PixelRect p = view_.ToOutput(r);
  if (p.w <= 0 || p.h <= 0) return;
  // An opaque fill replaces what is beneath (much cheaper than blending it).
  const bool opaque = Channel(a) == 255;
  if (!opaque && BlendFill(p, {Channel(c.r), Channel(c.g), Channel(c.b), Channel(a)})) return;
  SDL_SetRenderDrawColor(sdl_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(a));
  SDL_Rect sr{p.x, p.y, p.w, p.h};
  // Over the whole output it is a clear, which needs no shader: an
  // accelerated renderer compiles one the first time it fills, and the first
  // frame (a screen fade's cover) would wait for it.
  const Vec2 out = view_.outputSize();
  if (opaque && !SDL_RenderIsClipEnabled(sdl_) && p.x <= 0 && p.y <= 0 &&
      static_cast<float>(p.x + p.w) >= out.x && static_cast<float>(p.y + p.h) >= out.y) {
    SDL_RenderClear(sdl_);
    return;
  }
  if (opaque) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRect(sdl_, &sr);
  if (opaque) SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
}

Color Renderer::TintedColor(const Image& image) const {
  Color c = image.color;
  for (const auto& [tinted, tint] : tints_) {
    if (tinted != &image) continue;
    c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
  }
  return c;
}

void Renderer::DrawFocusRing(const Rect& r) {
  // A dark edge around a bright band, so the ring shows on light and dark
  // pictures alike.
  constexpr Color kRingEdge{0.07f, 0.09f, 0.15f, 1};
  constexpr Color kRing{1.0f, 0.72f, 0.0f, 1};
  auto frame = [&](float inset, float width, Color c) {
    Rect o{r.x - inset, r.y - inset, r.w + 2 * inset, r.h + 2 * inset};
    FillRect({o.x, o.y, o.w, width}, c, 1);
    FillRect({o.x, o.y + o.h - width, o.w, width}, c, 1);
    FillRect({o.x, o.y + width, width, o.h - 2 * width}, c, 1);
    FillRect({o.x + o.w - width, o.y + width, width, o.h - 2 * width}, c, 1);
  };
  frame(14, 4, kRingEdge);
  frame(10, 7, kRing);
  frame(3, 3, kRingEdge);
}

bool Renderer::MayShow(const Visual& v) const {
  if (v.alpha <= 0) return false;
  // Nothing of it shows (a list's rows scrolled out of its view): nothing to
  // draw or render. Texts may spill a little beyond their rectangles.
  const Rect around{v.rect.x - v.rect.w / 2, v.rect.y - v.rect.h, v.rect.w * 2, v.rect.h * 3};
  return Shows(view_.ToOutput(around),
               view_.ToOutput(Intersect(v.clip, {-1e5f, -1e5f, 2e5f, 2e5f})), view_.outputSize());
}

void Renderer::DrawVisual(const Visual& v) {
  SetClip(v.clip);
  for (auto& c : v.object->components()) {
    if (auto* image = dynamic_cast<const Image*>(c.get())) {
      DrawImage(*image, v);
    } else if (auto* slider = dynamic_cast<const Slider*>(c.get())) {
      DrawSlider(*slider, v);
    } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
      const std::string* shown = &text->text;
      bool wrap = text->wrap;
      int size = text->size;
      float lineWidth = v.rect.w;
      if (!IsFieldText(text)) {
        // The text's own box, where it is given, within the rectangle.
        Vec2 box{v.rect.w, v.rect.h};
        // It grows as its rectangle does with the learner's text size.
        const Vec2 grown = v.object->rect.textGrowth;
        if (text->textBox.x > 0) box.x = std::min(box.x, text->textBox.x + grown.x);
        if (text->textBox.y > 0) box.y = std::min(box.y, text->textBox.y + grown.y);
        lineWidth = box.x;
        const ShownText& fitted = ShownFor(*text, box);
        shown = &fitted.shown;
        size = fitted.shownSize;
        // Lines broken already must not be broken again.
        if (fitted.lineBroken) wrap = false;
      }
      TextParams p{*shown,
                   text->font.path,
                   TextStyle{text->bold, text->italic, text->color, static_cast<float>(size)},
                   text->richText,
                   wrap,
                   lineWidth,
                   ShownAlignment(text->align, v.mirrored),
                   text->valign};
      const InputField* field = nullptr;
      for (const auto& [t, f] : caretTexts_)
        if (t == text) field = f;
      const Rect drawn = DrawText(text, p, v, field != nullptr, CaretPrefix(field, text->text));
      if (auto it = shown_.find(text); it != shown_.end()) it->second.drawn = drawn;
    } else if (auto* field = dynamic_cast<const InputField*>(c.get())) {
      // A field without its own text object shows its text itself.
      if (!field->textComponent && !field->placeholder) {
        TextParams p{field->text,
                     "",
                     TextStyle{false, false, {0.1f, 0.1f, 0.1f, 1}, 32},
                     false,
                     false,
                     v.rect.w,
                     TextAlign::Left,
                     TextVAlign::Middle};
        Visual inset = v;
        inset.rect.x += 12;
        inset.rect.w -= 24;
        DrawText(field, p, inset, field->IsFocused(), CaretPrefix(field, field->text));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Pictures.

RasterKey Renderer::PictureKey(const std::string& path, const Rect& rect, bool stretch) const {
  // Vector pictures are rasterized at the size they are drawn, so they stay
  // sharp; the size is rounded from the rectangle's own size, so that a
  // picture sliding across the screen keeps one rasterization.
  if (!IsSvg(path)) return {path, 0, 0};
  return {path, std::max(1, static_cast<int>(std::lround(rect.w * view_.scale()))),
          std::max(1, static_cast<int>(std::lround(rect.h * view_.scale()))), stretch};
}

Renderer::Picture& Renderer::PictureEntry(const RasterKey& key, RasterPool::Urgency urgency) {
  auto [it, added] = pictures_.try_emplace(key, nullptr);
  if (added) {
    it->second = new Picture();
    pool_->Request(key, urgency);
  }
  return *it->second;
}

void Renderer::Upload(Picture& pic, const RasterKey& key, RasterPool::Raster& raster) {
  pic.ready = true;
  ++picturesReady_;
  SDL_Surface* surface = raster.surface;
  raster.surface = nullptr;
  if (!surface) {
    if (!missingPictures_[key.path]) {
      missingPictures_[key.path] = true;
      Log::Warning("picture " + key.path + " cannot be loaded: " + raster.error);
    }
    return;
  }
  pic.w = surface->w;
  pic.h = surface->h;
  pic.opaque = raster.opaque;
  pic.texture =
      SDL_CreateTexture(sdl_, kPictureFormat, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
  if (pic.texture) {
    SDL_UpdateTexture(pic.texture, nullptr, surface->pixels, surface->pitch);
    SDL_SetTextureBlendMode(pic.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(pic.texture, SDL_ScaleModeLinear);
  } else {
    Log::Warning("picture " + key.path + " cannot be made a texture: " + SDL_GetError());
  }
  SDL_FreeSurface(surface);
}

void Renderer::UploadFinished(size_t maxBytes) {
  finished_.clear();
  pool_->TakeAny(maxBytes, finished_);
  for (auto& [key, raster] : finished_) {
    auto it = pictures_.find(key);
    if (it == pictures_.end() || it->second->ready) {
      if (raster.surface) SDL_FreeSurface(raster.surface);
      continue;
    }
    Upload(*it->second, key, raster);
  }
  finished_.clear();
}

void Renderer::Prepare(const Scene& scene) {
  Plan(scene);
  UploadFinished(kUploadBytesPerFrame);
}

void Renderer::Plan(const Scene& scene) {
  UpdateView(scene);
  const GameObject* first = scene.roots().empty() ? nullptr : scene.roots().front().get();
  if (planScene_ != &scene || planRoot_.get() != first) {
    // A new scene: its plan replaces the last one's, whose pictures may go.
    for (auto& [key, pic] : pictures_) pic->planned = false;
    plan_.clear();
    planner_ = std::make_unique<PicturePlanner>(scene);
    planScene_ = &scene;
    planRoot_ = const_cast<GameObject*>(first);
    planScale_ = view_.scale();
    fontsToPlan_ = true;
  }
  // The walks start after the first frame: it shows a screen fade's cover,
  // which needs no picture and no font, and its presentation would share the
  // processor with them and the pool's threads.
  if (Engine::Get().clock().Frame() <= 1) return;
  if (fontsToPlan_) {
    fontsToPlan_ = false;
    PlanFonts(scene);
  }
  auto request = [&](size_t from) {
    for (size_t i = from; i < plan_.size(); ++i)
      PictureEntry(
          PictureKey(plan_[i].path, {0, 0, plan_[i].size.x, plan_[i].size.y}, plan_[i].stretch),
          RasterPool::Urgency::Later)
          .planned = true;
  };
  if (planScale_ != view_.scale()) {
    // Another window size: every planned picture at its new size.
    planScale_ = view_.scale();
    request(0);
    QueueWarming(arabicShown_);  // the same fonts at their new sizes
  }
  // The scene is walked a slice a frame, so that a large course costs no
  // frame more than a moment; what is found goes to the pool at once.
  if (planner_) {
    const size_t from = plan_.size();
    plannedFonts_.clear();
    if (!planner_->Step(kPlanSecondsPerFrame, plan_, &plannedFonts_)) planner_.reset();
    AddFonts(plannedFonts_);
    request(from);
  }
}

void Renderer::PlanFonts(const Scene& scene) {
  std::vector<const Text*> texts;
  CollectCanvasTexts(scene, texts);
  // Those of the texts on screen now first.
  std::stable_partition(texts.begin(), texts.end(), [](const Text* t) {
    return t->gameObject() && t->gameObject()->activeInHierarchy();
  });
  fontPlan_.clear();
  fontsPlanned_.clear();
  std::vector<PlannedFont> fonts;
  for (const Text* t : texts) fonts.push_back({t->font.path, t->size, t->bold, t->italic});
  // A scene that writes Arabic anywhere (a language's name) may show it anywhere.
  for (const Text* t : texts) arabicShown_ = arabicShown_ || HasUnshapedArabic(t->text);
  AddFonts(fonts);
  QueueWarming(arabicShown_);
}

void Renderer::AddFonts(const std::vector<PlannedFont>& fonts) {
  const size_t from = fontPlan_.size();
  for (const PlannedFont& f : fonts)
    if (fontsPlanned_.insert(f).second) fontPlan_.push_back(f);
  // Found later (templates'): readied after those queued already.
  std::vector<FontToWarm> more;
  for (size_t i = fontPlan_.size(); i-- > from;) {
    more.push_back({fontPlan_[i], false});
    if (arabicShown_) more.push_back({fontPlan_[i], true});
  }
  fontsToWarm_.insert(fontsToWarm_.begin(), more.begin(), more.end());
}

void Renderer::QueueWarming(bool arabic) {
  // Planned first to last, taken from the end.
  fontsToWarm_.clear();
  for (size_t i = fontPlan_.size(); i-- > 0;) {
    fontsToWarm_.push_back({fontPlan_[i], false});
    if (arabic) fontsToWarm_.push_back({fontPlan_[i], true});
  }
}

void Renderer::WarmFonts(double seconds) {
  // The first text of a size would otherwise pay, on its frame, for opening
  // the font, setting up its hinting and loading each of its glyphs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!fontsToWarm_.empty() && std::chrono::steady_clock::now() < until) {
    const FontToWarm f = std::move(fontsToWarm_.back());
    fontsToWarm_.pop_back();
    const TextStyle style{
        f.font.bold, f.font.italic, {1, 1, 1, 1}, static_cast<float>(f.font.size)};
    if (fonts_.count(KeyOf(f.font.path, style, f.arabic))) continue;  // in use already
    TTF_Font* font = FontFor(f.font.path, style, f.arabic);
    if (!font) continue;
    const std::string letters = f.arabic ? ArabicWarmLetters() : std::string(kWarmLetters);
    (void)TextWidth(font, letters);
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, letters.c_str(), {255, 255, 255, 255}))
      SDL_FreeSurface(s);
  }
}

std::vector<RasterKey> Renderer::ReadyPictures() const {
  std::vector<RasterKey> keys;
  for (const auto& [key, pic] : pictures_)
    if (pic->ready && pic->texture) keys.push_back(key);
  return keys;
}

bool Renderer::WaitForPictures(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (planner_ && !planner_->Step(-1, plan_)) {
      planner_.reset();
      planScale_ = 0;  // what the walk found is asked for below
    }
    if (planScale_ != view_.scale()) {
      planScale_ = view_.scale();
      for (const PlannedPicture& p : plan_)
        PictureEntry(PictureKey(p.path, {0, 0, p.size.x, p.size.y}, p.stretch),
                     RasterPool::Urgency::Later)
            .planned = true;
    }
    UploadFinished(SIZE_MAX);
    bool all = true;
    for (auto& [key, pic] : pictures_) all = all && (pic->ready || !pic->planned);
    if (all) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool Renderer::PicturesReady(Missing missing, double seconds, size_t first, int* late) {
  const bool wait = missing == Missing::WaitForThem;
  bool ready = true;
  for (size_t i = first; i < visuals_.size(); ++i) {
    const Visual& v = visuals_[i];
    if (!mayShow_[i]) continue;
    for (auto& c : v.object->components()) {
      const auto* image = dynamic_cast<const Image*>(c.get());
      if (!image || image->picture.empty() || TintedColor(*image).a * v.alpha <= 0) continue;
      if (!Shows(view_.ToOutput(v.rect),
                 view_.ToOutput(Intersect(v.clip, {-1e5f, -1e5f, 2e5f, 2e5f})), view_.outputSize()))
        continue;
      const RasterKey key = PictureKey(image->picture.path, v.rect, !image->preserveAspect);
      Picture& pic = PictureEntry(key, RasterPool::Urgency::Now);
      if (pic.ready) continue;
      RasterPool::Raster raster;
      if (pool_->Take(key, raster)) {
        Upload(pic, key, raster);  // rasterized already: only the texture was left
        continue;
      }
      if (late && !pic.late) {
        pic.late = true;
        ++*late;
      }
      if (wait && pool_->Wait(key, seconds, raster)) {
        Upload(pic, key, raster);
        continue;
      }
      pool_->Request(key, RasterPool::Urgency::Now);
      ready = false;
    }
  }
  return ready || wait;
}

size_t Renderer::FirstUncovered() const {
  const PixelRect area = view_.CanvasArea();
  for (size_t i = visuals_.size(); i-- > 0;) {
    const Visual& v = visuals_[i];
    if (v.alpha < 1) continue;
    const PixelRect p = view_.ToOutput(v.rect);
    if (p.x > area.x || p.y > area.y || p.x + p.w < area.x + area.w || p.y + p.h < area.y + area.h)
      continue;
    const Image* image = v.object->GetComponent<Image>();
    // A plain fill covers its whole rectangle (a screen fade's cover, say).
    const bool fill = image && image->picture.empty();
    if (!image || (!fill && image->preserveAspect)) continue;
    if (Channel(TintedColor(*image).a) != 255) continue;
    // Its clip must not cut it (a scroll view's content).
    const PixelRect c = view_.ToOutput(Intersect(v.clip, {-1e5f, -1e5f, 2e5f, 2e5f}));
    if (c.x > area.x || c.y > area.y || c.x + c.w < area.x + area.w || c.y + c.h < area.y + area.h)
      continue;
    if (fill) return i;
    auto it = pictures_.find(PictureKey(image->picture.path, v.rect, true));
    if (it != pictures_.end() && it->second->texture && it->second->opaque) return i;
  }
  return 0;
}

void Renderer::DrawImage(const Image& image, const Visual& v) {
  const Color color = TintedColor(image);
  float alpha = color.a * v.alpha;
  if (alpha <= 0) return;
  PixelRect p = view_.ToOutput(v.rect);
  if (p.w <= 0 || p.h <= 0) return;
  // Wholly outside its clip (a list's row just out of view, kept for its
  // texts' sake), a picture draws nothing: it is not copied.
  const bool clippedOut = !Shows(p, view_.ToOutput(Intersect(v.clip, {-1e5f, -1e5f, 2e5f, 2e5f})),
                                 view_.outputSize());
  if (image.picture.empty()) {
    if (!clippedOut) FillRect(v.rect, color, v.alpha);
    return;
  }
  auto it = pictures_.find(PictureKey(image.picture.path, v.rect, !image.preserveAspect));
  Picture* pic = it != pictures_.end() ? it->second : nullptr;
  if (!pic || !pic->texture) {
    // A picture that cannot be loaded shows as its colour, so the layout stays visible.
    if (!clippedOut) FillRect(v.rect, color, v.alpha);
    return;
  }
  pic->lastUsed = frame_;
  if (clippedOut) return;
  SDL_Texture* tex = pic->texture;
  const int tw = pic->w, th = pic->h;
  SDL_Rect dst{p.x, p.y, p.w, p.h};
  if (image.preserveAspect && tw > 0 && th > 0) {
    float s = std::min(static_cast<float>(p.w) / tw, static_cast<float>(p.h) / th);
    int w = static_cast<int>(std::lround(tw * s)), h = static_cast<int>(std::lround(th * s));
    // Rasterized to fit this rectangle, it fits already (the rasterizer
    // rounds its size down, a pixel or two): centred as it is.
    if (std::abs(w - tw) <= 2 && std::abs(h - th) <= 2) w = tw, h = th;
    dst = {p.x + (p.w - w) / 2, p.y + (p.h - h) / 2, w, h};
  }
  // A picture rasterized at this size lands on its pixels as they are (the
  // edges' rounding may differ by a pixel): no scaling.
  if (std::abs(dst.w - tw) <= 1 && std::abs(dst.h - th) <= 1) dst.w = tw, dst.h = th;
  const Uint8 a = Channel(alpha);
  const SDL_Color tint{Channel(color.r), Channel(color.g), Channel(color.b), 255};
  // A directional icon on a mirrored object points the other way.
  const SDL_RendererFlip flip =
      image.directional && v.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  if (tint.r != 255 || tint.g != 255 || tint.b != 255)
    if (SDL_Texture* tinted = TintedTexture(*pic, tint)) {
      SDL_SetTextureAlphaMod(tinted, a);
      SDL_SetTextureBlendMode(tinted,
                              pic->opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopyEx(sdl_, tinted, nullptr, &dst, 0, nullptr, flip);
      return;
    }
  SDL_SetTextureColorMod(tex, Channel(color.r), Channel(color.g), Channel(color.b));
  SDL_SetTextureAlphaMod(tex, a);
  SDL_SetTextureBlendMode(tex, pic->opaque && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderCopyEx(sdl_, tex, nullptr, &dst, 0, nullptr, flip);
}

// ---------------------------------------------------------------------------
// Sliders: the scene's own fill and handle objects draw themselves (placed by
// CollectVisuals); a slider without them gets a plain track, fill and handle.

void Renderer::DrawSlider(const Slider& slider, const Visual& v) {
  const Rect& r = v.rect;
  float t = std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
  bool ownTrack = v.object->GetComponent<Image>() != nullptr;
  float barH = std::max(4.0f, r.h * 0.3f);
  Rect bar{r.x, r.y + (r.h - barH) / 2, r.w, barH};
  // A mirrored slider grows from the right.
  const float at = v.mirrored ? r.x + r.w * (1 - t) : r.x + r.w * t;
  if (!ownTrack && !slider.fillRect) FillRect(bar, kTrackColor, v.alpha);
  if (!slider.fillRect)
    FillRect({v.mirrored ? at : bar.x, bar.y, bar.w * t, bar.h}, kFillColor, v.alpha);
  if (!slider.handleRect) {
    float size = std::max(8.0f, r.h);
    Rect handle{at - size / 2, r.y + (r.h - size) / 2, size, size};
    FillRect(handle, kHandleEdge, v.alpha);
    float edge = std::max(2.0f, size * 0.12f);
    FillRect({handle.x + edge, handle.y + edge, size - 2 * edge, size - 2 * edge}, kHandleColor,
             v.alpha);
  }
}

// ---------------------------------------------------------------------------
// Texts: laid out with the fonts at the current scale, composed into one
// texture per text object, and re-rendered only when the text or its style
// (or the window's scale) changes.

MeasureFn Renderer::MeasureIn(const std::string& fontPath, bool* slanted) {
  return [this, fontPath, slanted](const TextStyle& style, std::string_view text) -> float {
    // A slanted glyph advances as an upright one; its overhang spills over
    // into the next piece (or the padding at the end).
    TextStyle upright = style;
    if (slanted) *slanted = *slanted || style.italic;
    upright.italic = false;
    float width = 0;
    for (const ScriptRun& run : SplitScriptRuns(text))
      width += static_cast<float>(TextWidth(FontFor(fontPath, upright, run.arabic), run.text));
    return width;
  };
}

const Renderer::TextBlock& Renderer::RenderText(const void* key, const TextParams& params) {
  TextBlock*& slot = texts_[key];
  if (slot && slot->params == params && slot->scale == view_.scale()) {
    slot->lastUsed = frame_;
    return *slot;
  }
  if (!slot) slot = new TextBlock();
  TextBlock& block = *slot;
  if (block.texture) SDL_DestroyTexture(block.texture);
  block = TextBlock();
  block.params = params;
  block.scale = view_.scale();
  block.lastUsed = frame_;
  ++textRenders_;

  const std::string& fontPath = params.font;
  bool slanted = false;
  MeasureFn measure = MeasureIn(fontPath, &slanted);
  std::vector<TextRun> runs = ParseRichText(params.text, params.base, params.rich);
  float wrapPx = params.wrap ? params.width * view_.scale() : 0;
  // A hair of slack so that a text measured to fit exactly is not wrapped by rounding.
  if (wrapPx > 0) wrapPx += 0.5f;
  std::vector<LaidLine> lines = LayoutText(runs, wrapPx, measure);

  struct LineMetrics {
    int top, height, ascent;
  };
  std::vector<LineMetrics> metrics;
  // Each piece's script runs with their fonts and how far they reach above
  // the baseline, pieces in order: measured once, then drawn.
  struct PlacedRun {
    ScriptRun run;
    TTF_Font* font;
    int above;
  };
  std::vector<std::vector<PlacedRun>> pieceRuns;
  int y = 0, width = 0;
  for (const LaidLine& line : lines) {
    int above = 0, below = 0;
    auto account = [&](const RunExtent& e) {
      above = std::max(above, e.above);
      below = std::max(below, e.below);
    };
    if (line.pieces.empty())
      if (TTF_Font* f = FontFor(fontPath, line.firstStyle)) account(ExtentOf(f, {}));
    for (const LaidPiece& p : line.pieces) {
      // A piece of spaces is a line's height too.
      if (TTF_Font* f = FontFor(fontPath, p.style)) account(ExtentOf(f, {}));
      std::vector<PlacedRun>& placed = pieceRuns.emplace_back();
      for (ScriptRun& run : SplitScriptRuns(p.text)) {
        TTF_Font* f = FontFor(fontPath, p.style, run.arabic);
        if (!f) continue;
        const RunExtent e = ExtentOf(f, run.text);
        account(e);
        placed.push_back({std::move(run), f, e.above});
      }
    }
    const int height = above + below, ascent = above;
    metrics.push_back({y, height, ascent});
    y += height;
    width = std::max(width, static_cast<int>(std::ceil(line.width)));
  }
  block.w = width;
  block.h = y;
  float alignX = AlignFactor(params.align);
  if (!lines.empty()) {
    const LaidLine& last = lines.back();
    block.caretX = (width - last.width) * alignX + last.width;
    block.lines = static_cast<int>(lines.size());
    block.firstLineLeft = (width - lines.front().width) * alignX;
    block.caretY = static_cast<float>(metrics.back().top);
    block.caretH = static_cast<float>(metrics.back().height);
  }
  if (width <= 0 || y <= 0) return block;
  // Room at the right for the overhang of slanted glyphs.
  int pad =
      slanted ? std::max(2, static_cast<int>(metrics.empty() ? 2 : metrics[0].height / 4)) : 2;

  SDL_Surface* canvas =
      SDL_CreateRGBSurfaceWithFormat(0, width + pad, y, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!canvas) return block;
  // Transparent, in the text's colour: blended glyph edges keep their colour.
  const Color& base = params.base.color;
  SDL_FillRect(canvas, nullptr,
               SDL_MapRGBA(canvas->format, Channel(base.r), Channel(base.g), Channel(base.b), 0));
  size_t pieceIndex = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const LaidLine& line = lines[i];
    float left = (width - line.width) * alignX;
    for (const LaidPiece& piece : line.pieces) {
      const std::vector<PlacedRun>& placed = pieceRuns[pieceIndex++];
      TTF_Font* font = FontFor(fontPath, piece.style);
      if (!font || piece.text.find_first_not_of(' ') == std::string::npos) continue;
      if (piece.style.color.a <= 0) continue;
      SDL_Color fg{Channel(piece.style.color.r), Channel(piece.style.color.g),
                   Channel(piece.style.color.b), Channel(piece.style.color.a)};
      float runX = left + piece.x;
      for (const PlacedRun& placedRun : placed) {
        const ScriptRun& run = placedRun.run;
        TTF_Font* runFont = placedRun.font;
        if (run.text.empty()) continue;
        const int runW = TextWidth(runFont, run.text);
        if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(runFont, run.text.c_str(), fg)) {
          SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
          // The glyphs come out opaque; the colour's alpha fades them.
          SDL_SetSurfaceAlphaMod(glyphs, fg.a);
          SDL_Rect dst{static_cast<int>(std::lround(runX)),
                       metrics[i].top + metrics[i].ascent - placedRun.above, glyphs->w, glyphs->h};
          SDL_BlitSurface(glyphs, nullptr, canvas, &dst);
          SDL_FreeSurface(glyphs);
        }
        runX += static_cast<float>(runW);
      }
    }
  }
  block.texture = SDL_CreateTextureFromSurface(sdl_, canvas);
  block.texW = canvas->w;
  SDL_FreeSurface(canvas);
  if (block.texture) SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
  return block;
}

const std::string* Renderer::CaretPrefix(const InputField* field, const std::string& shown) {
  // Only where the text shown is the field's own (a shaped copy has other
  // positions), and the caret is not at the end.
  if (!field || shown != field->text) return nullptr;
  const size_t i = CodePointOffset(shown, field->CaretPosition());
  if (i >= shown.size()) return nullptr;
  caretPrefix_.assign(shown, 0, i);
  return &caretPrefix_;
}

Rect Renderer::DrawText(const void* key, const TextParams& params, const Visual& v, bool caret,
                        const std::string* caretPrefix) {
  if (params.text.empty() && !caret) return {};
  const TextBlock& block = RenderText(key, params);
  PixelRect r = view_.ToOutput(v.rect);
  float ax = AlignFactor(params.align);
  float ay = AlignFactor(params.valign);
  float blockH = static_cast<float>(block.h);
  if (blockH <= 0) {
    TTF_Font* f = FontFor(params.font, params.base);
    blockH = f ? static_cast<float>(TTF_FontLineSkip(f)) : params.base.size * view_.scale();
  }
  int x = static_cast<int>(std::lround(r.x + (r.w - block.w) * ax));
  int y = static_cast<int>(std::lround(r.y + (r.h - blockH) * ay));
  if (block.texture) {
    SDL_SetTextureAlphaMod(block.texture, Channel(v.alpha));
    SDL_Rect dst{x, y, block.texW, block.h};
    SDL_RenderCopy(sdl_, block.texture, nullptr, &dst);
  }
  if (caret) {
    float cx = block.h > 0 ? x + block.caretX : r.x + r.w * ax;
    // Inside a one-line text the caret stands after the typed prefix.
    if (caretPrefix && block.lines == 1) {
      float prefixW = 0;
      for (const ScriptRun& run : SplitScriptRuns(*caretPrefix))
        prefixW +=
            static_cast<float>(TextWidth(FontFor(params.font, params.base, run.arabic), run.text));
      cx = x + block.firstLineLeft + prefixW;
    }
    float cy = block.h > 0 ? y + block.caretY : static_cast<float>(y);
    float ch = block.h > 0 ? block.caretH : blockH;
    int cw = std::max(1, static_cast<int>(std::lround(2 * view_.scale())));
    const Color& c = params.base.color;
    SDL_SetRenderDrawColor(sdl_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * v.alpha));
    SDL_Rect bar{static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy + ch * 0.1f)),
                 cw, std::max(1, static_cast<int>(std::lround(ch * 0.8f)))};
    SDL_RenderFillRect(sdl_, &bar);
  }
  const Vec2 at = view_.ToCanvas({static_cast<float>(x), static_cast<float>(y)});
  return {at.x, at.y, block.texW / view_.scale(), blockH / view_.scale()};
}

bool Renderer::IsFieldText(const Text* text) const {
  return std::find(fieldTexts_.begin(), fieldTexts_.end(), text) != fieldTexts_.end();
}

int Renderer::CountLines(const std::string& text, const std::string& font, bool bold, bool rich,
                         int size, float width, float* widest) {
  const TextStyle style{bold, false, {1, 1, 1, 1}, static_cast<float>(size)};
  const float wrapPx = width > 0 ? width * view_.scale() + 0.5f : 0;
  const std::vector<LaidLine> lines =
      LayoutText(ParseRichText(text, style, rich), wrapPx, MeasureIn(font));
  if (widest) {
    *widest = 0;
    for (const LaidLine& line : lines) *widest = std::max(*widest, line.width);
  }
  return static_cast<int>(lines.size());
}

const Renderer::ShownText& Renderer::ShownFor(const Text& text, Vec2 box) {
  ShownText& c = shown_[&text];
  // The learner's text size: as large as it asks where the box has room.
  const int wanted = std::max(1, static_cast<int>(std::lround(text.size * Accessibility().TextScale())));
  if (c.shownSize > 0 && c.logical == text.text && c.font == text.font.path && c.box == box &&
      c.size == wanted && c.bold == text.bold && c.wrap == text.wrap &&
      c.numerals == numerals_ && c.scale == view_.scale())
    return c;
  c = ShownText{text.text, text.font.path, box, wanted, text.bold, text.wrap,
                numerals_, view_.scale(),  {},  0,    false};
  bool arabic = false;
  auto prepare = [&](int size) {
    return Prepared(text, text.wrap ? box.x : 0, size, wanted, &arabic);
  };
  c.shown = prepare(wanted);
  c.shownSize = wanted;
  c.lineBroken = arabic;
  const float scale = view_.scale();
  if (box.x <= 0 || box.y <= 0 || text.size <= 0 || text.text.empty()) return c;
  // A text that cannot fit its rectangle is drawn smaller, down to a floor;
  // what still does not fit is cut at a line's end with an ellipsis. One line
  // may reach a little above and below (the scene's boxes are tight).
  const auto room = [&](int size, int lines, float widest, int* fitLines) {
    TTF_Font* f = FontFor(text.font.path,
                          TextStyle{text.bold, false, {1, 1, 1, 1}, static_cast<float>(size)});
    const float skip = f ? static_cast<float>(TTF_FontLineSkip(f)) : 1.17f * size * scale;
    const float height = box.y * scale + skip * 0.25f;
    if (fitLines) *fitLines = std::max(1, static_cast<int>(height / skip));
    return (lines <= 1 || static_cast<float>(lines) * skip <= height) &&
           widest <= box.x * scale + 1.0f;
  };
  const float wrapWidth = text.wrap && !arabic ? box.x : 0;
  float widest = 0;
  int lines =
      CountLines(c.shown, text.font.path, text.bold, text.richText, wanted, wrapWidth, &widest);
  if (room(wanted, lines, widest, nullptr)) return c;
  // Down to the floor of the authored size: a larger text size never cuts
  // more of a text than the authored one does.
  const int floor = std::max(1, static_cast<int>(std::ceil(text.size * kSmallestTextScale)));
  for (int size = wanted - 1; size >= floor; --size) {
    std::string shown = prepare(size);
    lines = CountLines(shown, text.font.path, text.bold, text.richText, size, wrapWidth, &widest);
    c.shown = std::move(shown);
    c.shownSize = size;
    if (room(size, lines, widest, nullptr)) return c;
  }
  if (text.richText) return c;  // its tags would be cut apart: smaller only
  // The floor's lines, as many as fit, the last one ending in an ellipsis.
  int fitLines = 1;
  room(c.shownSize, lines, widest, &fitLines);
  std::vector<std::string> kept;
  if (arabic) {
    std::istringstream in(c.shown);
    for (std::string line; std::getline(in, line);) kept.push_back(line);
  } else {
    const TextStyle style{text.bold, false, {1, 1, 1, 1}, static_cast<float>(c.shownSize)};
    for (const LaidLine& line :
         LayoutText(ParseRichText(c.shown, style, false),
                    wrapWidth > 0 ? wrapWidth * scale + 0.5f : 0, MeasureIn(text.font.path))) {
      std::string joined;
      for (const LaidPiece& piece : line.pieces) joined += piece.text;
      kept.push_back(joined);
    }
  }
  const bool linesCut = kept.size() > static_cast<size_t>(fitLines);
  if (linesCut) kept.resize(static_cast<size_t>(fitLines));
  if (!kept.empty() &&
      (linesCut || MeasureIn(text.font.path)(
                       TextStyle{text.bold, false, {1, 1, 1, 1}, static_cast<float>(c.shownSize)},
                       kept.back()) > box.x * scale)) {
    // An Arabic line in display order ends at its left.
    std::string& last = kept.back();
    const MeasureFn measure = MeasureIn(text.font.path);
    const TextStyle style{text.bold, false, {1, 1, 1, 1}, static_cast<float>(c.shownSize)};
    const std::string ellipsis = "\u2026";
    auto withEllipsis = [&] { return arabic ? ellipsis + last : last + ellipsis; };
    std::u32string chars = DecodeUtf8(last);
    while (!chars.empty() && measure(style, withEllipsis()) > box.x * scale) {
      // Whole words first, from the line's end.
      size_t cut = arabic ? chars.find(U' ') : chars.rfind(U' ');
      const bool wordLeft = cut != std::u32string::npos && cut != 0 && cut != chars.size() - 1;
      if (arabic)
        chars.erase(0, wordLeft ? cut + 1 : 1);
      else
        chars.erase(wordLeft ? cut : chars.size() - 1);
      last = EncodeUtf8(chars);
    }
    last = withEllipsis();
  }
  c.shown.clear();
  for (size_t i = 0; i < kept.size(); ++i) c.shown += (i ? "\n" : "") + kept[i];
  c.lineBroken = true;
  return c;
}

std::string Renderer::Prepared(const Text& text, float width, int size, int asked,
                               bool* lineBroken) {
  // A text shaped ahead has its lines broken for its authored size: asked at
  // another one it is shaped and broken again from what it was written as.
  const bool reshaped = asked != text.size && HasArabicPresentationForms(text.text);
  *lineBroken = reshaped || HasUnshapedArabic(text.text);
  if (!*lineBroken) return WithDigits(text.text, numerals_);
  return CorrectArabicWrapped(reshaped ? LogicalArabic(text.text) : text.text, numerals_, width,
                              text.font.path, size, text.bold);
}

TextRoom Renderer::Measure(const Text& text, float width, int size) {
  bool lineBroken = false;
  const std::string shown = Prepared(text, width, size, size, &lineBroken);
  float widest = 0;
  const int lines = CountLines(shown, text.font.path, text.bold, text.richText, size,
                               lineBroken ? 0 : width, &widest);
  const float scale = view_.scale();
  TTF_Font* f =
      FontFor(text.font.path, TextStyle{text.bold, false, {1, 1, 1, 1}, static_cast<float>(size)});
  const float skip = f ? static_cast<float>(TTF_FontLineSkip(f)) : 1.17f * size * scale;
  return {widest / scale, static_cast<float>(lines) * skip / scale, lines};
}

void Renderer::GrowBoxes(Scene& scene) {
  UpdateView(scene);
  growth_.Apply(scene, view_.scale());
}

int Renderer::ShownSize(const Text& text) const {
  const auto it = shown_.find(&text);
  return it == shown_.end() ? 0 : it->second.shownSize;
}

Rect Renderer::ShownRect(const Text& text) const {
  const auto it = shown_.find(&text);
  return it == shown_.end() ? Rect{} : it->second.drawn;
}

void Renderer::Evict() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second->lastUsed > kKeepFrames) {
      if (it->second->texture) SDL_DestroyTexture(it->second->texture);
      shown_.erase(static_cast<const Text*>(it->first));
      delete it->second;
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  // The scene's planned pictures stay; others (another window size) go when unused.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (!it->second->planned && it->second->ready && frame_ - it->second->lastUsed > kKeepFrames) {
      FreePicture(it->second);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------------------
// Screenshots.

bool Renderer::SavePng(const std::string& path, std::string& error) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) {
    error = SDL_GetError();
    return false;
  }
  bool ok =
      SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (!ok) error = SDL_GetError();
  if (ok) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const ImageLibrary& images = Images();
    ok = images.error.empty() && images.savePng(shot, path.c_str()) == 0;
    if (!ok) error = images.error.empty() ? SDL_GetError() : images.error;
  }
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace cp::player
