/*
 * Times frames on a steady clock and sums up the run in one line. Each finished frame adds its
 * milliseconds to a list that lives as long as the object, and the summary works from a sorted
 * copy of it. A frame still open at that point is not counted.
 */
#include "frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cp::player {

FrameStats::FrameStats() : started_(Clock::now()) {
  // Room for 65536 frames, so that the list does not have to grow, and copy itself, during a
  // shorter run.
  frames_.reserve(1 << 16);
}

void FrameStats::BeginFrame() {
  frameStart_ = Clock::now();
  inFrame_ = true;
}

void FrameStats::EndFrame() {
  // Without a frame begun there is nothing to time, which lets NextFrame() also start the first
  // one.
  if (!inFrame_) return;
  inFrame_ = false;
  frames_.push_back(std::chrono::duration<float, std::milli>(Clock::now() - frameStart_).count());
}

void FrameStats::NextFrame() {
  EndFrame();
  BeginFrame();
}

std::string FrameStats::Summary() const {
  std::vector<float> sorted = frames_;
  std::sort(sorted.begin(), sorted.end());
  const float longest = sorted.empty() ? 0 : sorted.back();
  double total = 0;
  for (float ms : sorted) total += ms;
  const double mean = sorted.empty() ? 0 : total / static_cast<double>(sorted.size());
  // The 99th percentile, nearest rank.
  float p99 = 0;
  if (!sorted.empty()) {
    // With 250 frames the rank is ceil(247.5) = 248, so index 247 is read; with 50 it is 50, the
    // longest frame.
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    p99 = sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
  }
  // Counted from construction, waits included, unlike the frame times.
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  const double perSecond = seconds > 0 ? static_cast<double>(wakeUps_) / seconds : 0;
  char line[160];
  std::snprintf(line, sizeof line,
                "frames: %zu (%llu drawn anew), longest %.1f ms, p99 %.1f ms, mean %.3f ms, "
                "wake-ups %.1f/s",
                sorted.size(), static_cast<unsigned long long>(drawn_), longest, p99, mean,
                perSecond);
  return line;
}

}  // namespace cp::player
