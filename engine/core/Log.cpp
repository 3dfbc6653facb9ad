/*
 * Passes log lines to stderr and to the registered sinks, which share one list behind one mutex. A
 * MemoryLogSink joins that list when constructed and leaves it when destroyed, so it collects the
 * lines written in between.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace qorm {
namespace {
struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  LogLevel stderrLevel = LogLevel::Info;
};
// Built on first use, so code that logs or adds a sink during static initialisation finds it
// ready.
LogState& State() {
  static LogState s;
  return s;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

MemoryLogSink::MemoryLogSink() { Log::AddSink(this); }
MemoryLogSink::~MemoryLogSink() { Log::RemoveSink(this); }
void MemoryLogSink::Write(const LogLine& line) { lines_.push_back(line); }

int MemoryLogSink::Count(std::string_view needle) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.text.find(needle) != std::string::npos;
  }));
}
int MemoryLogSink::Count(LogLevel level, std::string_view needle) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(needle) != std::string::npos;
  }));
}

namespace Log {
void AddSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(sink);
}
void RemoveSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  auto& v = State().sinks;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}
void SetStderrLevel(LogLevel level) { State().stderrLevel = level; }
// The level filters stderr only; sinks receive every line. The lock is held while sinks run and is
// not recursive, so a sink's Write must not log or add or remove sinks.
void Write(LogLevel level, std::string text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  LogLine line{level, std::move(text)};
  if (level >= s.stderrLevel) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.text.c_str());
  for (LogSink* sink : s.sinks) sink->Write(line);
}
}  // namespace Log
}  // namespace qorm
