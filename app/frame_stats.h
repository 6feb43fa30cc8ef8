// Frame times of a run, for --frame-stats: how long each frame took (the
// engine's frame and the drawing, not the wait for events) and how often the
// player woke up. Summary() is the line printed at exit:
//
//   frames: 1234 (567 drawn anew), longest 9.8 ms, p99 4.1 ms, mean 0.912 ms, wake-ups 0.3/s
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace cp::player {

class FrameStats {
 public:
  using Clock = std::chrono::steady_clock;

  FrameStats();
  // Around one frame of the interactive loop.
  void BeginFrame();
  void EndFrame();
  // A frame that runs straight after the previous one (scripted play): the
  // previous frame lasted until now.
  void NextFrame();
  // The player came back from its wait for events.
  void WokeUp() { ++wakeUps_; }
  // The frame drew something new (what a display would show changed).
  void Drew() { ++drawn_; }

  [[nodiscard]] size_t Frames() const { return frames_.size(); }
  [[nodiscard]] std::string Summary() const;

 private:
  Clock::time_point started_;
  Clock::time_point frameStart_{};
  bool inFrame_ = false;
  std::vector<float> frames_;  // milliseconds
  uint64_t wakeUps_ = 0;
  uint64_t drawn_ = 0;
};

}  // namespace cp::player
