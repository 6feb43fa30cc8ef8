#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace cp {

namespace {
// Lines may come from more than one thread (a scene loading on a thread of
// its own): each line is written whole, to every sink, before the next one.
struct LogState {
  std::recursive_mutex mutex;  // a sink may write a line of its own
  std::vector<LogSink*> sinks;
  bool toStderr = true;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

namespace Log {
void Write(LogLevel level, std::string_view text) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (state.toStderr) {
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()),
                 text.data());
  }
  // A sink may remove itself (or another) while being called: iterate over a
  // copy and skip sinks that are gone by the time their turn comes.
  auto sinks = state.sinks;
  for (LogSink* sink : sinks)
    if (std::find(state.sinks.begin(), state.sinks.end(), sink) != state.sinks.end())
      sink->Write(level, text);
}
void Info(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Warning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
  Write(LogLevel::Error, text);
}
void AddSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(sink);
}
void RemoveSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  std::erase(State().sinks, sink);
}
void SetStderr(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().toStderr = enabled;
}
}  // namespace Log

LogCapture::LogCapture() {
  Log::AddSink(this);
}
LogCapture::~LogCapture() {
  Log::RemoveSink(this);
}

void LogCapture::Write(LogLevel level, std::string_view text) {
  lines_.push_back({level, std::string(text)});
}

bool LogCapture::Contains(std::string_view text) const {
  return Count(text) > 0;
}

bool LogCapture::ContainsPrefix(std::string_view prefix) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.starts_with(prefix); });
}

int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                        [&](const LogLine& l) { return l.text == text; }));
}

}  // namespace cp
