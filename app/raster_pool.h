// Threads that rasterize pictures off the frame: a vector picture at the
// size it is drawn, a bitmap at its own size, each into a surface of the
// renderer's texture format. Textures are made from the surfaces on the
// render thread (Renderer), which takes them from here.
//
//   RasterPool pool(format, onFinished);
//   pool.Request({path, w, h}, RasterPool::Urgency::Later);  // at load: every planned picture
//   ...
//   RasterPool::Raster r;
//   if (pool.Take(key, r)) { /* make the texture, free r.surface */ }
//
// Jobs run in the order requested; an urgent request (a picture a frame is
// waiting for) goes to the front. The pool is not the disk worker (Worker):
// that one runs saves and posts one at a time, in order, and must not wait
// behind pictures; pictures are independent and run side by side.
//
// Index:
//   RasterKey            a picture file and the size it is rasterized at
//   RasterPool::Raster   one finished job: the surface (or why there is none)
//   Request, Take, Wait  handing over and taking back
//   TakeAny              finished jobs, for uploading ahead of need
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace cp::player {

// w and h 0: the picture's own size (bitmaps are decoded as they are). A
// vector picture is rasterized to fit w x h with its own aspect; with
// `stretch` (an Image that does not keep the aspect) it is then stretched
// to fill w x h exactly, as drawing it there would, so that no frame scales it.
struct RasterKey {
  std::string path;
  int w = 0, h = 0;
  bool stretch = false;
  friend bool operator<(const RasterKey& a, const RasterKey& b) {
    return std::tie(a.path, a.w, a.h, a.stretch) < std::tie(b.path, b.w, b.h, b.stretch);
  }
  friend bool operator==(const RasterKey&, const RasterKey&) = default;
};

class RasterPool {
 public:
  enum class Urgency { Later, Now };

  struct Raster {
    SDL_Surface* surface = nullptr;  // the taker's to free; null when the file failed
    bool opaque = false;             // every pixel fully opaque
    std::string error;               // why there is no surface
  };

  // `format`: the pixel format the surfaces are converted to. `onFinished`,
  // when set, is called on a pool thread after each job.
  RasterPool(uint32_t format, std::function<void()> onFinished = {});
  ~RasterPool();
  RasterPool(const RasterPool&) = delete;
  RasterPool& operator=(const RasterPool&) = delete;

  // Queues `key` unless it is queued, running or finished and not taken yet;
  // Urgency::Now moves it to the front of the queue.
  void Request(const RasterKey& key, Urgency urgency);
  // Moves out the finished job of `key`; false while it is not finished.
  [[nodiscard]] bool Take(const RasterKey& key, Raster& out);
  // Waits up to `seconds` for `key` (requested at once, urgently), then takes it.
  [[nodiscard]] bool Wait(const RasterKey& key, double seconds, Raster& out);
  // Moves out finished jobs, in the order they finished, until `maxBytes` of
  // pixels are taken (at least one when any is finished). `out` is appended to.
  void TakeAny(size_t maxBytes, std::vector<std::pair<RasterKey, Raster>>& out);
  // Jobs queued or running.
  [[nodiscard]] size_t Pending() const;
  // While held, no job starts (one running finishes): a test's way of having
  // a picture that is surely not ready when a frame asks for it.
  void Hold(bool held);

  // Rasterizes one picture in the caller (what a pool thread does).
  static Raster Rasterize(const RasterKey& key, uint32_t format);

 private:
  enum class State { Queued, Running, Finished };
  struct Job {
    State state = State::Queued;
    Raster raster;
  };
  void Run();

  const uint32_t format_;
  std::function<void()> onFinished_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<RasterKey, Job> jobs_;
  std::deque<RasterKey> queue_;
  std::deque<RasterKey> finished_;  // in the order they finished
  bool stop_ = false;
  bool held_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace cp::player
