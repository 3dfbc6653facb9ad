#pragma once
// Feeds arbitrary bytes to the game's content and scenario readers as the file each would read,
// for the fuzzers and for the regression cases they found (tests/fuzz/regressions/<kind>/*).
#include <string>
#include <vector>

namespace qorm::fuzz {

struct Outcome {
  bool loaded = false;
  std::string error;  // when not loaded: "<file>: <place>: <fault>"
};

// materials, blocks, armoury, map, bundle, terrains, texts, scenario.
const std::vector<std::string>& Kinds();
// The file under the content folder that `kind` replaces ("structure/materials.json").
std::string FileOf(const std::string& kind);
// Builds what `kind` reads against (the content copy, the world) ahead of the first input.
void Prepare(const std::string& kind);
// Reads `data` as that file. Never returns for an input that crashes, hangs or leaks: that is
// what the sanitizers and the fuzzer catch.
Outcome Feed(const std::string& kind, const std::string& data);
// A refusal as the game prints it: one line, "<file>: <place>: <fault>", the file in the content
// copy (or the scenario) being read.
bool WellFormed(const Outcome& o);

}  // namespace qorm::fuzz
