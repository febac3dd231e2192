#include "platform/gl/particles.hpp"
#include "platform/gl/shader_program.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

namespace bg::gl {

namespace {

// The two ways a sprite is drawn share the colour and fade; only where the corner comes from
// differs. A point is one vertex and one primitive for the rasteriser: on a software rasteriser a
// camera-facing quad costs twice (two triangles, the blocks along their shared edge shaded twice).
// The fog is worked out per sprite in the vertex stage: a sprite is too small for it to vary.
// Colour and depth are the same over a sprite (a quad faces the camera, so it lies at one depth),
// so they are flat: the rasteriser sets up and interpolates only the corner, per sprite and pixel.
const char* kVsHead = R"(
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iSpin;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform int uAdditive;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec2 vCorner;
flat out vec4 vColor;
flat out vec3 vTurn;
flat out float vDepth;
void shade(vec3 w) {
  // The distance along the view axis, as the scene's depth is undone to: the clip w, which a
  // perspective makes positive in front of the camera whichever way the view space is handed
  // (the engine's is left-handed: its view z is already positive there).
  vDepth = (uViewProj * vec4(w, 1.0)).w;
  float fd = vDepth * uFogDensity;
  float seen = exp2(-fd * fd);
  vColor = vec4(uAdditive == 1 ? iColor.rgb * seen : mix(uFogColor, iColor.rgb, seen), iColor.a);
#if SHAPE == 2
  // A flake tumbles: it turns in the view and its width swings as if it turned about its axis.
  vTurn = vec3(cos(iSpin), sin(iSpin), 0.35 + 0.65 * abs(cos(iSpin * 0.7 + 1.3)));
#else
  vTurn = vec3(1.0, 0.0, 1.0);
#endif
}
)";

const char* kPointVs = R"(
uniform float uPixelsPerMetre;
void main() {
  shade(iPosSize.xyz);
  vCorner = vec2(0.0);
  gl_Position = uViewProj * vec4(iPosSize.xyz, 1.0);
  // The packer measured the same size; the flake gets the room of its turned square.
  gl_PointSize = iPosSize.w * (SHAPE == 2 ? 1.42 : 1.0) * uPixelsPerMetre / max(gl_Position.w, 1e-3);
}
)";

// A quad's four vertices each carry its sprite; which corner a vertex is comes from its number
// (the index buffer numbers a quad's corners 4k to 4k+3).
const char* kQuadVs = R"(
void main() {
  vec2 aCorner = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, (gl_VertexID & 2) == 2 ? 1.0 : -1.0);
  shade(iPosSize.xyz);
  vec3 right = vec3(uView[0][0], uView[1][0], uView[2][0]);
  vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);
  vec2 c = aCorner;
#if SHAPE == 2
  c = vec2(c.x * vTurn.x - c.y * vTurn.y, c.x * vTurn.y + c.y * vTurn.x);
  c.x *= vTurn.z;
