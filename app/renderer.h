// Draws the scene with an SDL renderer (a window's, or a software renderer
// on an off-screen surface) and saves screenshots.
//
// Index:
//   Renderer::Draw     one frame: letterboxed canvas, then every visual in order
//   Renderer::SavePng  the output as a PNG file
//   (renderer.cpp)     pictures, texts (cached), sliders, input carets
//
// Pictures are rasterized on pool threads (raster_pool.h), never on the
// frame: when a scene is loaded, every picture it will draw is planned at the
// size it is drawn (picture_plan.h) and rasterized ahead; finished pictures
// become textures a few at a time from frame to frame. A frame that needs a
// picture that is not ready yet keeps the last frame on screen (Draw returns
// false, and the pool wakes the event wait when the picture is done); the
// first frame, and a forced one, wait for it instead.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "picture_plan.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
#include "raster_pool.h"
#include "text_growth.h"
#include "text_layout.h"
#include "visual_tree.h"

namespace cp::player {

class Renderer {
 public:
  // `renderer` stays the caller's; fonts and textures made here are freed here.
  explicit Renderer(SDL_Renderer* renderer);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the scene into the renderer's target unless it looks exactly as
  // in the last frame drawn (then nothing is done and false is returned).
  // `force` draws in any case. `focusRing`, when set, gets the keyboard
  // focus ring around it. The caller presents.
  bool Draw(const Scene& scene, bool force = false, const GameObject* focusRing = nullptr);
  // The same with what is on screen already collected (by the input layer's
  // Sync of this frame), so a frame walks the scene once.
  bool Draw(const Scene& scene, const std::vector<Visual>& visuals, bool force,
            const GameObject* focusRing);

  // Whether a first frame whose pictures are not ready waits for them (the
  // default), or, like any later frame, draws nothing until they are (the
  // output stays empty meanwhile): scripted play drawing each frame.
  void SetFirstFrameWaits(bool waits) { firstFrameWaits_ = waits; }

  // A notice drawn in a band across the top, in front of the scene (empty:
  // none). The player uses it to say that progress is not being saved.
  void SetNotice(std::string text);

  // The canvas mapping of the last frame drawn.
  const CanvasView& view() const { return view_; }
  // Saves what the renderer's target holds as PNG (creating folders).
  [[nodiscard]] bool SavePng(const std::string& path, std::string& error);

  // Texts rendered since creation (to check the cache).
  int textRenders() const { return textRenders_; }
  // Pictures a frame needed before they were rasterized (0 when every
  // screen's pictures were ready when it first showed).
  int latePictures() const { return latePictures_; }
  // Keeps the picture threads from starting work until released (tests: a
  // picture that is surely not ready when a frame needs it).
  void HoldPictureWork(bool held) { pool_->Hold(held); }
  // Fonts a frame drawn had to open (0 when the fonts of every text shown
  // were readied between frames before).
  int lateFonts() const { return lateFonts_; }
  // Pictures rasterized and made into textures so far.
  int picturesReady() const { return picturesReady_; }
  // The pictures that are textures, with the sizes they were rasterized at.
  std::vector<RasterKey> ReadyPictures() const;
  // Plans the scene's pictures (once per scene and scale) and makes textures
  // of the finished ones, a few a call; the engine calls it every frame.
  void Prepare(const Scene& scene);
  // Waits up to `seconds` until every planned picture is a texture (tests).
  bool WaitForPictures(double seconds);
  // Waits up to `seconds` until the pictures of what `visuals` shows are
  // textures. Scripted play runs frames faster than real time, ahead of the
  // pool: a screenshot waits so, as the tool's work, before its frame.
  bool WaitForScreen(const Scene& scene, const std::vector<Visual>& visuals, double seconds);
  // Grows the boxes of the texts on show to hold them at the learner's text
  // size (text_growth.h), measured with the fonts drawn with; the engine
  // calls it at the end of every frame, before the frame is drawn.
  void GrowBoxes(Scene& scene);
  // The size `text` was last drawn at (its own times the learner's text
  // size, or smaller where its box had no room); 0 when it was not drawn.
  [[nodiscard]] int ShownSize(const Text& text) const;
  // Where its lines were last drawn, canvas units (empty when not drawn).
  [[nodiscard]] Rect ShownRect(const Text& text) const;

