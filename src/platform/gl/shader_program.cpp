/*
 * Compiles and links GLSL sources, stopping at the first failure with 0 returned, the driver's log
 * in `error` and the objects made so far deleted.
 */
#include "platform/gl/shader_program.hpp"

#include <GL/glext.h>

namespace bg::gl {

namespace {
// An empty name adds no leading space: "particle" gives "particle shader does not compile: ".
std::string named(const std::string& what, const char* rest) { return (what.empty() ? "" : what + " ") + rest; }

GLuint compile(GLenum kind, const std::string& src, const std::string& what, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = named(what, "shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GLuint linkProgram(const std::string& vs, const std::string& fs, const std::string& what, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, what, error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, what, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only flags it; it goes with the program, so neither path below has
  // shaders to clean up.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = named(what, "shaders do not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void setTargetSampling(GLint filter) {
  // GL's default minifying filter expects mipmaps, and a texture with a single level would be
  // incomplete under it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace bg::gl
