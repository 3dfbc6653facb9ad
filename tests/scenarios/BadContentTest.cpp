// Broken copies of the real content, one fault each: the executable refuses every one with a line
// "qorm: <file>: <place>: <fault>" and exit status 1, never an abort, a hang or a wrong game.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;

// The status is the exit code, or -1 when the pipe could not be opened or the command did not exit
// normally. The output holds stdout and stderr in the order they arrived.
struct RunResult {
  int status;
  std::string output;
};
// Runs the game through the shell and waits for it to end. The pipe is read to its end before
// pclose, because closing it earlier would break it under a game that is still writing.
RunResult RunGame(const std::string& args) {
  // A run that hangs is a failure too: the time limit turns it into status 124.
  const std::string cmd = "timeout 60 " + std::string(QORM_EXE) + " " + args + " 2>&1";
  RunResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  const int st = pclose(p);
  // A command ended by a signal has no exit code. Reporting -1 keeps a crash from passing for the
  // expected status 1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Binary mode keeps the bytes as they are, so the edited copy differs from the original only in
// the replaced text.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The one line the game printed about the fault.
std::string FaultLine(const std::string& output) {
  // Takes the text from the first prefix to the end of its line. If no newline follows, the length
  // computed from npos is longer than what is left and substr stops at the end of the output.
  size_t at = output.find("qorm: ");
  if (at == std::string::npos) return {};
  return output.substr(at, output.find('\n', at) - at);
}

// One edit and the complaint it must cause. As only the first occurrence of the text is replaced,
// the index in the expected message belongs to the first element that contains it.
struct Mutation {
  const char* what;
  const char* file;     // under the content folder
  const char* find;     // first occurrence replaced
  const char* replace;
  const char* message;  // "<file>: <message>" must follow "qorm: "
};

TEST(BadContent, EveryFaultIsRefusedWithTheFileThePlaceAndStatusOne) {
  // Values are picked to hit different checks. 1e39 is above the largest 32-bit float, about
  // 3.4e38, so the conversion refuses it, while 1e20 fits a float and must be caught by the range
  // check. The radius 4294967296 is 2^32, which would become 0 if it were cut to 32 bits.
  const Mutation cases[] = {
      {"variants that would hang the start", "structure/blocks.json", "\"variantsPerShape\": 4",
       "\"variantsPerShape\": 100000",
       "fracture.variantsPerShape: 100000 is out of range: must be from 1 to 16"},
      {"variants that would exhaust memory", "structure/blocks.json", "\"variantsPerShape\": 4",
       "\"variantsPerShape\": 2147483647", "fracture.variantsPerShape: 2147483647 is out of range"},
      {"an int past 32 bits", "structure/blocks.json", "\"seed\": 20261223", "\"seed\": 99999999999",
       "fracture.seed: 99999999999 is out of range: must be from 0 to 4294967295"},
      {"a double overflow", "structure/blocks.json", "\"mass\": 10}", "\"mass\": 1e400}",
       "blocks[0].mass (line 4, column "},
      {"a float overflow", "structure/materials.json", "\"health\": 30", "\"health\": 1e39",
       "materials[0].health: 1e+39 does not fit a 32-bit float"},
      {"a mass multiplier that sends bodies to infinity", "structure/materials.json", "\"massMultiplier\": 0.45",
       "\"massMultiplier\": 1e20", "materials[0].massMultiplier: 1e+20 is out of range"},
      {"no health", "structure/materials.json", "\"health\": 120", "\"health\": 0",
       "materials[1].health: 0 is out of range: must be above 0"},
      // The game starts at the menus: the premade maps are what is read at start.
      {"a material misspelt", "bundles/00_village/01_woodshed.json", "\"material\":\"Wood\"",
       "\"material\":\"Woood\"", "blocks[0].material: unknown material 'Woood'"},
      {"a map name that is not text", "bundles/00_village/01_woodshed.json", "\"name\":\"Woodshed\"", "\"name\":[1]",
       "name: must be a string, not an array"},
      {"a negative cascade split", "weapons/armoury.json", "\"splitAmount\": 6", "\"splitAmount\": -1",
       "guns[1].cascade.splitAmount: -1 is out of range: must be from 0 to 32"},
      {"a cascade split that would hang", "weapons/armoury.json", "\"splitAmount\": 6", "\"splitAmount\": 100000",
       "guns[1].cascade.splitAmount: 100000 is out of range"},
      {"a weapon radius past 32 bits", "weapons/armoury.json", "\"radius\": 30", "\"radius\": 4294967296",
       "guns[0].radius: 4294967296 does not fit a 32-bit integer"},
      {"a flight speed of zero", "weapons/armoury.json", "\"speed\": 12", "\"speed\": 0",
       "guns[0].missile.speed: 0 is out of range: must be above 0"},
      {"a barrel far away", "weapons/armoury.json", "[21, 0, 4]", "[21, 0, 4e30]",
       "barrels[3][2]: z = 4e+30 is outside the world"},
      {"a bundle map block far away", "bundles/00_village/01_woodshed.json", "\"position\":[-1,0.5,-1]",
       "\"position\":[-1,0.5,1e30]", "blocks[0].position[2]: z = 1e+30 is outside the world"},
      {"broken syntax", "texts/player.json", "\"paused\": {", "\"paused\" {", "line 4, column 12: not valid JSON"},
  };
  const fs::path base = fs::path(QORM_TEST_OUT) / "bad-content";
  for (const Mutation& m : cases) {
    SCOPED_TRACE(m.what);
    const fs::path dir = base / "content";
    // Wipes the profile along with the content, so each case starts from an unedited copy and no
    // stored settings, and carries exactly one fault.
    fs::remove_all(base);
    fs::create_directories(base);
    fs::copy(QORM_CONTENT_DIR, dir, fs::copy_options::recursive);
    std::string text = ReadAll(dir / m.file);
    const size_t at = text.find(m.find);
    // Stops when the real content no longer contains the text to replace. Without this, replace
    // would throw on the npos position.
    ASSERT_NE(at, std::string::npos) << m.find;
    text.replace(at, std::string(m.find).size(), m.replace);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game opens it.
    std::ofstream(dir / m.file, std::ios::binary | std::ios::trunc) << text;
    const RunResult r = RunGame("--headless --frames 5 --profile " + (base / "profile").string() + " --content " +
                            dir.string());
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string line = FaultLine(r.output);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // Messages in the table may therefore stop early, as the one ending in "column " does.
    EXPECT_EQ(line.rfind("qorm: " + (dir / m.file).string() + ": " + m.message, 0), 0u) << r.output;
  }
}

// Feeds scenarios with one fault each to the game and expects status 1 with a fitting message,
// including faults in a late step that a run would reach only after playing the earlier ones.
TEST(BadContent, ScenariosAreCheckedBeforeTheRun) {
  // Some numbers would look valid after wrapping: 4294967297 is 2^32 + 1 and would become speed
  // level 1, inside the allowed 1 to 5. Likewise 18446744073709551615 is 2^64 - 1, which reads as
  // -1 in a signed type.
  struct Case {
    const char* what;
    const char* scenario;
    const char* message;
  } cases[] = {
      {"a double overflow", R"({"steps": [{"wait": 1e400}]})", "steps[0].wait (line 1, column 21): the number"},
      {"a wait past an hour", R"({"steps": [{"wait": 1e30}]})", "step 1 {\"wait\":1e+30}: 'wait' takes seconds"},
      {"frames past 32 bits", R"({"steps": [{"wait_frames": 18446744073709551615}]})", "'wait_frames' takes"},
      {"a speed level that wraps", R"({"steps": [{"time_speed_level": 4294967297}]})",
       "'time_speed_level' takes 1 to 5"},
      {"a game-time wait while frozen", R"({"steps": [{"freeze": true}, {"wait_real": 0.1}, {"wait": 2}]})",
       "step 3 {\"wait\":2}: waits game time while time is frozen (step 1)"},
      {"an unknown weapon at the end", R"({"steps": [{"wait_frames": 2}, {"select": "Laser"}]})",
       "step 2 {\"select\":\"Laser\"}: unknown weapon 'Laser'"},
      {"an unknown weapon fired",
       R"({"steps": [{"fire": {"weapon": "Laser", "from": [0, 8, -20], "at": "block"}}]})", "unknown weapon 'Laser'"},
      {"a camera at infinity's door",
       R"({"steps": [{"fire": {"weapon": "Bomb", "from": [0, 3e38, -20], "at": "block"}}]})",
       "coordinates within 10000"},
      {"a bad map", R"({"map": "maps/nowhere.json", "steps": []})", "maps/nowhere.json: top level: cannot open"},
  };
  const fs::path base = fs::path(QORM_TEST_OUT) / "bad-scenarios";
  fs::create_directories(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = base / "s.json";
    // The same file is reused, so truncating it matters: a shorter scenario would otherwise keep
    // the tail of the longer one before it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.scenario;
    // No --frames: a scenario that cannot end must say so, not hang.
    const RunResult r = RunGame("--headless --profile " + (base / "profile").string() + " --scenario " + file.string());
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string line = FaultLine(r.output);
    // Unlike the content test, this looks for the message anywhere in the line, as the file path
    // or step text may come before it.
    EXPECT_NE(line.find(c.message), std::string::npos) << r.output;
    // FaultLine returns either text that starts with the prefix or nothing, so this fails exactly
    // when no such line was printed.
    EXPECT_EQ(line.find("qorm: "), 0u) << r.output;
  }
  // With a frame limit a frozen wait still ends, and says why it will.
  std::ofstream(base / "f.json", std::ios::trunc) << R"({"steps": [{"freeze": true}, {"wait": 2}]})";
  // The same kind of frozen wait is refused in the table above. Here the limit of 10 frames
  // guarantees an end, so the run is accepted with status 0 and only a notice is expected.
  const RunResult r = RunGame("--headless --frames 10 --profile " + (base / "profile").string() + " --scenario " +
                          (base / "f.json").string());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the run ends at the --frames or --seconds limit"), std::string::npos) << r.output;
}

TEST(BadContent, ContentOptionNeedsAFolder) {
  const RunResult r = RunGame("--headless --frames 2 --content /nonexistent/qorm-content");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("qorm: /nonexistent/qorm-content: top level: no such content folder"), std::string::npos)
      << r.output;
  // An option without its value is a usage error and gives status 2, while a folder that does not
  // exist is a content fault and gives status 1.
  EXPECT_EQ(RunGame("--content").status, 2);
}

}  // namespace