#endif
  vCorner = aCorner;
  vec3 w = iPosSize.xyz + (right * c.x + up * c.y) * (0.5 * iPosSize.w);
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Each shape, with or without the soft edge, is a program of its own: a software rasteriser runs
// every side of a branch for every pixel, so the per-pixel work is only what this sprite needs.
const char* kFs = R"(
in vec2 vCorner;
flat in vec4 vColor;
flat in vec3 vTurn;
flat in float vDepth;
uniform int uAdditive;
uniform float uInvSoftness;  // one over the metres of the fade
uniform sampler2D uDepth;
uniform float uDepthScale;
uniform vec2 uClip;
out vec4 fragColor;
void main() {
#if POINTS
  vec2 c = gl_PointCoord * 2.0 - 1.0;
#if SHAPE == 2
  // Back into the flake's own square: unturn, unsquash, and keep what falls inside it.
  c *= 1.42;
  c = vec2(c.x * vTurn.x + c.y * vTurn.y, -c.x * vTurn.y + c.y * vTurn.x);
  c.x /= vTurn.z;
#endif
#else
  vec2 c = vCorner;
#endif
#if SHAPE == 0
  float t = max(1.0 - dot(c, c), 0.0);
  float a = t * t * t;
#elif SHAPE == 1
  float a = 1.0 - smoothstep(0.2, 1.0, dot(c, c));
#else
  float a = all(lessThanEqual(abs(c), vec2(1.0))) ? 1.0 : 0.0;
#endif
  a *= vColor.a;
#if SOFT == 1
  // The scene's depth at full size, as the depth buffer holds it.
  ivec2 at = min(ivec2(gl_FragCoord.xy * uDepthScale), textureSize(uDepth, 0) - 1);
  float d = texelFetch(uDepth, at, 0).r * 2.0 - 1.0;
  float n = uClip.x, f = uClip.y;
  float scene = 2.0 * n * f / ((f + n) - d * (f - n));
  a *= clamp((scene - vDepth) * uInvSoftness, 0.0, 1.0);
#elif SOFT == 2
  // The half-size pass: the scene's distance at this very pixel, worked out once by the pass
  // that wrote its depth. Puffs pile many deep there, so each of their pixels saves the lookup
  // at twice its place and the division.
  float scene = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
  a *= clamp((scene - vDepth) * uInvSoftness, 0.0, 1.0);
#endif
  // Premultiplied: additive adds colour times alpha and covers nothing; alpha covers what is behind.
  fragColor = vec4(vColor.rgb * a, uAdditive == 1 ? 0.0 : a);
}
)";

// The half-size pass: one triangle over the view (clipped to the scissor box) that first writes
// the scene's depth at half size, and after the sprites lays their picture over the scene.
const char* kScreenVs = R"(#version 330 core
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
// With it, the scene's distance from the camera at each of its pixels, for the soft edges there.
const char* kHalfDepthFs = R"(#version 330 core
uniform sampler2D uDepth;
uniform vec2 uClip;
out vec4 fragDistance;
void main() {
  ivec2 at = min(ivec2(gl_FragCoord.xy * 2.0), textureSize(uDepth, 0) - 1);
  float z = texelFetch(uDepth, at, 0).r;
  gl_FragDepth = z;
  float d = z * 2.0 - 1.0;
  float n = uClip.x, f = uClip.y;
  fragDistance = vec4(2.0 * n * f / ((f + n) - d * (f - n)));
}
)";
// The half-size picture holds the sprites' colour, premultiplied, and in alpha how much of the
// scene still shows through them.
const char* kCompositeFs = R"(#version 330 core
uniform sampler2D uHalf;
uniform vec2 uInvSize;
out vec4 fragColor;
void main() { fragColor = texture(uHalf, gl_FragCoord.xy * uInvSize); }
)";

GLuint link(const std::string& vs, const std::string& fs, std::string& error) {
  GLuint p = linkProgram(vs, fs, "particle", error);
  if (!p) return 0;
  glUseProgram(p);
  glUniform1i(glGetUniformLocation(p, "uDepth"), 3);
  glUseProgram(0);
  return p;
}

// Points the sprite attributes of the bound vertex array at sprite `first` of the bound buffer.
void spriteAttributes(std::size_t first) {
  const GLsizei stride = sizeof(ParticleSprite);
  const auto at = [first](std::size_t offset) { return reinterpret_cast<void*>(first * sizeof(ParticleSprite) + offset); };
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ParticleSprite, position)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ParticleSprite, rgba)));
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(ParticleSprite, spin)));
}

}  // namespace

void ParticleRenderer::Program::find() {
  viewProj = glGetUniformLocation(id, "uViewProj");
  view = glGetUniformLocation(id, "uView");
  additive = glGetUniformLocation(id, "uAdditive");
  softness = glGetUniformLocation(id, "uInvSoftness");
  depthScale = glGetUniformLocation(id, "uDepthScale");
  clip = glGetUniformLocation(id, "uClip");
  fogColor = glGetUniformLocation(id, "uFogColor");
  fogDensity = glGetUniformLocation(id, "uFogDensity");
  pixelsPerMetre = glGetUniformLocation(id, "uPixelsPerMetre");
}

