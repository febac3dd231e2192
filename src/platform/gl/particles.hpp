#pragma once
// Draws the scene's particle emitters after the opaque scene and the sky: camera-facing sprites,
// one instanced call per emitter, farthest emitter first, no depth writes. Particles that want a
// soft edge fade where they meet the scene behind them, read from a copy of the depth buffer made
// only in frames that have such particles in view.
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/particles.hpp"
#include "platform/render.hpp"

namespace bg::gl {

/// The camera and the look the particles are drawn with.
struct ParticleView {
  glm::mat4 view{1.0f}, proj{1.0f};
  Vec3 eye{0.0f};
  float nearClip = 0.3f, farClip = 1000.0f;
  float drawDistance = 1000.0f;
  Vec3 fogColor{0.7f};
  float fogDensity = 0;
};

class ParticleRenderer {
public:
  ParticleRenderer();
  ~ParticleRenderer();
  ParticleRenderer(const ParticleRenderer&) = delete;
  ParticleRenderer& operator=(const ParticleRenderer&) = delete;

  bool init(std::string& error);
  /// Draws into the bound framebuffer `sceneFbo` (0: the window) of w x h pixels whose depth holds
  /// the scene. Returns the draw calls made; `particles` gets how many particles they drew.
  int draw(const Engine& engine, const ParticleView& v, unsigned sceneFbo, int w, int h, int& particles);

private:
  void copyDepth(unsigned sceneFbo, int w, int h);
  unsigned program_ = 0, vao_ = 0, quad_ = 0, instances_ = 0;
  std::size_t capacity_ = 0;
  unsigned depthTex_ = 0, depthFbo_ = 0;
  int depthW_ = 0, depthH_ = 0;
  std::vector<ParticleDraw> draws_;
  std::vector<float> staging_;
};

}  // namespace bg::gl
