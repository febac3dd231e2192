#include "platform/gl/gl_renderer.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "platform/gl/meshes.hpp"
#include "platform/render.hpp"

namespace bg::gl {

namespace {

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  // For rotation times scale, the inverse transpose is m times the inverse squared scale:
  // exact without shear and far cheaper per vertex than inverting.
  mat3 r = mat3(m);
  vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
  vNormal = r * (aNormal / max(s2, vec3(1e-8)));
  vColor = iColor;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform bool uUnlit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform bool uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec3 c = vColor.rgb;
  if (!uUnlit) {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    c = vColor.rgb * (uAmbient + uLightColor * diffuse);
  }
  if (uFog) {
    float d = length(vWorld - uEye) * uFogDensity;
    c = mix(uFogColor, c, exp(-d * d));
  }
  fragColor = vec4(c, vColor.a);
}
)";

// A full-screen triangle; the ray through each pixel picks the sky's gradient.
const char* kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSky;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  float t = smoothstep(-0.05, 0.3, dir.y);
  fragColor = vec4(mix(uHorizon, uSky, t), 1.0);
}
)";

GLuint compile(GLenum kind, const char* src, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shaders do not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void setVec3(GLuint p, const char* name, const glm::vec3& v) { glUniform3fv(glGetUniformLocation(p, name), 1, glm::value_ptr(v)); }

}  // namespace

struct GlRenderer::Mesh {
  GLuint vao = 0, vbo = 0, ebo = 0, instances = 0;
  GLsizei indexCount = 0;
  std::size_t capacity = 0;  // instances the instance buffer holds
  ~Mesh() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteBuffers(1, &instances);
    glDeleteVertexArrays(1, &vao);
  }
};

struct GlRenderer::Programs {
  GLuint mesh = 0, sky = 0;
  ~Programs() {
    glDeleteProgram(mesh);
    glDeleteProgram(sky);
  }
};

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  meshes_.clear();
  programs_.reset();
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
}

bool GlRenderer::init(std::string& error) {
  programs_ = std::make_unique<Programs>();
  programs_->mesh = link(kMeshVs, kMeshFs, error);
  if (!programs_->mesh) return false;
  programs_->sky = link(kSkyVs, kSkyFs, error);
  if (!programs_->sky) return false;
  glGenVertexArrays(1, &skyVao_);
  for (const char* name : {"box", "plane", "cylinder", "sphere", "capsule"}) {
    MeshData data = makePrimitive(name);
    auto m = std::make_unique<Mesh>();
    glGenVertexArrays(1, &m->vao);
    glBindVertexArray(m->vao);
    glGenBuffers(1, &m->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)), data.vertices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(1);
    glGenBuffers(1, &m->ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(unsigned)), data.indices.data(), GL_STATIC_DRAW);
    m->indexCount = static_cast<GLsizei>(data.indices.size());
    glGenBuffers(1, &m->instances);
    glBindBuffer(GL_ARRAY_BUFFER, m->instances);
    const GLsizei stride = sizeof(MeshInstance);
    static_assert(sizeof(MeshInstance) == 20 * sizeof(float));
    for (GLuint k = 0; k < 5; ++k) {
      glVertexAttribPointer(2 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(k * 4 * sizeof(float)));
      glEnableVertexAttribArray(2 + k);
      glVertexAttribDivisor(2 + k, 1);
    }
    glBindVertexArray(0);
    meshes_[name] = std::move(m);
  }
  if (glGetError() != GL_NO_ERROR) {
    error = "OpenGL reported an error while setting up";
    return false;
  }
  return true;
}

void GlRenderer::drawScene(const Engine& engine, int w, int h) {
  drawCalls_ = 0;
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const RenderSettings& rs = renderSettings();
  Camera* cam = activeCamera(engine);
  const Color clear = rs.skybox ? drawColor(*rs.skybox) : (cam ? cam->background : Color(0, 0, 0, 1));
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cam) return;

  const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  const glm::mat4 viewProj = projectionMatrix(*cam, aspect) * viewMatrix(cam->object());

  if (rs.skybox) {
    const Color sky = drawColor(*rs.skybox);
    // The horizon fades toward the fog colour (or a pale haze) as outdoor skies do.
    const glm::vec3 haze = rs.fog ? glm::vec3(rs.fogColor) : glm::mix(glm::vec3(sky), glm::vec3(1), 0.35f);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(programs_->sky);
    glUniformMatrix4fv(glGetUniformLocation(programs_->sky, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    setVec3(programs_->sky, "uSky", glm::vec3(sky));
    setVec3(programs_->sky, "uHorizon", haze);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind outward in the math sense; in the left-handed view that is clockwise on screen.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  const GLuint p = programs_->mesh;
  glUseProgram(p);
  glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  const LightState light = sceneLight(engine);
  setVec3(p, "uLightDir", glm::normalize(light.direction));
  setVec3(p, "uLightColor", glm::vec3(light.color));
  setVec3(p, "uAmbient", glm::vec3(rs.ambient));
  setVec3(p, "uEye", cam->object().position());
  glUniform1i(glGetUniformLocation(p, "uFog"), rs.fog ? 1 : 0);
  setVec3(p, "uFogColor", glm::vec3(rs.fogColor));
  glUniform1f(glGetUniformLocation(p, "uFogDensity"), rs.fogDensity);
  const GLint unlitLoc = glGetUniformLocation(p, "uUnlit");

  for (const DrawBatch& b : collectDrawBatches(engine)) {
    auto it = meshes_.find(b.mesh);
    Mesh& m = *(it != meshes_.end() ? it->second : meshes_.at("box"));
    // A flat plane is seen from below too (ground under a camera that dips).
    if (b.mesh == "plane") glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    glUniform1i(unlitLoc, b.unlit ? 1 : 0);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    const auto bytes = static_cast<GLsizeiptr>(b.instances.size() * sizeof(MeshInstance));
    if (b.instances.size() > m.capacity) {
      m.capacity = b.instances.size() * 2;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.capacity * sizeof(MeshInstance)), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, b.instances.data());
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.instances.size()));
    ++drawCalls_;
  }
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

void drawLoadingBar(int w, int h, float fraction) {
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.04f, 0.04f, 0.055f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const int bw = w * 6 / 10, bh = std::max(8, h / 30), bx = w * 2 / 10, by = h * 4 / 10;
  glEnable(GL_SCISSOR_TEST);
  glScissor(bx, by, bw, bh);
  glClearColor(0.24f, 0.24f, 0.27f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(bx, by, static_cast<int>(static_cast<float>(bw) * std::clamp(fraction, 0.0f, 1.0f)), bh);
  glClearColor(0.94f, 0.75f, 0.16f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

std::vector<unsigned char> GlRenderer::readPixels(int w, int h) {
  std::vector<unsigned char> rows(static_cast<std::size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows start at the bottom; images start at the top.
  std::vector<unsigned char> out(rows.size());
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                out.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * stride));
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

}  // namespace bg::gl
