#pragma once
// The renderer's GLSL programs. Bodies are written once for GLSL 330 core and GLSL ES 3.00;
// only the generated first lines (#version, precision) differ.
#include <cstdint>
#include <string>
#include <vector>

namespace qorm::detail {

struct ShaderSource {
  const char* name;
  const char* vertex;
  const char* fragment;
};

enum ShaderId { kShaderLit = 0, kShaderDepth, kShaderSky, kShaderParticle, kShaderLine, kShaderCount };

const ShaderSource& GetShaderSource(int id);
std::string ShaderPreamble(bool gles);

// Compiles and links one program; 0 and the driver's log in *log on failure.
uint32_t BuildProgram(const ShaderSource& source, bool gles, std::string* log);

}  // namespace qorm::detail
