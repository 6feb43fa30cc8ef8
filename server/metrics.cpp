/*
 * Keeps request statistics in atomic counters and renders them as Prometheus text. The constructor
 * fixes the route labels and sizes the request table, so counting later never allocates. Count
 * turns a path into a table position through RouteIndex, then files the time and a post's outcome.
 * Exposition reads the same counters one by one without a lock, so a scrape during traffic may mix
 * values from slightly different moments.
 */
#include "metrics.h"

#include <cstdio>

namespace cp::server {

Metrics::Metrics(std::vector<std::string> routes) : routes_(std::move(routes)) {
  routes_.push_back("other");
  requests_ = std::make_unique<std::atomic<uint64_t>[]>(routes_.size() * kStatuses);
  for (size_t i = 0; i < routes_.size() * kStatuses; ++i) requests_[i] = 0;
}

// The first matching route wins, so a route listed before one of its own sub-paths takes that
// sub-path's requests too. The slash test keeps "/resultsx" from counting under "/results". The
// loop leaves out the last entry, "other", which is the fallback.
size_t Metrics::RouteIndex(std::string_view path) const {
  for (size_t i = 0; i + 1 < routes_.size(); ++i) {
    const std::string& route = routes_[i];
    // A route's sub-pages ("/results/learner") count under it.
    if (path == route || (path.starts_with(route) && path.size() > route.size() &&
                          path[route.size()] == '/'))
      return i;
  }
  return routes_.size() - 1;
}

void Metrics::Count(std::string_view path, int status, double seconds, bool post,
                    bool replayed) {
  constexpr auto relaxed = std::memory_order_relaxed;
  if (status >= kLowestStatus && status < kLowestStatus + kStatuses) {
    // The table is flat, 500 cells per route: status 404 on route 2 lands in cell 2 * 500 + 304 =
    // 1304.
    requests_[RouteIndex(path) * kStatuses + (status - kLowestStatus)].fetch_add(1, relaxed);
  }
  // Bounds are inclusive, as Prometheus "le" requires. 0.03 s passes 0.005, 0.01 and 0.025 and
  // stops at 0.05, index 3; above 10 s the index is 11, the extra slot.
  size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  latency_[bucket].fetch_add(1, relaxed);
  // Whole microseconds let the sum be an integer fetch_add; 0.03 s adds 30000 and any smaller
  // fraction is cut off.
  latencyMicros_.fetch_add(static_cast<uint64_t>(seconds * 1e6), relaxed);
  latencyCount_.fetch_add(1, relaxed);
  if (post) {
    if (status >= 200 && status < 300)
      (replayed ? replayed_ : stored_).fetch_add(1, relaxed);
    else
      refused_.fetch_add(1, relaxed);
  }
}

std::string Metrics::Exposition(size_t poolSize, size_t poolInUse) const {
  constexpr auto relaxed = std::memory_order_relaxed;
  std::string out;
  char line[1024];  // above the longest HELP, TYPE and sample lines together
  out +=
      "# HELP courseserver_requests_total Requests answered, by route and status.\n"
      "# TYPE courseserver_requests_total counter\n";
  for (size_t r = 0; r < routes_.size(); ++r) {
    for (int s = 0; s < kStatuses; ++s) {
      const uint64_t n = requests_[r * kStatuses + s].load(relaxed);
      if (n == 0) continue;
      std::snprintf(line, sizeof line,
                    "courseserver_requests_total{route=\"%s\",status=\"%d\"} %llu\n",
                    routes_[r].c_str(), s + kLowestStatus, static_cast<unsigned long long>(n));
      out += line;
    }
  }
  out +=
      "# HELP courseserver_request_duration_seconds Time from a request's head to its answer.\n"
      "# TYPE courseserver_request_duration_seconds histogram\n";
  // Slots hold separate counts, but the format wants running totals: slots 4, 2, 1 are written as
  // 4, 6, 7.
  uint64_t cumulative = 0;
  for (size_t b = 0; b <= kBuckets.size(); ++b) {
    cumulative += latency_[b].load(relaxed);
    if (b < kBuckets.size())
      std::snprintf(line, sizeof line,
                    "courseserver_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[b],
                    static_cast<unsigned long long>(cumulative));
    else
      std::snprintf(line, sizeof line,
                    "courseserver_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n",
                    static_cast<unsigned long long>(cumulative));
    out += line;
  }
  // The count is the +Inf bucket's, so that a scrape is self-consistent.
  std::snprintf(line, sizeof line,
                "courseserver_request_duration_seconds_sum %.6f\n"
                "courseserver_request_duration_seconds_count %llu\n",
                static_cast<double>(latencyMicros_.load(relaxed)) / 1e6,
                static_cast<unsigned long long>(cumulative));
  out += line;
  const struct {
    const char* name;
    const char* help;
    // A reference, so the counter is loaded when its line is written.
    const std::atomic<uint64_t>& value;
  } posts[] = {
      {"courseserver_posts_stored_total", "Learners' records stored.", stored_},
      {"courseserver_posts_replayed_total",
       "Posts answered from an earlier one with the same Idempotency-Key.", replayed_},
      {"courseserver_posts_refused_total", "Posts refused (kept in quarantine or not).", refused_},
  };
  for (const auto& p : posts) {
    std::snprintf(line, sizeof line, "# HELP %s %s\n# TYPE %s counter\n%s %llu\n", p.name,
                  p.help, p.name, p.name,
                  static_cast<unsigned long long>(p.value.load(relaxed)));
    out += line;
  }
  std::snprintf(line, sizeof line,
                "# HELP courseserver_db_connections Database connections in the pool.\n"
                "# TYPE courseserver_db_connections gauge\n"
                "courseserver_db_connections %zu\n"
                "# HELP courseserver_db_connections_in_use Database connections lent out now.\n"
                "# TYPE courseserver_db_connections_in_use gauge\n"
                "courseserver_db_connections_in_use %zu\n",
                poolSize, poolInUse);
  out += line;
  return out;
}

}  // namespace cp::server
