/*
 * Parses the command line and hands the options to RunApp: help exits with 0, a bad command line
 * with 2, and otherwise RunApp's status is returned.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  qorm::AppOptions options;
  std::string error;
  switch (qorm::ParseCommandLine(args, options, error)) {
    case qorm::ParseResult::Help:
      std::fputs(qorm::UsageText(), stdout);
      return 0;
    case qorm::ParseResult::Error:
      std::fprintf(stderr, "qorm: %s\n%s", error.c_str(), qorm::UsageText());
      return 2;
    case qorm::ParseResult::Run: break;
  }
  return qorm::RunApp(options);
}
