#pragma once
// Reading JSON content files with messages that name the file, the place and what is wrong.
// Threading: any thread may read a file; messages are returned, not logged.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonRead.h"

namespace qorm {

// What a JSON file may cost before it is refused: content is open data that players edit.
struct JsonFileLimits {
  size_t maxBytes = 16u << 20;  // larger than any real map or armoury by far
  int maxDepth = 64;            // nesting of arrays and objects
};

// Parses `path` into `out`. On failure returns false and sets `error` to "<path>: <place>: <fault>",
// the place being a line and column for broken syntax and a JSON path (blocks[3].position[0]) for a
// number that does not fit a double, a repeated key or nesting too deep. Never throws.
bool LoadJsonFile(const std::string& path, nlohmann::json& out, std::string& error,
                  const JsonFileLimits& limits = {});
// The same for text already in memory; `source` names it in messages.
bool ParseJsonText(const std::string& text, const std::string& source, nlohmann::json& out, std::string& error,
                   const JsonFileLimits& limits = {});

}  // namespace qorm