 private:
  struct TextBlock;
  struct TextParams;
  struct Picture;
  // How a UI text shows: Arabic as written shaped for display and broken
  // into lines at its width, digits in the screen's style, and the size it
  // is drawn at (its own, or smaller when it cannot fit its rectangle), for
  // the inputs it was worked out from.
  struct ShownText {
    std::string logical, font;
    Vec2 box;  // canvas units
    int size = 0;
    bool bold = false, wrap = false;
    int numerals = 0;
    float scale = 0;
    std::string shown;
    int shownSize = 0;
    bool lineBroken = false;  // `shown` is broken into lines already
    Rect drawn;               // where its lines were drawn last, canvas units
  };

  bool DrawCollected(const Scene& scene, bool force, const GameObject* focusRing);
  // Prepare without making textures: the walk and the requests.
  void Plan(const Scene& scene);
  uint64_t Fingerprint(const Scene& scene);
  // Whether anything of `v` may show (it is drawn, and hashed, only then).
  bool MayShow(const Visual& v) const;
  void FindShown();  // fills mayShow_ for this frame's visuals
  void DrawVisual(const Visual& v);
  void DrawImage(const Image& image, const Visual& v);
  void DrawSlider(const Slider& slider, const Visual& v);
  // Returns where the lines were drawn, canvas units.
  Rect DrawText(const void* key, const TextParams& params, const Visual& v, bool caret,
                const std::string* caretPrefix = nullptr);
  // The field's text before its caret, when the caret is inside the shown
  // text; null when it is at the end (or the text shown is not the field's).
  const std::string* CaretPrefix(const InputField* field, const std::string& shown);
  const TextBlock& RenderText(const void* key, const TextParams& params);
  // Texts hold Arabic as written, in logical order; they are shaped here,
  // broken into lines at the text's own width (canvas units), given the
  // screen's digits, fitted to the rectangle `box`, and cached.
  const ShownText& ShownFor(const Text& text, Vec2 box);
  // `text` as it is drawn at `size` when `asked` is the size it should have:
  // Arabic shaped and broken into lines at `width` (0: not broken;
  // `lineBroken` says it was), digits in the screen's style.
  std::string Prepared(const Text& text, float width, int size, int asked, bool* lineBroken);
  // The room `text` takes at `size`, broken at `width` (TextGrowth's measure).
  TextRoom Measure(const Text& text, float width, int size);
  // Lines of `text` at `size` in pixels: laid out at `width` canvas units
  // (no limit when 0), with the width of the widest.
  int CountLines(const std::string& text, const std::string& font, bool bold, bool rich, int size,
                 float width, float* widest);
  MeasureFn MeasureIn(const std::string& fontPath, bool* slanted = nullptr);
  bool IsFieldText(const Text* text) const;
  // `stretch`: the Image fills its rectangle rather than keeping the aspect.
  RasterKey PictureKey(const std::string& path, const Rect& rect, bool stretch) const;
  // The cache entry of `key`, requested from the pool when it is new.
  Picture& PictureEntry(const RasterKey& key, RasterPool::Urgency urgency);
  void Upload(Picture& pic, const RasterKey& key, RasterPool::Raster& raster);
  void UploadFinished(size_t maxBytes);
  // Whether every picture this frame draws, from visual `first` on, is a
  // texture. A missing one is asked for first; `late`, when set, counts
  // those not rasterized yet.
  enum class Missing { KeepLastFrame, WaitForThem };
  bool PicturesReady(Missing missing, double seconds, size_t first, int* late = nullptr);
  void CollectTints();
  // Index of the first visual to draw: the topmost that covers the canvas
  // with an opaque picture or fill hides everything before it.
  size_t FirstUncovered() const;
  void UpdateView(const Scene& scene);
  using FontKey = std::tuple<std::string, int, int>;  // file, pixel size, style
  FontKey KeyOf(const std::string& path, const TextStyle& style, bool arabic) const;
  TTF_Font* FontFor(const std::string& path, const TextStyle& style, bool arabic = false);
  TTF_Font* OpenFont(const std::string& file, int px);
  // The fonts of the scene's texts at the current scale, to ready ahead.
  void PlanFonts(const Scene& scene);
  // Opens planned fonts and loads their common glyphs, for about `seconds`.
  void WarmFonts(double seconds);
  // Queues the planned fonts (and their Arabic ones) to be readied.
  void QueueWarming(bool arabic);
  // Plans fonts found later in the walk (each once).
  void AddFonts(const std::vector<PlannedFont>& fonts);
  // The width of `text` in `font`, in pixels (remembered).
  int TextWidth(TTF_Font* font, const std::string& text);
  void FillRect(const Rect& r, Color c, float alpha);
  // A translucent fill drawn as a copy of a texture of its colour (software
  // renderers only; false: not done).
  bool BlendFill(const PixelRect& p, SDL_Color c);
  // The picture in `tint` (made once, kept for the next frames); null where
  // the renderer tints as it draws.
  SDL_Texture* TintedTexture(Picture& pic, SDL_Color tint);
  static void FreePicture(Picture* pic);
  void DrawFocusRing(const Rect& r);
  // The colour a picture is drawn in: its own, times its button's tint.
  Color TintedColor(const Image& image) const;
  void SetClip(const Rect& clip);
  void Evict();
  void DrawNotice(const Scene& scene);

