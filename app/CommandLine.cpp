/*
 * Turns the argument list into an AppOptions in one pass from left to right. Each option either
 * sets a flag or takes the following argument through the helpers value and choice, which also
 * word the errors. The first problem ends the parse with Error and a one-line message, and a help
 * request ends it with Help, so the options are complete only on Run. A repeated option overwrites
 * its earlier value.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cstdlib>
#include <initializer_list>

namespace qorm {

// The defaults quoted here (seed 1, 1280x720) repeat the initialisers in AppOptions; change both
// together.
const char* UsageText() {
  return "usage: qorm [options]\n"
         "  --headless            run the game loop without a window (fixed 1/60 s frames)\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds\n"
         "  --profile DIR         keep stored settings in DIR instead of the user's data folder\n"
         "  --seed N              seed of the game's random generator (default 1)\n"
         "  --screenshot FILE     write the last frame to FILE as PNG\n"
         "  --platform NAME       desktop, android or ios: which controls are shown\n"
         "  --report FILE         write the game state as JSON to FILE at exit\n"
         "  --scenario FILE       run a JSON scenario (with --headless for tests)\n"
         "  --content DIR         load the game's content (structure, weapons, maps) from DIR\n"
         "  --size WxH            window size in pixels (default 1280x720)\n"
         "  --gles                ask for an OpenGL ES 3.0 context\n"
         "  --language CODE       RU, ENG or CN: switch to it after start (the game starts in CN)\n"
         "  --sdk NAME            substitute (no adverts, no SDK exit) or dev (a development SDK)\n"
         "  --help                show this text\n";
}

namespace {
// Accepts the text only if the number fills all of it: "12" passes, while "12x", " 12", "+12" and
// "" fail. A value too large for T fails as well, and a failed conversion leaves out unchanged.
template <typename T>
bool ParseNumber(const std::string& s, T& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}
// The empty string is refused first, because strtod would convert nothing and leave end on the
// terminator, which looks like success.
bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}
}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value is not read as an option on the next round. It
    // is taken as it stands, even if it begins with dashes.
    auto value = [&](std::string& v) -> bool {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    // One of a few names: "--sdk is substitute or dev, not 'x'".
    auto choice = [&](std::initializer_list<const char*> names, std::string& out) -> bool {
      std::string v;
      if (!value(v)) return false;
      for (const char* n : names)
        if (v == n) {
          out = v;
          return true;
        }
      std::string list;
      size_t k = 0;
      // k++ makes k the count of names handled, this one included, when the second test runs. For
      // desktop, android, ios the separators are "", ", " and " or ", giving "desktop, android or
      // ios".
      for (const char* n : names) list += (k++ == 0 ? "" : k == names.size() ? " or " : ", ") + std::string(n);
      error = a + " is " + list + ", not '" + v + "'";
      return false;
    };
    std::string v;
    if (a == "--help" || a == "-h") return ParseResult::Help;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--frames") {
      if (!value(v)) return ParseResult::Error;
      // Negative numbers are refused because -1 stands for "no limit" in AppOptions.
      if (!ParseNumber(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number >= 0, not '" + v + "'";
        return ParseResult::Error;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return ParseResult::Error;
      // Written as !(x >= 0) rather than x < 0 so that NaN, which strtod can return, is refused
      // too.
      if (!ParseDouble(v, o.seconds) || !(o.seconds >= 0)) {
        error = "--seconds takes a number >= 0, not '" + v + "'";
        return ParseResult::Error;
      }
    } else if (a == "--seed") {
      if (!value(v)) return ParseResult::Error;
      // The target is unsigned, so from_chars itself refuses "-1".
      if (!ParseNumber(v, o.seed)) {
        error = "--seed takes a whole number >= 0, not '" + v + "'";
        return ParseResult::Error;
      }
    } else if (a == "--profile") {
      if (!value(v)) return ParseResult::Error;
      // profile is an optional, so an empty string would still count as a given folder.
      if (v.empty()) {
        error = "--profile needs a folder";
        return ParseResult::Error;
      }
      o.profile = v;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return ParseResult::Error;
    } else if (a == "--report") {
      if (!value(o.report)) return ParseResult::Error;
    } else if (a == "--scenario") {
      if (!value(o.scenario)) return ParseResult::Error;
    } else if (a == "--content") {
      if (!value(o.content)) return ParseResult::Error;
      // An empty content means the installed folder in AppOptions, so an empty argument must not
      // pass for a choice.
      if (o.content.empty()) {
        error = "--content needs a folder";
        return ParseResult::Error;
      }
    } else if (a == "--platform") {
      if (!choice({"desktop", "android", "ios"}, o.platform)) return ParseResult::Error;
    } else if (a == "--language") {
      if (!choice({"RU", "ENG", "CN"}, o.language)) return ParseResult::Error;
    } else if (a == "--sdk") {
      if (!choice({"substitute", "dev"}, o.sdk)) return ParseResult::Error;
    } else if (a == "--size") {
      if (!value(v)) return ParseResult::Error;
      auto x = v.find('x');
      // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails on "720x2".
      // The npos test comes first so that the substr calls run only with a real position.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width) ||
          !ParseNumber(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 || o.width > 8192 ||
          o.height > 8192) {
        error = "--size takes WIDTHxHEIGHT between 64 and 8192, not '" + v + "'";
        return ParseResult::Error;
      }
    } else {
      error = "unknown option '" + a + "'";
      return ParseResult::Error;
    }
  }
  return ParseResult::Run;
}

}  // namespace qorm
