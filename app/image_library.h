// SDL_image, opened at run time on first use (from any thread) instead of
// linked: starting the player does not pay for it and for the libraries of
// every picture format it pulls in. The player's first frame needs no picture.
#pragma once

#include <SDL.h>

#include <string>

namespace cp::player {

struct ImageLibrary {
  std::string error;  // why it cannot be used; empty when it can
  int (*init)(int flags) = nullptr;
  void (*quit)() = nullptr;
  SDL_Surface* (*load)(const char* file) = nullptr;
  SDL_Surface* (*loadSizedSvg)(SDL_RWops* src, int width, int height) = nullptr;
  int (*savePng)(SDL_Surface* surface, const char* file) = nullptr;
};

// Opened (and initialized for PNG) on the first call; kept until the process ends.
const ImageLibrary& Images();
// Quits the library when it was opened.
void QuitImages();

}  // namespace cp::player
