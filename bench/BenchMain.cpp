// qorm-bench: `--list` names the cases; `qorm-bench CASE...` prints one JSON object per case.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/Bench.h"
#include "engine/core/Log.h"

// POSIX leaves it to the program to declare environ; it is passed on so that the spawned process
// gets this one's environment.
extern char** environ;

namespace qorm::bench {

// The registrars are static objects in several source files, constructed in no fixed order between
// files. A function-local static exists from the first call on, whichever registrar comes first.
std::vector<std::pair<std::string, CaseFn>>& Registry::Cases() {
  static std::vector<std::pair<std::string, CaseFn>> cases;
  return cases;
}

Result TimeStartups(int runs, const std::string& profile) {
  const std::string exe = std::string(QORM_BINARY_DIR) + "/qorm";
  Result r;
  for (int i = 0; i < runs; ++i) {
    r.samplesMs.push_back(TimeMs([&] {
      const char* argv[] = {exe.c_str(), "--headless", "--frames", "1", "--profile", profile.c_str(), nullptr};
      pid_t pid;
      if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
      int status = 0;
      // Waiting inside the timed lambda makes the sample include the child's exit.
      waitpid(pid, &status, 0);
    }));
  }
  return r;
}

// Sorts its own copy, so the caller's samples keep their order. An even count averages the middle
// two: 1, 2, 3, 10 gives 2.5. No samples give 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

Result Repeat(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
  Result r;
  for (int i = 0; i < runs; ++i) {
    // Runs outside the timed call; pass nullptr when successive runs may share their state.
    if (setup) setup();
    r.samplesMs.push_back(TimeMs(work));
  }
  return r;
}

}  // namespace qorm::bench

int main(int argc, char** argv) {
  using namespace qorm::bench;
  auto& cases = Registry::Cases();
  // Gives --list and --all a stable order, which registration does not.
  std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.first < b.first; });
  if (argc < 2 || !std::strcmp(argv[1], "--help")) {
    std::printf("usage: qorm-bench --list | qorm-bench CASE... | qorm-bench --all\n");
    return argc < 2 ? 2 : 0;
  }
  if (!std::strcmp(argv[1], "--list")) {
    for (auto& c : cases) std::printf("%s\n", c.first.c_str());
    return 0;
  }
  qorm::Log::SetStderrLevel(qorm::LogLevel::Warning);
  std::vector<std::string> wanted;
  if (!std::strcmp(argv[1], "--all"))
    for (auto& c : cases) wanted.push_back(c.first);
  else
    for (int i = 1; i < argc; ++i) wanted.push_back(argv[i]);
  int status = 0;
  for (const std::string& name : wanted) {
    auto it = std::find_if(cases.begin(), cases.end(), [&](auto& c) { return c.first == name; });
    if (it == cases.end()) {
      std::fprintf(stderr, "qorm-bench: unknown case '%s' (see --list)\n", name.c_str());
      status = 2;
      // An unknown name does not stop the remaining cases, but the exit status stays 2.
      continue;
    }
    Result r = it->second();
    nlohmann::json j;
    j["case"] = name;
    j["runs"] = r.samplesMs.size();
    j["median_ms"] = Median(r.samplesMs);
    // min_element of an empty range returns end(), which must not be dereferenced.
    j["min_ms"] = r.samplesMs.empty() ? 0 : *std::min_element(r.samplesMs.begin(), r.samplesMs.end());
    j["max_ms"] = r.samplesMs.empty() ? 0 : *std::max_element(r.samplesMs.begin(), r.samplesMs.end());
    // Written after the timings, so an extra named like one of them replaces it.
    for (auto& [k, v] : r.extra) j[k] = v;
    for (auto& [k, v] : r.notes) j[k] = v;
    std::printf("%s\n", j.dump().c_str());
    // Each finished result gets out at once, even into a pipe and even if a later case crashes.
    std::fflush(stdout);
  }
  return status;
}
