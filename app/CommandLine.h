#pragma once
// The qorm command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorm {

struct AppOptions {
  bool headless = false;
  long frames = -1;      // stop after this many frames (-1: no limit)
  double seconds = -1;   // stop after this much unscaled time (-1: no limit)
  std::optional<std::string> profile;
  uint64_t seed = 1;
  std::string screenshot;  // PNG of the last frame
  std::string platform = "desktop";
  std::string report;    // JSON state report at exit
  std::string scenario;  // JSON scenario to run
  std::string content;   // content folder to load; empty: the installed one
  int width = 1280, height = 720;
  bool gles = false;
  std::string language;  // RU, ENG or CN: switched to after start, as the language buttons do
  std::string sdk;       // substitute or dev; empty: the stored setting "SdkMode" (default substitute)
};

enum class ParseResult { Run, Help, Error };

// Fills `out`; on Error, `error` says what was wrong in one line.
ParseResult ParseCommandLine(const std::vector<std::string>& args, AppOptions& out, std::string& error);
const char* UsageText();

}  // namespace qorm
