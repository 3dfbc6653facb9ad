#pragma once
// Compiling and linking a GLSL program from full vertex and fragment texts (preamble included).
#include <cstdint>
#include <string>

namespace qorm::gl {

// The linked program, or 0 with the driver's log (prefixed by the failing stage) in *log.
uint32_t BuildProgram(const std::string& vertex, const std::string& fragment, std::string* log);

}  // namespace qorm::gl
