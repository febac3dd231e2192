#include "platform/gl/particles.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>

namespace bg::gl {

namespace {

// Per particle: position and size, colour, then spin and shape flags.
constexpr int kFloats = 10;

const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec2 iSpin;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform mat4 uModel;
uniform int uShape;
out vec2 vCorner;
out vec4 vColor;
out float vDepth;
void main() {
  vec3 right = vec3(uView[0][0], uView[1][0], uView[2][0]);
  vec3 up = vec3(uView[0][1], uView[1][1], uView[2][1]);
  vec2 c = aCorner;
  if (uShape == 2) {
    // A flake tumbles: it turns in the view and its width swings as if it turned about its axis.
    float s = sin(iSpin.x), k = cos(iSpin.x);
    c = vec2(c.x * k - c.y * s, c.x * s + c.y * k);
    c.x *= 0.35 + 0.65 * abs(cos(iSpin.x * 0.7 + 1.3));
  }
  vec3 w = (uModel * vec4(iPosSize.xyz, 1.0)).xyz + (right * c.x + up * c.y) * (0.5 * iPosSize.w);
  vCorner = aCorner;
  vColor = iColor;
  vDepth = -(uView * vec4(w, 1.0)).z;
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

const char* kFs = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
in float vDepth;
uniform int uShape;
uniform int uAdditive;
uniform float uSoftness;
uniform sampler2D uDepth;
uniform vec2 uScreen;
uniform vec2 uClip;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a;
  if (uShape == 0) a = pow(max(1.0 - r, 0.0), 1.5);
  else if (uShape == 1) a = 1.0 - smoothstep(0.45, 1.0, r);
  else a = 1.0;
  if (a <= 0.003) discard;
  a *= vColor.a;
  if (uSoftness > 0.0) {
    float d = texture(uDepth, gl_FragCoord.xy / uScreen).r * 2.0 - 1.0;
    float n = uClip.x, f = uClip.y;
    float scene = 2.0 * n * f / ((f + n) - d * (f - n));
    a *= clamp((scene - vDepth) / uSoftness, 0.0, 1.0);
  }
  float fd = vDepth * uFogDensity;
  float seen = exp2(-fd * fd);
  vec3 c = vColor.rgb;
  // Premultiplied: additive adds colour times alpha and covers nothing; alpha covers what is behind.
  if (uAdditive == 1) fragColor = vec4(c * a * seen, 0.0);
  else fragColor = vec4(mix(uFogColor, c, seen) * a, a);
}
)";

GLuint compile(GLenum kind, const char* src, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("particle shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

ParticleRenderer::ParticleRenderer() = default;

ParticleRenderer::~ParticleRenderer() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (quad_) glDeleteBuffers(1, &quad_);
  if (instances_) glDeleteBuffers(1, &instances_);
  if (depthFbo_) glDeleteFramebuffers(1, &depthFbo_);
  if (depthTex_) glDeleteTextures(1, &depthTex_);
}

bool ParticleRenderer::init(std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, kVs, error);
  if (!v) return false;
  GLuint f = compile(GL_FRAGMENT_SHADER, kFs, error);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, v);
  glAttachShader(program_, f);
  glLinkProgram(program_);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "particle shaders do not link";
    return false;
  }
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &quad_);
  glBindBuffer(GL_ARRAY_BUFFER, quad_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glEnableVertexAttribArray(0);
  glGenBuffers(1, &instances_);
  for (GLuint k = 1; k <= 3; ++k) {
    glEnableVertexAttribArray(k);
    glVertexAttribDivisor(k, 1);
  }
  glBindVertexArray(0);
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uDepth"), 3);
  glUseProgram(0);
  return glGetError() == GL_NO_ERROR || (error = "OpenGL reported an error while setting up particles", false);
}

