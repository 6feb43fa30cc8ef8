#include "image_library.h"

#include <SDL_image.h>

#include <atomic>

#include "platform/runtime_library.h"

namespace cp::player {

namespace {
// The library's run-time name (its ABI version), as the linker would record it.
constexpr const char* kImageLibrary = "libSDL2_image-2.0.so.0";
std::atomic<bool> opened{false};
}  // namespace

const ImageLibrary& Images() {
  static const ImageLibrary library = [] {
    ImageLibrary l;
    RuntimeLibrary lib(kImageLibrary);
    lib.Bind(l.init, "IMG_Init");
    lib.Bind(l.quit, "IMG_Quit");
    lib.Bind(l.load, "IMG_Load");
    lib.Bind(l.loadSizedSvg, "IMG_LoadSizedSVG_RW");
    lib.Bind(l.savePng, "IMG_SavePNG");
    l.error = lib.error();
    if (l.error.empty()) l.init(IMG_INIT_PNG);
    opened = true;
    return l;
  }();
  return library;
}

void QuitImages() {
  if (opened && Images().error.empty()) Images().quit();
}

}  // namespace cp::player
