// Whole-program runs of the qorm executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/CommandLine.h"

namespace {
// The status stays -1 if the command could not be started or did not exit normally, so it matches
// none of the codes expected below.
struct RunResult {
  int status;
  std::string output;
};
// Merges stderr into the captured text, so messages are found whichever stream they go to. No time
// limit is applied, so the options passed must make the program end by itself.
RunResult RunQorm(const std::string& args) {
  std::string cmd = std::string(QORM_EXE) + " " + args + " 2>&1";
  RunResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}
// Keeps settings written by these runs inside the test output folder.
std::string Profile() { return std::string("--profile ") + QORM_TEST_OUT + "/cli-profile"; }
}  // namespace

TEST(Cli, BadOptionsPrintUsageAndExitWithTwo) {
  // Covers missing values, text where a number belongs, a negative count, a fraction for a whole
  // number, and values outside the accepted set or size.
  for (const char* args : {"--bogus", "--frames", "--frames x", "--frames -3", "--seconds abc", "--seed 1.5",
                           "--platform tv", "--size 10x10", "--profile", "--language EN", "--sdk real"}) {
    RunResult r = RunQorm(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.output.find("usage: qorm"), std::string::npos) << args;
  }
}

TEST(Cli, HelpExitsCleanly) {
  RunResult r = RunQorm("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("--headless"), std::string::npos);
}

TEST(Cli, HeadlessRunStopsAfterFramesOrSeconds) {
  // Each limit is tried alone, so either one must be enough to end the run.
  EXPECT_EQ(RunQorm("--headless --frames 5 " + Profile()).status, 0);
  EXPECT_EQ(RunQorm("--headless --seconds 0.5 " + Profile()).status, 0);
}

TEST(CommandLine, ParsesValues) {
  qorm::AppOptions o;
  std::string err;
  ASSERT_EQ(qorm::ParseCommandLine({"--headless", "--frames", "12", "--seed", "7", "--platform", "android",
                                    "--size", "720x1280", "--seconds", "2.5", "--language", "RU", "--sdk", "dev"},
                                   o, err),
            qorm::ParseResult::Run);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.platform, "android");
  EXPECT_EQ(o.width, 720);
  EXPECT_EQ(o.height, 1280);
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.language, "RU");
  EXPECT_EQ(o.sdk, "dev");
  std::string why;
  // Reuses the options already filled above, so only the result and the message are checked here.
  EXPECT_EQ(qorm::ParseCommandLine({"--sdk", "real"}, o, why), qorm::ParseResult::Error);
  EXPECT_EQ(why, "--sdk is substitute or dev, not 'real'");
}
