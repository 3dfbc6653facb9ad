#pragma once
// Runs the qorm executable on a scenario and reads its report (tests in this folder).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace qorm::testing {

struct ScenarioRun {
  int status = -1;
  std::string output;
  nlohmann::json report;
};

// `scenario` is a file name under tests/scenarios/steps/ or a path; `args` are extra options
// (--platform android --size 2400x1080, ...). Each run gets its own profile folder.
inline ScenarioRun RunScenario(const std::string& name, const std::string& scenario, const std::string& args = "") {
  const std::string out = std::string(QORM_TEST_OUT) + "/scenario-" + name;
  const std::string path = scenario.find('/') == std::string::npos ? std::string(QORM_SCENARIO_STEPS) + "/" + scenario
                                                                   : scenario;
  std::remove((out + ".json").c_str());
  const std::string cmd = std::string(QORM_EXE) + " --headless --profile " + out + "-profile --scenario " + path +
                          " --report " + out + ".json " + args + " 2>&1";
  ScenarioRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(out + ".json");
  if (in) r.report = nlohmann::json::parse(in, nullptr, false);
  return r;
}

// A scenario written from JSON into the test output folder.
inline std::string WriteScenario(const std::string& name, const nlohmann::json& scenario) {
  const std::string path = std::string(QORM_TEST_OUT) + "/" + name + ".scenario.json";
  std::ofstream(path) << scenario.dump(2);
  return path;
}

// The first widget of that name in a report or snapshot, or null.
inline const nlohmann::json* FindWidget(const nlohmann::json& report, const std::string& name) {
  if (!report.contains("widgets")) return nullptr;
  for (const auto& w : report["widgets"])
    if (w.value("name", "") == name) return &w;
  return nullptr;
}

}  // namespace qorm::testing
