// The system's log: info, warning and error lines with exact texts.
// Sinks receive every line; the player writes them to standard error (and a
// file), tests read them back through a LogCapture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cp {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
// Whether lines also go to standard error (on by default).
void SetStderr(bool enabled);
}  // namespace Log

struct LogLine {
  LogLevel level;
  std::string text;
};

// Records every line written while it exists; for tests and scripted play.
class LogCapture : public LogSink {
 public:
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(LogLevel level, std::string_view text) override;
  const std::vector<LogLine>& Lines() const { return lines_; }
  // True when a line with exactly this text (at any level) was written.
  [[nodiscard]] bool Contains(std::string_view text) const;
  [[nodiscard]] bool ContainsPrefix(std::string_view prefix) const;
  [[nodiscard]] int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

}  // namespace cp
