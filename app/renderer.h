// Draws the scene with an SDL renderer (a window's, or a software renderer
// on an off-screen surface) and saves screenshots.
//
// Index:
//   Renderer::Draw     one frame: letterboxed canvas, then every visual in order
//   Renderer::SavePng  the output as a PNG file
//   (renderer.cpp)     pictures, texts (cached), sliders, input carets
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas.h"
#include "platform/scene.h"
#include "platform/ui/elements.h"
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

  // A notice drawn in a band across the top, in front of the scene (empty:
  // none). The player uses it to say that progress is not being saved.
  void SetNotice(std::string text);

  // The canvas mapping of the last frame drawn.
  const CanvasView& view() const { return view_; }
  // Saves what the renderer's target holds as PNG (creating folders).
  [[nodiscard]] bool SavePng(const std::string& path, std::string& error);

  // Texts rendered since creation (to check the cache).
  int textRenders() const { return textRenders_; }

 private:
  struct TextBlock;
  struct TextParams;
  struct Picture;
  // A UI text in logical Arabic, shaped for display at the width it had.
  struct ShapedText {
    std::string logical, font;
    float width = 0;
    int size = 0;
    bool bold = false;
    std::string shaped;
  };

  bool DrawCollected(const Scene& scene, bool force, const GameObject* focusRing);
  uint64_t Fingerprint(const Scene& scene);
  void DrawVisual(const Visual& v);
  void DrawImage(const Image& image, const Visual& v);
  void DrawSlider(const Slider& slider, const Visual& v);
  void DrawText(const void* key, const TextParams& params, const Visual& v, bool caret,
                const std::string* caretPrefix = nullptr);
  // The field's text before its caret, when the caret is inside the shown
  // text; null when it is at the end (or the text shown is not the field's).
  const std::string* CaretPrefix(const InputField* field, const std::string& shown);
  const TextBlock& RenderText(const void* key, const TextParams& params);
  // Texts hold Arabic as written, in logical order; they are shaped here,
  // broken into lines at the text's own width (canvas units), and cached.
  const std::string& ShapedFor(const Text& text, float width);
  bool IsFieldText(const Text* text) const;
  SDL_Texture* PictureTexture(const std::string& path, int w, int h, int& texW, int& texH);
  TTF_Font* FontFor(const std::string& path, const TextStyle& style, bool arabic = false);
  void FillRect(const Rect& r, Color c, float alpha);
  void DrawFocusRing(const Rect& r);
  // The colour a picture is drawn in: its own, times its button's tint.
  Color TintedColor(const Image& image) const;
  void SetClip(const Rect& clip);
  void Evict();
  void DrawNotice(const Scene& scene);

  SDL_Renderer* sdl_;
  CanvasView view_;
  std::vector<Visual> visuals_;
  uint64_t lastFingerprint_ = 0;
  bool drawnOnce_ = false;
  uint64_t frame_ = 0;
  int textRenders_ = 0;
  std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
  std::unordered_map<const void*, TextBlock*> texts_;
  std::map<std::tuple<std::string, int, int>, Picture*> pictures_;
  std::map<std::string, bool> missingPictures_;                        // logged once each
  std::vector<std::pair<const Text*, const InputField*>> caretTexts_;  // focused fields' texts
  std::vector<const Text*> fieldTexts_;                                // every field's text
  std::unordered_map<const Text*, ShapedText> shaped_;
  std::string caretPrefix_;
  std::vector<std::pair<const Image*, Color>> tints_;  // this frame's button tints
  std::string notice_;
};

}  // namespace cp::player
