/*
 * Compiles a vertex and a fragment shader and links them into a program, returning its name or 0.
 * A failure deletes the GL objects made so far and appends the driver's text to the caller's log,
 * if there is one.
 */
#include "engine/platform/gl/GlProgram.h"

#include <epoxy/gl.h>

namespace qorm::gl {

namespace {
GLuint Compile(GLenum type, const std::string& text, std::string* log) {
  GLuint s = glCreateShader(type);
  const char* p = text.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {0};
    glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
    if (log) *log += std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

uint32_t BuildProgram(const std::string& vertex, const std::string& fragment, std::string* log) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  // Skipped after a vertex failure, so the log then holds that stage alone.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, log) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // While attached, shaders are only marked for deletion; GL frees them with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {0};
    glGetProgramInfoLog(prog, sizeof buf - 1, nullptr, buf);
    if (log) *log += std::string("link: ") + buf;
    glDeleteProgram(prog);
    return 0;
  }
  return prog;
}

}  // namespace qorm::gl
