#pragma once
// Draws the running scene with OpenGL 3.3 core: sky, lit and unlit primitive meshes (one
// instanced call per mesh and shading), a directional light and fog. Needs a current context.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace bg::gl {

class GlRenderer {
public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Compiles the shaders and builds the meshes; false with a message when the GL lacks something.
  bool init(std::string& error);
  /// Clears and draws the scene from its active camera into a w x h viewport.
  void drawScene(const Engine& engine, int w, int h);
  /// The back buffer's pixels as RGBA rows from the top row down.
  static std::vector<unsigned char> readPixels(int w, int h);
  /// Instanced draw calls issued by the last drawScene (one per batch).
  int lastDrawCalls() const { return drawCalls_; }

private:
  struct Mesh;
  struct Programs;
  std::map<std::string, std::unique_ptr<Mesh>> meshes_;
  std::unique_ptr<Programs> programs_;
  unsigned skyVao_ = 0;
  int drawCalls_ = 0;
};

/// A plain loading screen: a dark background and a bar filled to fraction (0..1), drawn with
/// clears only, so it needs no shader and can draw from any thread holding the context.
void drawLoadingBar(int w, int h, float fraction);

}  // namespace bg::gl