  SDL_Renderer* sdl_;
  bool software_ = false;  // blends on the processor: tinting and fills cost
  CanvasView view_;
  std::vector<Visual> visuals_;
  std::vector<char> mayShow_;  // per visual: MayShow
  uint64_t lastFingerprint_ = 0;
  bool drawnOnce_ = false;
  bool firstFrameWaits_ = true;
  uint64_t frame_ = 0;
  int textRenders_ = 0;
  struct WidthKey {
    TTF_Font* font;
    std::string text;
    friend bool operator==(const WidthKey&, const WidthKey&) = default;
  };
  struct WidthKeyHash {
    size_t operator()(const WidthKey& k) const {
      return std::hash<std::string>{}(k.text) ^ (std::hash<const void*>{}(k.font) * 31);
    }
  };
  std::map<std::string, std::vector<char>> fontFiles_;  // the bytes the fonts read from
  std::map<FontKey, TTF_Font*> fonts_;
  std::unordered_map<WidthKey, int, WidthKeyHash> widths_;
  struct FontToWarm {
    PlannedFont font;
    bool arabic = false;  // the font set for Arabic runs
  };
  std::vector<PlannedFont> fontPlan_;  // the scene's text fonts, those on screen first
  std::set<PlannedFont> fontsPlanned_;
  std::vector<PlannedFont> plannedFonts_;  // found by this frame's slice of the walk
  std::vector<FontToWarm> fontsToWarm_;    // not readied yet, the next one last
  bool arabicShown_ = false;  // Arabic was drawn or is in a scene: its fonts are readied too
  std::unordered_map<const void*, TextBlock*> texts_;
  std::map<RasterKey, Picture*> pictures_;
  std::unordered_map<uint32_t, SDL_Texture*> fills_;  // strips of a colour, by RGB
  std::unique_ptr<RasterPool> pool_;
  std::vector<PlannedPicture> plan_;         // found so far
  std::unique_ptr<PicturePlanner> planner_;  // while the scene is being walked
  const Scene* planScene_ = nullptr;
  Ref<GameObject> planRoot_;  // the planned scene's first root, gone with the scene
  float planScale_ = 0;
  bool fontsToPlan_ = false;  // a new scene's fonts, planned after the first frame
  std::vector<std::pair<RasterKey, RasterPool::Raster>> finished_;
  std::atomic<bool> holding_{false};  // a frame waits for pictures: wake the event wait
  uint32_t wakeEvent_ = 0;
  int frameHook_ = 0;
  int growthHook_ = 0;
  TextGrowth growth_{[this](const Text& t, float width, int size) { return Measure(t, width, size); }};
  int latePictures_ = 0;
  int lateFonts_ = 0;
  bool drawing_ = false;  // within a frame's drawing (not readying ahead)
  int picturesReady_ = 0;
  std::map<std::string, bool> missingPictures_;                        // logged once each
  std::vector<std::pair<const Text*, const InputField*>> caretTexts_;  // focused fields' texts
  std::vector<const Text*> fieldTexts_;                                // every field's text
  std::unordered_map<const Text*, ShownText> shown_;
  int numerals_ = 0;  // the scene's digits (kLatinDigits, kArabicDigits)
  std::string caretPrefix_;
  std::vector<std::pair<const Image*, Color>> tints_;  // this frame's button tints
  std::string notice_;
};

}  // namespace cp::player
