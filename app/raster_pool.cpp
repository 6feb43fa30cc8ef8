/*
 * Loads pictures on worker threads and keeps each result, in one pixel format, until a caller
 * collects it. A key passes from the queue to a worker and then to the finished list, and its
 * entry in jobs_ stays throughout, so the same picture is not loaded twice at once. Collecting a
 * result removes the entry and hands over the surface, which the collector must free. One mutex
 * guards the lists and flags but is released while a picture is decoded; one condition variable
 * serves both the idle workers and a caller waiting for a picture.
 */
#include "raster_pool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "image_library.h"

namespace cp::player {

namespace {

bool IsSvg(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".svg";
}

// Whether every pixel of a 32-bit surface is fully opaque (then it can be
// copied without blending).
bool AllOpaque(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  if (f->BytesPerPixel != 4) return false;
  if (f->Amask == 0) return true;
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped in bytes by the pitch, which may be larger than the width times four.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                      static_cast<ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & f->Amask) != f->Amask) return false;
  }
  return true;
}

// Threads besides the frame loop's: a few, leaving a core for the frame.
int ThreadCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  // 8 cores give 4 threads, 3 give 2, and 1 core or an unknown count (0) gives 1.
  return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

}  // namespace

RasterPool::RasterPool(uint32_t format, std::function<void()> onFinished)
    : format_(format), onFinished_(std::move(onFinished)) {
  const int n = ThreadCount();
  for (int i = 0; i < n; ++i)
    threads_.emplace_back([this] {
      Run();
      // SDL keeps a thread's error text (a picture that cannot be loaded) in
      // storage of that thread, which it frees by itself only for threads it
      // started: these are not.
      SDL_TLSCleanup();
    });
}

RasterPool::~RasterPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  // Waits for pictures still being decoded; after that no worker touches jobs_, so the uncollected
  // surfaces can be freed without the lock.
  for (std::thread& t : threads_) t.join();
  for (auto& [key, job] : jobs_)
    if (job.raster.surface) SDL_FreeSurface(job.raster.surface);
}

RasterPool::Raster RasterPool::Rasterize(const RasterKey& key, uint32_t format) {
  Raster r;
  const ImageLibrary& images = Images();
  if (!images.error.empty()) {
    r.error = images.error;
    return r;
  }
  SDL_Surface* loaded = nullptr;
  if (IsSvg(key.path)) {
    if (SDL_RWops* rw = SDL_RWFromFile(key.path.c_str(), "rb")) {
      loaded = images.loadSizedSvg(rw, key.w, key.h);
      SDL_RWclose(rw);
    }
  } else {
    loaded = images.load(key.path.c_str());
  }
  if (!loaded) {
    // SDL's error text belongs to the thread, so it is copied here, on the thread where the load
    // failed.
    r.error = SDL_GetError();
    return r;
  }
  if (loaded->format->format == format) {
    r.surface = loaded;
  } else {
    r.surface = SDL_ConvertSurfaceFormat(loaded, format, 0);
    SDL_FreeSurface(loaded);
    if (!r.surface) {
      r.error = SDL_GetError();
      return r;
    }
  }
  // Both surfaces have the same format by now, which the stretch needs. If it fails, the picture
  // keeps its own size and no error is set.
  if (key.stretch && key.w > 0 && key.h > 0 && (r.surface->w != key.w || r.surface->h != key.h)) {
    SDL_Surface* stretched = SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, format);
    if (stretched && SDL_SoftStretchLinear(r.surface, nullptr, stretched, nullptr) == 0) {
      SDL_FreeSurface(r.surface);
      r.surface = stretched;
    } else if (stretched) {
      SDL_FreeSurface(stretched);  // drawn stretched instead, as it is
    }
  }
  r.opaque = AllOpaque(r.surface);
  return r;
}

void RasterPool::Request(const RasterKey& key, Urgency urgency) {
  {
    std::lock_guard lock(mutex_);
    auto [it, added] = jobs_.try_emplace(key);
    if (added) {
      // The latest urgent request goes first: A then B, both urgent, leaves B ahead of A.
      if (urgency == Urgency::Now)
        queue_.push_front(key);
      else
        queue_.push_back(key);
    } else if (urgency == Urgency::Now && it->second.state == State::Queued) {
      auto q = std::find(queue_.begin(), queue_.end(), key);
      if (q != queue_.begin() && q != queue_.end()) {
        queue_.erase(q);
        queue_.push_front(key);
      }
      return;
    } else {
      return;
    }
  }
  changed_.notify_one();
}

bool RasterPool::Take(const RasterKey& key, Raster& out) {
  std::lock_guard lock(mutex_);
  auto it = jobs_.find(key);
  if (it == jobs_.end() || it->second.state != State::Finished) return false;
  out = std::move(it->second.raster);
  jobs_.erase(it);
  // Keeps finished_ in step with jobs_, since Pending subtracts one size from the other.
  std::erase(finished_, key);
  return true;
}

bool RasterPool::Wait(const RasterKey& key, double seconds, Raster& out) {
  Request(key, Urgency::Now);
  {
    std::unique_lock lock(mutex_);
    // A missing entry also ends the wait, and Take then returns false. After a timeout the job
    // stays, so its result can be collected later.
    changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      auto it = jobs_.find(key);
      return it == jobs_.end() || it->second.state == State::Finished;
    });
  }
  return Take(key, out);
}

void RasterPool::TakeAny(size_t maxBytes, std::vector<std::pair<RasterKey, Raster>>& out) {
  std::lock_guard lock(mutex_);
  size_t taken = 0;
  while (!finished_.empty()) {
    auto it = jobs_.find(finished_.front());
    finished_.pop_front();
    if (it == jobs_.end()) continue;
    const SDL_Surface* s = it->second.raster.surface;
    const size_t bytes = s ? static_cast<size_t>(s->pitch) * s->h : 0;
    out.emplace_back(it->first, std::move(it->second.raster));
    jobs_.erase(it);
    taken += bytes;
    // Checked after adding, so at least one waiting result is handed over, even one above the
    // limit: with a limit of 10 and pictures of 4, three are taken.
    if (taken >= maxBytes) break;
  }
}

size_t RasterPool::Pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size() - finished_.size();
}

void RasterPool::Hold(bool held) {
  {
    std::lock_guard lock(mutex_);
    // Only stops new pictures from being started; one already being decoded still finishes.
    held_ = held;
  }
  changed_.notify_all();
}

void RasterPool::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || (!held_ && !queue_.empty()); });
    if (stop_) return;
    RasterKey key = std::move(queue_.front());
    queue_.pop_front();
    jobs_[key].state = State::Running;
    lock.unlock();
    Raster raster = Rasterize(key, format_);
    lock.lock();
    // Looked up again because jobs_ may have changed while unlocked; the entry itself is still
    // there, as only finished ones are removed.
    Job& job = jobs_[key];
    job.raster = std::move(raster);
    job.state = State::Finished;
    finished_.push_back(std::move(key));
    changed_.notify_all();
    if (onFinished_) {
      // The callback runs on this worker without the lock, so it can call the pool without
      // deadlock, and the result is already stored by then.
      lock.unlock();
      onFinished_();
      lock.lock();
    }
  }
}

}  // namespace cp::player