ParticleRenderer::ParticleRenderer() = default;

ParticleRenderer::~ParticleRenderer() {
  for (auto& byShape : programs_)
    for (auto& bySoft : byShape)
      for (Program& p : bySoft)
        if (p.id) glDeleteProgram(p.id);
  if (pointVao_) glDeleteVertexArrays(1, &pointVao_);
  if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
  if (quad_) glDeleteBuffers(1, &quad_);
  if (sprites_) glDeleteBuffers(1, &sprites_);
  if (depthFbo_) glDeleteFramebuffers(1, &depthFbo_);
  if (depthTex_) glDeleteTextures(1, &depthTex_);
  for (unsigned p : {halfDepthProgram_, compositeProgram_})
    if (p) glDeleteProgram(p);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  for (unsigned f : {halfFbo_, halfDistanceFbo_})
    if (f) glDeleteFramebuffers(1, &f);
  for (unsigned t : {halfColor_, halfDepth_, halfDistance_})
    if (t) glDeleteTextures(1, &t);
}

bool ParticleRenderer::init(std::string& error) {
  for (int points = 0; points < 2; ++points)
    for (int shape = 0; shape < kShapes; ++shape)
      for (int soft = 0; soft < 3; ++soft) {
        if (soft == 2 && shape != static_cast<int>(ParticleShape::Soft)) continue;  // only puffs go half size
        const std::string defs = "#version 330 core\n#define POINTS " + std::to_string(points) + "\n#define SHAPE " +
                                 std::to_string(shape) + "\n#define SOFT " + std::to_string(soft) + "\n";
        Program& p = programs_[points][shape][soft];
        p.id = link(defs + kVsHead + (points ? kPointVs : kQuadVs), defs + kFs, error);
        if (!p.id) return false;
        p.find();
      }
  halfDepthProgram_ = linkProgram(kScreenVs, kHalfDepthFs, "particle", error);
  if (!halfDepthProgram_) return false;
  compositeProgram_ = linkProgram(kScreenVs, kCompositeFs, "particle", error);
  if (!compositeProgram_) return false;
  glUseProgram(halfDepthProgram_);
  glUniform1i(glGetUniformLocation(halfDepthProgram_, "uDepth"), 3);
  halfDepthClip_ = glGetUniformLocation(halfDepthProgram_, "uClip");
  glUseProgram(compositeProgram_);
  glUniform1i(glGetUniformLocation(compositeProgram_, "uHalf"), 4);
  compositeInvSize_ = glGetUniformLocation(compositeProgram_, "uInvSize");
  glUseProgram(0);
  glGenVertexArrays(1, &emptyVao_);
  GLfloat range[2] = {1, 1};
  glGetFloatv(GL_POINT_SIZE_RANGE, range);
  maxPointPixels_ = std::max(1.0f, range[1]);

  glGenBuffers(1, &sprites_);
  glGenVertexArrays(1, &pointVao_);
  glBindVertexArray(pointVao_);
  glBindBuffer(GL_ARRAY_BUFFER, sprites_);
  for (GLuint k = 1; k <= 3; ++k) glEnableVertexAttribArray(k);
  spriteAttributes(0);

  // Quads are plain indexed triangles, not instances: a software GPU's vertex stage runs once per
  // instance (four vertices at a time), but over a whole array at once.
  glGenVertexArrays(1, &quadVao_);
  glBindVertexArray(quadVao_);
  glGenBuffers(1, &quad_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_);
  glBindBuffer(GL_ARRAY_BUFFER, sprites_);
  for (GLuint k = 1; k <= 3; ++k) glEnableVertexAttribArray(k);
  glBindVertexArray(0);
  return glGetError() == GL_NO_ERROR || (error = "OpenGL reported an error while setting up particles", false);
}

