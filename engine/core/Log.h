#pragma once
// Engine log: levelled lines with fixed texts, sent to every registered sink.
// Tests read what was logged through a MemoryLogSink.
// Threading: any thread may log (one lock around the sinks); sinks are added on the main thread.
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qorm {

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* LogLevelName(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogLine& line) = 0;
};

// Keeps every line in memory; registers itself for its lifetime.
class MemoryLogSink : public LogSink {
 public:
  MemoryLogSink();
  ~MemoryLogSink() override;
  void Write(const LogLine& line) override;
  const std::vector<LogLine>& Lines() const { return lines_; }
  // Number of lines containing `needle` (at `level` or any level when unset).
  int Count(std::string_view needle) const;
  int Count(LogLevel level, std::string_view needle) const;
  bool Contains(std::string_view needle) const { return Count(needle) > 0; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
};

namespace Log {
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
// Lines below this level are dropped (stderr shows Info and up by default).
void SetStderrLevel(LogLevel level);
void Write(LogLevel level, std::string text);

template <typename... Args>
std::string Concat(Args&&... args) {
  std::ostringstream s;
  (s << ... << args);
  return s.str();
}
template <typename... Args>
void Debug(Args&&... args) { Write(LogLevel::Debug, Concat(std::forward<Args>(args)...)); }
template <typename... Args>
void Info(Args&&... args) { Write(LogLevel::Info, Concat(std::forward<Args>(args)...)); }
template <typename... Args>
void Warning(Args&&... args) { Write(LogLevel::Warning, Concat(std::forward<Args>(args)...)); }
template <typename... Args>
void Error(Args&&... args) { Write(LogLevel::Error, Concat(std::forward<Args>(args)...)); }
}  // namespace Log

}  // namespace qorm
