// A test with the default scene and the demo course loaded and drawn
// off-screen at half the canvas (1 pixel is 2 canvas units), for tests that
// read the drawn pixels of the demo's screens.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "content/course_test_support.h"
#include "renderer.h"
#include "testkit/engine_fixture.h"

namespace cp::player {

class DemoDrawingTest : public test::EngineTest {
 protected:
  static constexpr int kOutW = 960, kOutH = 540;

  void SetUp() override {
    EngineTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    surface = SDL_CreateRGBSurfaceWithFormat(0, kOutW, kOutH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    renderer = std::make_unique<Renderer>(sdl);
    ASSERT_NO_FATAL_FAILURE(test::LoadDemo(scene()));
  }
  void TearDown() override {
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    EngineTest::TearDown();
  }

  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> renderer;
};

}  // namespace cp::player