void ParticleRenderer::copyDepth(unsigned sceneFbo, int w, int h, const PixelRect& area) {
  if (w != depthW_ || h != depthH_ || !depthTex_) {
    if (!depthTex_) glGenTextures(1, &depthTex_);
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    setTargetSampling(GL_NEAREST);
    if (!depthFbo_) glGenFramebuffers(1, &depthFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTex_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    depthW_ = w;
    depthH_ = h;
  }
  // Only what the soft sprites reach is read, so only that is copied (a pixel of margin for the
  // rounding of their edges): a copy of the whole depth is a full-screen pass on a software GPU.
  const int x0 = std::clamp(static_cast<int>(std::floor(area.x0)) - 1, 0, w);
  const int y0 = std::clamp(static_cast<int>(std::floor(area.y0)) - 1, 0, h);
  const int x1 = std::clamp(static_cast<int>(std::ceil(area.x1)) + 1, 0, w);
  const int y1 = std::clamp(static_cast<int>(std::ceil(area.y1)) + 1, 0, h);
  if (x1 > x0 && y1 > y0) {
    if (sceneFbo) {
      // A multisampled picture resolves its depth by a blit; the formats match (24-bit depth).
      glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFbo_);
      glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glBindTexture(GL_TEXTURE_2D, depthTex_);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x0, y0, x1 - x0, y1 - y0);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
}

void ParticleRenderer::ensureHalf(int w, int h) {
  if (halfFbo_ && w == halfW_ && h == halfH_) return;
  if (!halfFbo_) {
    glGenFramebuffers(1, &halfFbo_);
    glGenFramebuffers(1, &halfDistanceFbo_);
    glGenTextures(1, &halfColor_);
    glGenTextures(1, &halfDepth_);
    glGenTextures(1, &halfDistance_);
  }
  halfW_ = w;
  halfH_ = h;
  glBindTexture(GL_TEXTURE_2D, halfColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  setTargetSampling(GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, halfDepth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, halfFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, halfColor_, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, halfDepth_, 0);
  halfOk_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The scene's distance goes to a target of its own, so the sprites read it while drawing into
  // a framebuffer it is not part of.
  glBindTexture(GL_TEXTURE_2D, halfDistance_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, w, h, 0, GL_RED, GL_FLOAT, nullptr);
  setTargetSampling(GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, halfDistanceFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, halfDistance_, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, halfDepth_, 0);
  halfOk_ = halfOk_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

int ParticleRenderer::draw(const Engine& engine, const ParticleView& v, unsigned sceneFbo, int w, int h, int& particles) {
  particles = 0;
  collectParticleDraws(engine, draws_);
  if (draws_.empty()) return 0;
  const glm::mat4 viewProj = v.proj * v.view;
  const Frustum frustum = Frustum::fromMatrix(viewProj);
  // Farthest first, so nearer smoke covers farther smoke.
  order_.clear();
  for (const ParticleDraw& d : draws_) {
    const float dist = glm::length(d.center - v.eye);
    if (dist - d.radius > v.drawDistance || !frustum.intersectsSphere(d.center, d.radius)) continue;
    order_.emplace_back(dist, &d);
  }
  if (order_.empty()) return 0;
  std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  // Every sprite of the frame in one buffer, each emitter's points then its quads, sent once.
  SpriteView sv;
  sv.viewProj = viewProj;
  sv.pixelsPerMetre = v.proj[1][1] * 0.5f * static_cast<float>(h);
  sv.width = w;
  sv.height = h;
  sv.nearClip = v.nearClip;
  sv.maxPointPixels = maxPointPixels_;
  staging_.clear();
  ranges_.clear();
  PixelRect softArea, puffArea;
  std::size_t drawn = 0, quadMost = 0;
  for (const auto& [dist, d] : order_) {
    quadScratch_.clear();
    Range r;
    r.emitter = d->emitter;
    r.first = staging_.size();
    r.soft = v.softFade && d->emitter->softness > 0;
    PixelRect area;
    packSprites(*d, sv, staging_, quadScratch_, &area);
    r.points = staging_.size() - r.first;
    for (const ParticleSprite& q : quadScratch_) staging_.insert(staging_.end(), 4, q);  // one per corner
    r.quads = quadScratch_.size();
    drawn += r.points + r.quads;
    quadMost = std::max(quadMost, r.quads);
    if (r.points + r.quads == 0) continue;
    if (r.soft) softArea.add(area);
    r.half = d->emitter->shape == ParticleShape::Soft;
    if (r.half) puffArea.add(area);
    ranges_.push_back(r);
  }
  if (ranges_.empty()) return 0;
  particles = static_cast<int>(drawn);

  // Soft puffs covering much of the view are drawn at half size and laid over the scene once:
  // a quarter of the pixels to shade and blend, and a puff has no edge for the lower resolution
  // to blur. Hard dots and flakes, and a frame with a little smoke, stay sharp.
  // It pays where the puffs lie on one another: the lay-over and the half-size depth cost about
  // one shading of their box, saved three quarters of all the puffs' pixels.
  const double box = std::max(0.0f, std::min(puffArea.x1, static_cast<float>(w)) - std::max(puffArea.x0, 0.0f)) *
                     static_cast<double>(std::max(0.0f, std::min(puffArea.y1, static_cast<float>(h)) - std::max(puffArea.y0, 0.0f)));
  const bool half = puffArea.area > kHalfSizeFrom * box && puffArea.area > 0.25 * static_cast<double>(w) * h &&
                    (ensureHalf((w + 1) / 2, (h + 1) / 2), halfOk_);
  if (!half)
    for (Range& r : ranges_) r.half = false;
  const bool soft = !softArea.empty() || half;
  if (half) softArea.add(puffArea);
  if (soft) copyDepth(sceneFbo, w, h, softArea);
  glBindBuffer(GL_ARRAY_BUFFER, sprites_);
  if (staging_.size() > capacity_) capacity_ = staging_.size() * 2;
  // A fresh store each frame: the driver need not wait for last frame's draws to finish with it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(ParticleSprite)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging_.size() * sizeof(ParticleSprite)), staging_.data());
  if (quadMost > quadIndexed_) {
    // Two triangles a quad, its corners numbered from 0 for each emitter (its attributes start
    // at its own first vertex). Grown, never shrunk: it holds the same numbers for any count.
    quadIndexed_ = std::max<std::size_t>(quadMost * 2, 256);
    std::vector<GLuint> index(quadIndexed_ * 6);
    for (std::size_t q = 0; q < quadIndexed_; ++q) {
      const GLuint c = static_cast<GLuint>(4 * q);
      const GLuint tri[6] = {c, c + 1, c + 2, c + 2, c + 1, c + 3};
      std::copy(tri, tri + 6, index.begin() + static_cast<std::ptrdiff_t>(6 * q));
    }
    glBindVertexArray(quadVao_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index.size() * sizeof(GLuint)), index.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glEnable(GL_PROGRAM_POINT_SIZE);
  if (soft) {
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glActiveTexture(GL_TEXTURE0);
  }
  int calls = 0;
  const Program* bound = nullptr;
  const Program* set[2][kShapes][3] = {};  // the programs whose pass uniforms are set
  float scale = 1;                          // the pass's pixels per full-size pixel
  auto use = [&](bool points, const Range& r) {
    const ParticleEmitter& e = *r.emitter;
    const int shape = std::clamp(static_cast<int>(e.shape), 0, kShapes - 1);
    // A soft puff in the half-size pass reads the scene's distance made for that pass.
    const int softMode = !r.soft ? 0 : r.half && scale < 1 ? 2 : 1;
    const Program& p = programs_[points][shape][softMode];
    if (bound != &p) {
      glUseProgram(p.id);
      glBindVertexArray(points ? pointVao_ : quadVao_);
      bound = &p;
    }
    if (!set[points][shape][softMode]) {
      set[points][shape][softMode] = &p;
      glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(v.view));
      glUniform2f(p.clip, v.nearClip, v.farClip);
      glUniform3fv(p.fogColor, 1, glm::value_ptr(v.fogColor));
      glUniform1f(p.fogDensity, v.fogDensity);
      if (points) glUniform1f(p.pixelsPerMetre, sv.pixelsPerMetre * scale);
      if (r.soft) glUniform1f(p.depthScale, 1.0f / scale);
    }
    const bool additive = e.blend == ParticleBlend::Additive;
    glUniform1i(p.additive, additive ? 1 : 0);
    if (r.soft) glUniform1f(p.softness, 1.0f / e.softness);
    // At half size the alpha channel keeps how much of the scene shows through: each alpha
    // sprite takes its share of it, an additive one none.
    if (scale < 1)
      glBlendFuncSeparate(GL_ONE, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_ONE, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  };
  auto drawRanges = [&](bool halfPass) {
    for (const Range& r : ranges_) {
      if (r.half != halfPass) continue;
      if (r.points) {
        use(true, r);
        glDrawArrays(GL_POINTS, static_cast<GLint>(r.first), static_cast<GLsizei>(r.points));
        ++calls;
      }
      if (r.quads) {
        use(false, r);
        // The attributes start at the emitter's first quad vertex, so the shared indices fit it.
        glBindBuffer(GL_ARRAY_BUFFER, sprites_);
        spriteAttributes(r.first + r.points);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * r.quads), GL_UNSIGNED_INT, nullptr);
        ++calls;
      }
    }
  };
  if (half) {
    const int hw = halfW_, hh = halfH_;
    const int x0 = std::clamp(static_cast<int>(std::floor(puffArea.x0 * 0.5f)) - 1, 0, hw);
    const int y0 = std::clamp(static_cast<int>(std::floor(puffArea.y0 * 0.5f)) - 1, 0, hh);
    const int x1 = std::clamp(static_cast<int>(std::ceil(puffArea.x1 * 0.5f)) + 1, 0, hw);
    const int y1 = std::clamp(static_cast<int>(std::ceil(puffArea.y1 * 0.5f)) + 1, 0, hh);
    glBindFramebuffer(GL_FRAMEBUFFER, halfFbo_);
    glViewport(0, 0, hw, hh);
    glEnable(GL_SCISSOR_TEST);
    // Cleared a texel wider than it is drawn: the filtered lay-over reads that far past its edge.
    const int cx0 = std::max(x0 - 1, 0), cy0 = std::max(y0 - 1, 0);
    glScissor(cx0, cy0, std::min(x1 + 1, hw) - cx0, std::min(y1 + 1, hh) - cy0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    // The scene's depth at half size, for the sprites to hide behind, and its distance where
    // soft puffs fade against it.
    bool softHalf = false;
    for (const Range& r : ranges_) softHalf = softHalf || (r.half && r.soft);
    glBindFramebuffer(GL_FRAMEBUFFER, halfDistanceFbo_);
    glDisable(GL_BLEND);
    if (!softHalf) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_ALWAYS);
    glUseProgram(halfDepthProgram_);
    glUniform2f(halfDepthClip_, v.nearClip, v.farClip);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, halfFbo_);
    if (softHalf) {
      glActiveTexture(GL_TEXTURE3);
      glBindTexture(GL_TEXTURE_2D, halfDistance_);
      glActiveTexture(GL_TEXTURE0);
    }
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    bound = nullptr;
    scale = 0.5f;
    drawRanges(true);
    // Over the scene: the sprites' colour plus the scene times what shows through.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, w, h);
    glScissor(2 * x0, 2 * y0, 2 * (x1 - x0), 2 * (y1 - y0));
    glDisable(GL_DEPTH_TEST);
    glUseProgram(compositeProgram_);
    glUniform2f(compositeInvSize_, 0.5f / static_cast<float>(hw), 0.5f / static_cast<float>(hh));
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, halfColor_);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(emptyVao_);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    calls += 2;
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    if (softHalf) {
      glActiveTexture(GL_TEXTURE3);
      glBindTexture(GL_TEXTURE_2D, depthTex_);
      glActiveTexture(GL_TEXTURE0);
    }
    bound = nullptr;
    for (auto& a : set)
      for (auto& b : a)
        for (auto& c : b) c = nullptr;
    scale = 1;
  }
  drawRanges(false);
  glBindVertexArray(0);
  glDisable(GL_PROGRAM_POINT_SIZE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  return calls;
}

}  // namespace bg::gl
