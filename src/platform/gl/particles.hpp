#pragma once
// Draws the scene's particle emitters after the opaque scene and the sky: camera-facing sprites,
// farthest emitter first, no depth writes. Every sprite of a frame goes to the GPU once, in one
// buffer of 24-byte records; an emitter's sprites are one draw of points (small ones, centre on
// screen) and one indexed draw of quads (the rest, a record per corner). Particles that want a soft edge fade where
// they meet the scene behind them, read from a copy of the depth buffer made only in frames that
// have such particles in view, and only where the quality asks for it (not at low).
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
  /// Soft edges against the scene (a depth copy and a read of it per pixel): off at low quality.
  bool softFade = true;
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
  struct Program {
    unsigned id = 0;
    int viewProj = -1, view = -1, additive = -1, softness = -1, clip = -1, fogColor = -1,
        fogDensity = -1, pixelsPerMetre = -1, depthScale = -1;
    void find();
  };
  /// One emitter's sprites in the frame's buffer: `points` from `first`, then `quads`.
  struct Range {
    const ParticleEmitter* emitter = nullptr;
    std::size_t first = 0, points = 0, quads = 0;
    bool soft = false;  // fades against the scene's depth
    bool half = false;  // drawn in the half-size pass
  };
  void copyDepth(unsigned sceneFbo, int w, int h, const PixelRect& area);
  void ensureHalf(int w, int h);
  /// Soft puffs lying this many deep on average over their box go to the half-size pass.
  static constexpr double kHalfSizeFrom = 2.0;
  unsigned halfDepthProgram_ = 0, compositeProgram_ = 0, emptyVao_ = 0;
  int compositeInvSize_ = -1, halfDepthClip_ = -1;
  unsigned halfFbo_ = 0, halfColor_ = 0, halfDepth_ = 0;
  /// The scene's distance from the camera at half size, written with its depth.
  unsigned halfDistanceFbo_ = 0, halfDistance_ = 0;
  int halfW_ = 0, halfH_ = 0;
  bool halfOk_ = false;
  static constexpr int kShapes = 3;
  /// By points (1) or quads (0), the shape and the soft edge: none (0), against the scene's depth
  /// (1), or against its distance in the half-size pass (2, puffs only).
  Program programs_[2][kShapes][3];
  unsigned pointVao_ = 0, quadVao_ = 0, quad_ = 0, sprites_ = 0;
  std::size_t capacity_ = 0;
  /// Quads the index buffer (quad_) numbers.
  std::size_t quadIndexed_ = 0;
  float maxPointPixels_ = 1;
  unsigned depthTex_ = 0, depthFbo_ = 0;
  int depthW_ = 0, depthH_ = 0;
  std::vector<ParticleDraw> draws_;
  std::vector<std::pair<float, const ParticleDraw*>> order_;
  std::vector<ParticleSprite> staging_, quadScratch_;
  std::vector<Range> ranges_;
};

}  // namespace bg::gl
