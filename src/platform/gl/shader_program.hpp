#pragma once
// Shader programs for the GL backend's renderers (the scene and the particles).
#include <GL/gl.h>

#include <string>

namespace bg::gl {

/// Compiles a vertex and a fragment shader (whole sources, #version line included) and links them;
/// 0 with `error` set when either step fails. `what` names the program in the message ("particle").
GLuint linkProgram(const std::string& vs, const std::string& fs, const std::string& what, std::string& error);

}  // namespace bg::gl
