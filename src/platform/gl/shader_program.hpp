#pragma once
// Shader programs and render targets shared by the GL backend's renderers (the scene and the
// particles).
#include <GL/gl.h>

#include <string>

namespace bg::gl {

/// Compiles a vertex and a fragment shader (whole sources, #version line included) and links them;
/// 0 with `error` set when either step fails. `what` names the program in the message ("particle").
GLuint linkProgram(const std::string& vs, const std::string& fs, const std::string& what, std::string& error);

/// Sets up the bound 2D texture as a render target that is sampled, never tiled: one filter for
/// both directions (GL_LINEAR or GL_NEAREST, no mipmaps) and clamped edges, so a lookup at the
/// border never wraps to the far side.
void setTargetSampling(GLint filter);

}  // namespace bg::gl
