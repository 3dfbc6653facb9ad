#pragma once
// Builds the game scene the executable runs, and reports on it.
#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace qorm {

class Scene;

class GameSetup {
 public:
  GameSetup(Scene& scene, const AppOptions& options);
  ~GameSetup();
  // False with error() set when content is missing or malformed.
  bool Build();
  const std::string& error() const { return error_; }
  // A scenario ran to its end (or stopped on a bad step).
  bool finished() const;
  bool failed() const;
  bool WriteReport(const std::string& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace qorm
