// The server's counters for the operator, in the Prometheus text format at
// /metrics: requests by route and status, request latency, posts stored,
// replayed and refused, and the database pool's use. Counting is lock-free
// (relaxed atomics) so that the request path never waits on a scrape.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cp::server {

class Metrics {
 public:
  // The route labels are fixed here, before any request: a path that is none
  // of them counts as "other", so strangers cannot grow the label set.
  explicit Metrics(std::vector<std::string> routes);

  // One answered request. `post`: the request delivers a learner's record;
  // `replayed`: its answer repeated an earlier one (same Idempotency-Key).
  void Count(std::string_view path, int status, double seconds, bool post, bool replayed);

  // The exposition text, with the pool's use read now.
  std::string Exposition(size_t poolSize, size_t poolInUse) const;

  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 11> kBuckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                      0.5,   1,    2.5,   5,    10};

 private:
  static constexpr int kLowestStatus = 100, kStatuses = 500;  // 100..599
  size_t RouteIndex(std::string_view path) const;

  std::vector<std::string> routes_;  // the last one is "other"
  std::unique_ptr<std::atomic<uint64_t>[]> requests_;  // route x status
  std::array<std::atomic<uint64_t>, kBuckets.size() + 1> latency_{};  // the last: above all
  std::atomic<uint64_t> latencyMicros_{0}, latencyCount_{0};
  std::atomic<uint64_t> stored_{0}, replayed_{0}, refused_{0};
};

}  // namespace cp::server