void ParticleRenderer::copyDepth(unsigned sceneFbo, int w, int h) {
  if (w != depthW_ || h != depthH_ || !depthTex_) {
    if (!depthTex_) glGenTextures(1, &depthTex_);
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!depthFbo_) glGenFramebuffers(1, &depthFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTex_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    depthW_ = w;
    depthH_ = h;
  }
  if (sceneFbo) {
    // A multisampled picture resolves its depth by a blit; the formats match (24-bit depth).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFbo_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
}

int ParticleRenderer::draw(const Engine& engine, const ParticleView& v, unsigned sceneFbo, int w, int h, int& particles) {
  particles = 0;
  collectParticleDraws(engine, draws_);
  if (draws_.empty()) return 0;
  const glm::mat4 viewProj = v.proj * v.view;
  const Frustum frustum = Frustum::fromMatrix(viewProj);
  // Farthest first, so nearer smoke covers farther smoke.
  std::vector<std::pair<float, const ParticleDraw*>> order;
  order.reserve(draws_.size());
  bool soft = false;
  for (const ParticleDraw& d : draws_) {
    const float dist = glm::length(d.center - v.eye);
    if (dist - d.radius > v.drawDistance || !frustum.intersectsSphere(d.center, d.radius)) continue;
    order.emplace_back(dist, &d);
    soft = soft || d.emitter->softness > 0;
  }
  if (order.empty()) return 0;
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  staging_.clear();
  std::vector<std::size_t> first(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    first[k] = staging_.size() / kFloats;
    const ParticleEmitter& e = *order[k].second->emitter;
    const float shape = static_cast<float>(e.shape);
    for (const Particle& p : e.particles()) {
      const float t = std::min(p.age / p.life, 1.0f);
      const Color c = e.colorAt(t) * p.tint;
      staging_.insert(staging_.end(), {p.position.x, p.position.y, p.position.z, e.sizeAt(p, t), c.r, c.g, c.b, c.a, p.spin, shape});
    }
  }
  const std::size_t total = staging_.size() / kFloats;
  particles = static_cast<int>(total);

  if (soft) copyDepth(sceneFbo, w, h);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  if (total > capacity_) capacity_ = total * 2;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * kFloats * sizeof(float)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging_.size() * sizeof(float)), staging_.data());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glUseProgram(program_);
  auto uni = [this](const char* n) { return glGetUniformLocation(program_, n); };
  glUniformMatrix4fv(uni("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(uni("uView"), 1, GL_FALSE, glm::value_ptr(v.view));
  glUniform2f(uni("uScreen"), static_cast<float>(w), static_cast<float>(h));
  glUniform2f(uni("uClip"), v.nearClip, v.farClip);
  glUniform3fv(uni("uFogColor"), 1, glm::value_ptr(v.fogColor));
  glUniform1f(uni("uFogDensity"), v.fogDensity);
  if (soft) {
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, depthTex_);
    glActiveTexture(GL_TEXTURE0);
  }
  const GLint modelLoc = uni("uModel"), shapeLoc = uni("uShape"), addLoc = uni("uAdditive"), softLoc = uni("uSoftness");
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  int calls = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const ParticleDraw& d = *order[k].second;
    const ParticleEmitter& e = *d.emitter;
    const GLsizei count = static_cast<GLsizei>(e.particles().size());
    const std::size_t base = first[k] * kFloats * sizeof(float);
    const GLsizei stride = kFloats * sizeof(float);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 4 * sizeof(float)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 8 * sizeof(float)));
    glUniformMatrix4fv(modelLoc, 1, GL_FALSE, glm::value_ptr(d.model));
    glUniform1i(shapeLoc, static_cast<int>(e.shape));
    const bool additive = e.blend == ParticleBlend::Additive;
    glUniform1i(addLoc, additive ? 1 : 0);
    glUniform1f(softLoc, soft ? e.softness : 0.0f);
    glBlendFunc(GL_ONE, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    ++calls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  return calls;
}

}  // namespace bg::gl
