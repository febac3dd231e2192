#include "platform/gl/gl_renderer.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>

#include "platform/gl/meshes.hpp"
#include "platform/gl/models.hpp"
#include "platform/gl/particles.hpp"
#include "platform/gl/shader_program.hpp"
#include "platform/gl/textures.hpp"
#include "platform/log.hpp"
#include "platform/particles.hpp"

namespace bg::gl {

namespace {

// How each quality draws. Fog thickens toward the draw distance so that culling never shows.
// Measured on llvmpipe (1280 x 720, 2 threads): a texture fetch over the whole screen costs about
// as much as the rest of a low frame, and so does a full-screen post pass (FXAA reads 5 to 9
// texels a pixel and needs the picture in a texture first): low draws plain colours, and only
// high smooths its edges.
// The 3D picture is drawn at renderScale of the window in each direction and stretched over it
// in one pass; the UI is drawn after that at the window's own size, so text stays sharp.
// Measured on llvmpipe (1280 x 720, 2 threads): half the lines took a third off a low frame and
// nearly halved a medium one, the stretch pass included; at 0.7 the stretch ate most of low's gain.
// Medium's shadow map at 512 texels (about 20 cm each over its slice, softened by the bilinear
// comparison) costs a quarter of the 1,024 one and looked the same in the level shots: a tenth to a
// fifth of a medium frame.
// High smooths its edges in the pass that copies the picture to the window (FXAA) rather than
// multisampling it: 4x samples at 1920 x 1080 took llvmpipe to a few frames a second. Its shadow
// map at 1,024 texels with the 4 x 4 filter looks as soft as the 2,048 one did at half the depth
// pass. Measured on llvmpipe (1920 x 1080, 13 threads, the four level benchmarks): the edge pass
// was a third of a high frame's CPU with nine filtered reads a pixel; four whole-texel reads and
// two filtered ones took that down by about half. High draws at 0.7 of the window in each
// direction and lets the edge pass stretch it: at three quarters that was a fifth to a quarter
// less CPU a frame than the full size, and in the level shots the stretched edges and textures
// could hardly be told from the full-size ones, where medium's half size shows. 0.7 rather than
// 0.75 gave 5 to 8 % more frames a second at 1920 x 1080 on all of a 15-core machine's threads
// (interleaved runs), where high sat right at 60, and a 1080p level shot looked the same.
// Doing the edge pass at the picture's size and stretching after it gained nothing there.
// Low doubles each pixel of its half-size picture rather than blending four: llvmpipe's bilinear
// fetch over the whole window cost about a sixth of a low frame's CPU, and at exactly half size the
// doubled pixels stay even. Medium draws at half size too (0.6 cost a fifth more CPU a frame for
// little to see once stretched) and keeps the smooth stretch. Medium works out the sun's angle per
// vertex (the same over the flat faces that make up nearly all of a scene; two varyings and the
// normal's length fewer per pixel) and reads its clouds from the nearest mip level.
// Measured on llvmpipe (1280 x 720, 2 threads, a loaded host, least CPU of four runs): a medium
// level frame went from 64 to 55 ms of CPU with these and the menu, which keeps its still picture
// and draws again only what turns, from 49 to 32 ms at medium (32 to 22 at low).
struct QualitySettings {
  bool textures, perPixel, shadows, softShadows, fxaa;
  int msaa;
  float drawDistance, shadowDistance;
  int shadowSize;
  float renderScale;
  bool blockyStretch;
  bool vertexSun = false;  // the sun's angle worked out per vertex (lit per pixel otherwise)
};
QualitySettings settingsFor(RenderQuality q) {
  QualitySettings s{};
  switch (q) {
    case RenderQuality::Low: s = {false, false, false, false, false, 0, 380.0f, 0.0f, 0, 0.5f, true}; break;
    case RenderQuality::Medium: s = {true, true, true, false, false, 0, 480.0f, 70.0f, 512, 0.5f, false}; break;
    case RenderQuality::High: s = {true, true, true, true, true, 0, 700.0f, 110.0f, 1024, 0.7f, false}; break;
  }
  s.vertexSun = q == RenderQuality::Medium;
  return s;
}

// Per-instance data: the model matrix, the colour, then (texture layer, metres per repeat u and v,
// flags). Flags: 1 unlit, 2 facade (street storey and plain roof), 4 wheel (texture on the caps).
constexpr int kInstanceFloats = 24;
constexpr int kUnlit = 1, kFacade = 2, kWheel = 4;

// A model smaller than this on screen (its bounding sphere across, in pixels) is drawn as its far
// stand-in: a car at about 35 m in a 720-line picture, a tree at about 60 m.
constexpr float kFarBelowPixels = 80.0f;

// Low carries one lit colour and the depth to the pixel (the rasterizer interpolates every
// varying, so each one costs on a software GL): no texture coordinates, flags or normals there.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
layout(location = 8) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec3 uMeshHalf;
// Models bring their own texture coordinates; the primitives have them worked out from the face.
uniform bool uVertexUv;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform mat4 uShadowMat;
#if !PER_PIXEL
uniform vec4 uTint;
#endif
out vec3 vColor;
#if TEXTURES
out vec2 vUv;
out float vHeight;
flat out float vLayer;
#endif
#if PER_PIXEL && VERTEX_SUN
// How square the face meets the sun (0 on unlit surfaces): the same over a flat face as per pixel.
out float vSun;
out vec3 vAmbient;
#elif PER_PIXEL
// The normal is zero on unlit surfaces: the pixel then takes the light of vAmbient alone.
out vec3 vNormal;
out vec3 vAmbient;
#endif
#if SHADOWS
out vec3 vShadow;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // For rotation times scale, the inverse transpose is m times the inverse squared scale:
  // exact without shear and far cheaper per vertex than inverting.
  mat3 r = mat3(m);
  vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
  vec3 n = normalize(r * (aNormal / max(s2, vec3(1e-8))));
  int flags = int(iParams.w + 0.5);
#if TEXTURES
  float layer = iParams.x;
  // Texture coordinates from the face the vertex lies on: metres from the mesh's corner where
  // the material repeats the texture, 0..1 across the face where it stretches it.
  vec3 an = abs(aNormal);
  vec3 unit = aPos / (2.0 * uMeshHalf) + 0.5;
  vec3 met = (aPos + uMeshHalf) * sqrt(s2);
  vec2 un, me;
  bool top = false;
  if (an.x > an.y && an.x > an.z) { un = unit.zy; me = met.zy; }
  else if (an.y >= an.z) { un = unit.xz; me = met.xz; top = true; }
  else { un = unit.xy; me = met.xy; if (aNormal.z > 0.0) un.x = 1.0 - un.x; }
  vUv = uVertexUv ? aUv : vec2(iParams.y > 0.0 ? me.x / iParams.y : un.x, iParams.z > 0.0 ? me.y / iParams.z : un.y);
  if ((flags & 2) != 0 && top) { layer = 0.0; flags &= ~2; }
  if ((flags & 4) != 0 && !top) vUv = vec2(0.02, 0.5);
  // The facade's street storey is the next layer: a negative layer says "this one has it".
  vHeight = met.y;
  vLayer = (flags & 2) != 0 ? -1.0 - layer : layer;
#endif
  vec3 amb = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
#if PER_PIXEL
  // The hemispheric ambient varies slowly across a face, so it is worked out per vertex; the sun
  // and its shadow per pixel.
  bool unlit = (flags & 1) != 0;
  vColor = iColor.rgb;
#if VERTEX_SUN
  vSun = unlit ? 0.0 : max(dot(n, uSunDir), 0.0);
#else
  vNormal = unlit ? vec3(0.0) : n;
#endif
  vAmbient = unlit ? vec3(1.0) : amb;
#else
  // Each instruction per pixel counts on a software GL: the tint is laid on here, and the fog
  // colour comes tinted already, so the pixel only mixes the two.
  vColor = mix(iColor.rgb * ((flags & 1) != 0 ? vec3(1.0) : amb + uSunColor * max(dot(n, uSunDir), 0.0)), uTint.rgb, uTint.a);
#endif
#if SHADOWS
  // A small push along the normal keeps a surface from shadowing itself.
  vShadow = (uShadowMat * vec4(w.xyz + n * 0.06, 1.0)).xyz;
#endif
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
uniform float uFogDensity;
#if PER_PIXEL
uniform vec4 uTint;
#endif
in vec3 vColor;
#if TEXTURES
in vec2 vUv;
in float vHeight;
flat in float vLayer;
uniform sampler2DArray uTex;
#endif
#if PER_PIXEL && VERTEX_SUN
in float vSun;
#elif PER_PIXEL
in vec3 vNormal;
uniform vec3 uSunDir;
#endif
#if PER_PIXEL
in vec3 vAmbient;
uniform vec3 uSunColor;
#endif
#if SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform float uShadowFar;
#endif
uniform vec3 uFogColor;
uniform float uAlpha;
out vec4 fragColor;

#if SHADOWS
float sunVisible(float depth) {
#if SOFT_SHADOWS
  // Four bilinear comparisons around the point: a 4 x 4 texel filter.
  float t = uShadowTexel;
  float s = texture(uShadow, vShadow + vec3(-t, -t, 0)) + texture(uShadow, vShadow + vec3(t, -t, 0)) +
            texture(uShadow, vShadow + vec3(-t, t, 0)) + texture(uShadow, vShadow + vec3(t, t, 0));
  s *= 0.25;
#else
  float s = texture(uShadow, vShadow);
#endif
  // Outside the map the sun shines; shadows fade out before the map ends, so its edge never
  // shows as a line. Masks rather than branches: a software GL would run both sides anyway.
  vec3 in3 = step(vec3(0.0), vShadow) * step(vShadow, vec3(1.0));
  float inside = in3.x * in3.y * in3.z * (1.0 - smoothstep(uShadowFar * 0.8, uShadowFar, depth));
  return mix(1.0, s, inside);
}
#endif

void main() {
  // The distance along the view axis, from the rasterizer's own 1 / w rather than a varying. Fog
  // stays per pixel: the ground's faces run for hundreds of metres, over which fog worked out at
  // their corners and interpolated would be far too thick.
  float depth = 1.0 / gl_FragCoord.w;
#if TEXTURES
  float layer = vLayer < 0.0 ? -1.0 - vLayer + (vHeight < 3.5 ? 1.0 : 0.0) : vLayer;
  vec4 t = texture(uTex, vec3(vUv, layer));
  vec3 base = mix(t.rgb, t.rgb * vColor, t.a);
#else
  vec3 base = vColor;
#endif
#if PER_PIXEL
  vec3 c;
#if VERTEX_SUN
  float sun = vSun;
#else
  // No branch for unlit surfaces (a software GL runs both sides): their normal is zero.
  float sun = max(dot(vNormal, uSunDir), 0.0) * inversesqrt(max(dot(vNormal, vNormal), 1e-12));
#endif
#if SHADOWS
  sun *= sunVisible(depth);
#endif
  c = base * (vAmbient + uSunColor * sun);
  float f = depth * uFogDensity;
  fragColor = vec4(mix(mix(uFogColor, c, exp2(-f * f)), uTint.rgb, uTint.a), uAlpha);
#else
  // uFogColor is tinted already (mixing is linear, so tinting both ends equals tinting the mix).
  float f = depth * uFogDensity;
  fragColor = vec4(mix(uFogColor, base, exp2(-f * f)), uAlpha);
#endif
}
)";

const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

const char* kDepthFs = R"(
void main() {}
)";

// A dome around the eye on the far plane, drawn after the scene with the depth test so only the
// pixels nothing covered run it. Gradient and sun glow are worked out per vertex (rings crowd at
// the horizon where the gradient turns); per pixel only the sun's disc and the clouds.
const char* kSkyVs = R"(
layout(location = 0) in vec3 aDir;
uniform mat4 uViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec4 uTint;
out vec3 vColor;
out vec3 vDir;
out vec2 vCloudUv;
out float vCloudFade;
void main() {
  vec3 dir = normalize(aDir);
  float h = dir.y;
  vec3 c = mix(uHorizon, uZenith, pow(smoothstep(-0.02, 0.6, h), 0.7));
  float sd = max(dot(dir, uSunDir), 0.0);
  vColor = c + uSunColor * (0.25 * pow(sd, 16.0));
#if !SKY_DETAIL
  vColor = mix(vColor, uTint.rgb, uTint.a);
#endif
  vDir = dir;
  // Clouds on a flat layer overhead, thinning toward the horizon.
  vCloudUv = dir.xz / (max(h, 0.0) + 0.08) * 0.12;
  vCloudFade = smoothstep(0.0, 0.2, h);
  vec4 p = uViewProj * vec4(dir, 1.0);
  gl_Position = p.xyww;
}
)";

const char* kSkyFs = R"(
in vec3 vColor;
in vec3 vDir;
in vec2 vCloudUv;
in float vCloudFade;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uZenith;
uniform sampler2D uClouds;
uniform vec4 uTint;
out vec4 fragColor;
void main() {
  vec3 c = vColor;
#if SKY_DETAIL
  float sd = max(dot(normalize(vDir), uSunDir), 0.0);
  c += uSunColor * (0.6 * pow(sd, 300.0));
  if (sd > 0.9994) c = mix(c, vec3(1.0, 0.98, 0.9), 0.9);
  float d = texture(uClouds, vCloudUv).r;
  float cover = smoothstep(0.5, 0.75, d) * vCloudFade;
  vec3 cloud = mix(vec3(0.78, 0.8, 0.85), vec3(1.0), smoothstep(0.5, 0.9, d)) * (0.75 + 0.25 * sd);
  c = mix(c, cloud * max(uZenith.b * 1.1, 0.35), cover * 0.9);
  fragColor = vec4(mix(c, uTint.rgb, uTint.a), 1.0);
#else
  fragColor = vec4(vColor, 1.0);
#endif
}
)";

// The smaller picture stretched over the window: one triangle past the corners, one fetch a
// pixel (bilinear, or the nearest texel where the quality doubles pixels).
const char* kUpscaleVs = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 3.0 : -1.0, (gl_VertexID & 2) != 0 ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kUpscaleFs = R"(
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

// The picture to the window with its edges smoothed (and stretched, where it is smaller): where the
// luma of the four diagonal neighbours says an edge runs, two taps along it are blended. The
// neighbours are read as whole texels, one load each where a filtered read takes four, and the
// blend takes the nearer pair of taps alone: on llvmpipe each filtered read over the window costs
// about as much as the plain stretch, and the outer pair changed little but the longest edges.
const char* kFxaaFs = R"(
in vec2 vUv;
uniform sampler2D uPicture;
uniform vec2 uTexel;
out vec4 fragColor;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);
void main() {
  vec3 m = texture(uPicture, vUv).rgb;
  ivec2 c = clamp(ivec2(vUv / uTexel), ivec2(1), textureSize(uPicture, 0) - 2);
  float lNW = dot(texelFetch(uPicture, c + ivec2(-1, 1), 0).rgb, kLuma);
  float lNE = dot(texelFetch(uPicture, c + ivec2(1, 1), 0).rgb, kLuma);
  float lSW = dot(texelFetch(uPicture, c + ivec2(-1, -1), 0).rgb, kLuma);
  float lSE = dot(texelFetch(uPicture, c + ivec2(1, -1), 0).rgb, kLuma);
  float lM = dot(m, kLuma);
  float lo = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
  float hi = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
  // Below this contrast nothing is smoothed (text-like detail in textures stays sharp).
  if (hi - lo < max(0.0312, hi * 0.125)) {
    fragColor = vec4(m, 1.0);
    return;
  }
  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
  float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
  fragColor = vec4(0.5 * (texture(uPicture, vUv - dir * (1.0 / 6.0)).rgb + texture(uPicture, vUv + dir * (1.0 / 6.0)).rgb), 1.0);
}
)";

GLuint link(const char* vs, const char* fs, const std::string& defines, std::string& error) {
  const std::string head = "#version 330 core\n" + defines;
  return linkProgram(head + vs, head + fs, "", error);
}

GLint loc(GLuint p, const char* name) { return glGetUniformLocation(p, name); }
void setVec3(GLuint p, const char* name, const glm::vec3& v) { glUniform3fv(loc(p, name), 1, glm::value_ptr(v)); }
void setMat4(GLuint p, const char* name, const glm::mat4& m) { glUniformMatrix4fv(loc(p, name), 1, GL_FALSE, glm::value_ptr(m)); }

// The primitive meshes (models add theirs as they are first drawn).
const char* const kMeshOrder[] = {"box", "cylinder", "sphere", "capsule", "plane"};

glm::vec3 meshHalf(const std::string& name) {
  if (name == "plane") return {5.0f, 0.5f, 5.0f};
  if (name == "cylinder" || name == "capsule") return {0.5f, 1.0f, 0.5f};
  return {0.5f, 0.5f, 0.5f};
}

}  // namespace

struct GlRenderer::Mesh {
  GLuint vbo = 0, ebo = 0;
  GLuint vao[2] = {0, 0}, instances[2] = {0, 0};  // the picture's pass and the shadow pass
  std::size_t capacity[2] = {0, 0};
  std::size_t count[2] = {0, 0};
  GLsizei indexCount = 0;
  glm::vec3 half{0.5f}, centre{0.0f};  // the box around the vertices
  bool vertexUv = false;  // a model's part
  bool round = false;     // round about its y axis: the prism of an octagon around it bounds it tighter
  std::vector<float> staging[2];
  ~Mesh() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteBuffers(2, instances);
    glDeleteVertexArrays(2, vao);
  }
};

struct GlRenderer::Program {
  GLuint id = 0;
};

struct GlRenderer::Programs {
  Program mesh[3];  // by quality, compiled on first use
  GLuint depth = 0, sky = 0, skyDetail = 0, upscale = 0, fxaa = 0;
  ~Programs() {
    glDeleteProgram(skyDetail);
    for (auto& p : mesh) glDeleteProgram(p.id);
    glDeleteProgram(depth);
    glDeleteProgram(sky);
    glDeleteProgram(upscale);
    glDeleteProgram(fxaa);
  }
};

// Off-screen targets, remade when the size or quality changes: the picture when it is not drawn
// straight into the window (multisampled where a quality asks for samples, smaller than the
// window where the quality scales it down), and the shadow map.
struct GlRenderer::Targets {
  int w = 0, h = 0, msaa = 0, shadowSize = 0;
  bool own = false;  // the picture has a target of its own
  GLint filter = GL_LINEAR;  // how the picture is read when it is stretched
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, sceneTex = 0;
  GLuint shadowFbo = 0, shadowTex = 0;
  void releaseScene() {
    glDeleteFramebuffers(1, &sceneFbo);
    glDeleteRenderbuffers(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
    glDeleteTextures(1, &sceneTex);
    sceneFbo = sceneColor = sceneDepth = sceneTex = 0;
  }
  void releaseShadow() {
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTex);
    shadowFbo = shadowTex = 0;
    shadowSize = 0;
  }
  ~Targets() {
    releaseScene();
    releaseShadow();
  }
  /// A picture of width x height; into the window itself when it is the window's size and not
  /// multisampled.
  void ensureScene(int width, int height, int samples, bool ownTarget, GLint stretchFilter) {
    if (width == w && height == h && samples == msaa && ownTarget == own) {
      if (sceneTex && stretchFilter != filter) {
        glBindTexture(GL_TEXTURE_2D, sceneTex);
        setTargetSampling(stretchFilter);
      }
      filter = stretchFilter;
      return;
    }
    filter = stretchFilter;
    releaseScene();
    w = width;
    h = height;
    msaa = samples;
    own = ownTarget;
    if (!own) return;
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    if (samples > 0) {
      glGenRenderbuffers(1, &sceneColor);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
    } else {
      glGenTextures(1, &sceneTex);
      glBindTexture(GL_TEXTURE_2D, sceneTex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      setTargetSampling(filter);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
      glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void ensureShadow(int size) {
    if (size == shadowSize) return;
    releaseShadow();
    shadowSize = size;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    setTargetSampling(GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};

std::unique_ptr<GlRenderer::Mesh> GlRenderer::makeMesh(const std::vector<float>& vertices, int floatsPerVertex,
                                                       const std::vector<unsigned>& indices, const glm::vec3& half) {
  auto m = std::make_unique<Mesh>();
  m->half = half;
  m->vertexUv = floatsPerVertex >= 8;
  glGenBuffers(1, &m->vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &m->ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(), GL_STATIC_DRAW);
  m->indexCount = static_cast<GLsizei>(indices.size());
  glGenVertexArrays(2, m->vao);
  glGenBuffers(2, m->instances);
  const GLsizei vstride = static_cast<GLsizei>(floatsPerVertex * sizeof(float));
  for (int pass = 0; pass < 2; ++pass) {
    glBindVertexArray(m->vao[pass]);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride, nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vstride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(1);
    if (m->vertexUv) {
      glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, vstride, reinterpret_cast<void*>(6 * sizeof(float)));
      glEnableVertexAttribArray(8);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ebo);
    glBindBuffer(GL_ARRAY_BUFFER, m->instances[pass]);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (GLuint k = 0; k < 6; ++k) {
      glVertexAttribPointer(2 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(k * 4 * sizeof(float)));
      glEnableVertexAttribArray(2 + k);
      glVertexAttribDivisor(2 + k, 1);
    }
  }
  glBindVertexArray(0);
  return m;
}

const ModelData* GlRenderer::model(const std::string& name) {
  auto it = models_.find(name);
  if (it != models_.end()) return it->second.get();
  // Read on first use, so a scene pays only for the models it shows; a file that cannot be read
  // is reported once and then drawn as nothing.
  auto data = std::make_unique<ModelData>();
  std::string error;
  const std::string folder = modelFolder();
  if (folder.empty() || !loadModel(folder + "/" + name + ".glb", name, *data, error)) {
    bg::log("Model " + name + " cannot be drawn: " + (folder.empty() ? "no models folder" : error));
    models_[name] = nullptr;
    return nullptr;
  }
  for (const ModelPart& part : data->parts) {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (std::size_t i = 0; i + 7 < part.vertices.size(); i += 8) {
      const glm::vec3 v(part.vertices[i], part.vertices[i + 1], part.vertices[i + 2]);
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
    meshes_[part.key] = makeMesh(part.vertices, 8, part.indices, glm::max((hi - lo) * 0.5f, glm::vec3(1e-3f)));
    meshes_[part.key]->centre = (hi + lo) * 0.5f;
  }
  ModelData* out = data.get();
  models_[name] = std::move(data);
  // The coarse stand-in, where the generator made one; without it the model is drawn in full.
  const std::string far = name + "_far";
  if (!name.ends_with("_far") && std::filesystem::exists(folder + "/" + far + ".glb")) out->far = model(far);
  return out;
}

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  setParticlesSimulated(false);
  particles_.reset();
  meshes_.clear();
  programs_.reset();
  targets_.reset();
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (upscaleVao_) glDeleteVertexArrays(1, &upscaleVao_);
  if (skyVbo_) glDeleteBuffers(1, &skyVbo_);
  if (skyEbo_) glDeleteBuffers(1, &skyEbo_);
  if (textures_) glDeleteTextures(1, &textures_);
  if (clouds_) glDeleteTextures(1, &clouds_);
}

bool GlRenderer::init(std::string& error) {
  programs_ = std::make_unique<Programs>();
  targets_ = std::make_unique<Targets>();
  programs_->depth = link(kDepthVs, kDepthFs, "", error);
  if (!programs_->depth) return false;
  programs_->upscale = link(kUpscaleVs, kUpscaleFs, "", error);
  if (!programs_->upscale) return false;
  glUseProgram(programs_->upscale);
  glUniform1i(loc(programs_->upscale, "uPicture"), 3);
  programs_->fxaa = link(kUpscaleVs, kFxaaFs, "", error);
  if (!programs_->fxaa) return false;
  glUseProgram(programs_->fxaa);
  glUniform1i(loc(programs_->fxaa, "uPicture"), 3);
  glUseProgram(0);
  glGenVertexArrays(1, &upscaleVao_);  // the triangle comes from gl_VertexID alone
  programs_->sky = link(kSkyVs, kSkyFs, "#define SKY_DETAIL 0\n", error);
  if (!programs_->sky) return false;
  programs_->skyDetail = link(kSkyVs, kSkyFs, "#define SKY_DETAIL 1\n", error);
  if (!programs_->skyDetail) return false;
  {
    // Rings of the dome by elevation, close together near the horizon. Below a few degrees under
    // it the dome would only be the horizon colour the picture is cleared to, and the ground
    // covers it anyway: it stops there, so no pixel down there pays for a test that fails.
    const float rings[] = {-6, -2, 0, 1.5f, 3.5f, 6, 9, 13, 18, 25, 34, 46, 60, 75, 90};
    constexpr int kSeg = 32;
    std::vector<float> v;
    std::vector<unsigned> idx;
    const int nr = static_cast<int>(std::size(rings));
    for (int r = 0; r < nr; ++r)
      for (int k = 0; k <= kSeg; ++k) {
        const float el = glm::radians(rings[r]), az = 2 * 3.14159265f * static_cast<float>(k) / kSeg;
        v.insert(v.end(), {std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)});
      }
    for (int r = 0; r + 1 < nr; ++r)
      for (int k = 0; k < kSeg; ++k) {
        const unsigned a = static_cast<unsigned>(r * (kSeg + 1) + k), b = a + kSeg + 1;
        idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
      }
    skyIndexCount_ = static_cast<int>(idx.size());
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(skyVao_);
    glGenBuffers(1, &skyVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);
    glGenBuffers(1, &skyEbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyEbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
  }
  for (const char* name : kMeshOrder) {
    MeshData data = makePrimitive(name);
    meshes_[name] = makeMesh(data.vertices, 6, data.indices, meshHalf(name));
    meshes_[name]->round = std::strcmp(name, "box") != 0 && std::strcmp(name, "plane") != 0;
  }

  // Every texture in one mipmapped array, so a mesh's instances can each pick their own.
  const auto& layers = textureLayers();
  glGenTextures(1, &textures_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kTextureSize, kTextureSize, static_cast<GLsizei>(layers.size()), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const TextureImage img = generateTexture(layers[i]);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(i), kTextureSize, kTextureSize, 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, img.rgba.data());
  }
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GLint ext = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &ext);
  for (GLint i = 0; i < ext; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e && (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 || std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0))
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
  }
  // A software rasterizer takes up to 16 filtered fetches per anisotropic lookup: a frame at high
  // went from 7 to 2.5 frames a second on llvmpipe. Mipmaps alone there.
  const char* gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (gpu && (std::strstr(gpu, "llvmpipe") || std::strstr(gpu, "softpipe"))) maxAnisotropy_ = 0;

  constexpr int kClouds = 256;
  const std::vector<unsigned char> clouds = generateClouds(kClouds);
  glGenTextures(1, &clouds_);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kClouds, kClouds, 0, GL_RED, GL_UNSIGNED_BYTE, clouds.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

  if (glGetError() != GL_NO_ERROR) {
    error = "OpenGL reported an error while setting up";
    return false;
  }
  if (!meshProgram().id) {
    error = "the mesh shaders do not build";
    return false;
  }
  particles_ = std::make_unique<ParticleRenderer>();
  if (!particles_->init(error)) return false;
  // Something draws particles now, so the emitters simulate.
  setParticlesSimulated(true);
  return true;
}

GlRenderer::Program& GlRenderer::meshProgram() {
  Program& p = programs_->mesh[static_cast<int>(quality_)];
  if (!p.id) {
    const QualitySettings q = settingsFor(quality_);
    std::string defines = std::string("#define PER_PIXEL ") + (q.perPixel ? "1" : "0") + "\n#define SHADOWS " +
                          (q.shadows ? "1" : "0") + "\n#define SOFT_SHADOWS " + (q.softShadows ? "1" : "0") +
                          "\n#define TEXTURES " + (q.textures ? "1" : "0") + "\n#define VERTEX_SUN " +
                          (q.vertexSun ? "1" : "0") + "\n";
    std::string error;
    p.id = link(kMeshVs, kMeshFs, defines, error);
    if (!p.id) return p;
    glUseProgram(p.id);
    glUniform1i(loc(p.id, "uTex"), 0);
    glUniform1i(loc(p.id, "uShadow"), 1);
  }
  return p;
}

void GlRenderer::upload(Mesh& m, int pass, const std::vector<float>& data, std::size_t count) {
  m.count[pass] = count;
  if (!count) return;
  glBindBuffer(GL_ARRAY_BUFFER, m.instances[pass]);
  const std::size_t bytes = count * kInstanceFloats * sizeof(float);
  // A fresh store each frame lets the driver keep drawing last frame's copy meanwhile.
  if (count > m.capacity[pass]) m.capacity[pass] = count * 2;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.capacity[pass] * kInstanceFloats * sizeof(float)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
}

namespace {

void appendInstance(std::vector<float>& out, const DrawItem& d, bool modelPart) {
  const float* m = glm::value_ptr(d.model);
  out.insert(out.end(), m, m + 16);
  const Material* mat = d.material;
  const Color c = d.colorFrom ? drawColor(*d.colorFrom) : mat ? drawColor(*mat) : Color(1, 1, 1, 1);
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
  int flags = 0;
  float layer = 0, tu = 0, tv = 0;
  if (mat) {
    if (mat->unlit) flags |= kUnlit;
    if (!mat->texture.empty()) {
      layer = static_cast<float>(textureLayer(mat->texture));
      tu = mat->tileU;
      tv = mat->tileV;
      if (mat->texture == "facade" && !modelPart) flags |= kFacade;
      if (mat->texture == "wheel" && !modelPart) flags |= kWheel;
    }
  }
  out.insert(out.end(), {layer, tu, tv, static_cast<float>(flags)});
}

}  // namespace

void GlRenderer::drawScene(const Engine& engine, int w, int h) {
  prepareScene(engine, w, h);
  submitScene();
}

void GlRenderer::prepareScene(const Engine& engine, int w, int h) {
  stats_ = RenderStats{};
  Frame& f = frame_;
  f = Frame{};
  f.ready = true;
  f.engine = &engine;
  f.windowW = f.w = w;
  f.windowH = f.h = h;
  const RenderSettings& rs = renderSettings();
  Camera* cam = activeCamera(engine);
  f.cam = cam;
  // Until this frame is drawn, the picture holds no frame a later one could keep pixels of.
  const bool keptDrawn = kept_.valid;
  kept_.valid = false;
  if (!cam) return;
  const QualitySettings q = settingsFor(quality_);

  // From here on w x h is the picture's size, which the quality may make smaller than the window.
  const int windowW = w, windowH = h;
  const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  if (q.renderScale < 0.999f && q.msaa == 0) {
    w = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * q.renderScale)));
    h = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * q.renderScale)));
  }
  f.w = w;
  f.h = h;
  f.scaled = w != windowW || h != windowH;
  const Vec3 eye = cam->object().position();
  const glm::mat4 view = viewMatrix(cam->object());
  const glm::mat4 proj = projectionMatrix(*cam, aspect);
  const glm::mat4 viewProj = proj * view;
  const float drawDistance = std::min(q.drawDistance, cam->farClip);
  f.eye = eye;
  f.view = view;
  f.proj = proj;
  f.viewProj = viewProj;
  f.drawDistance = drawDistance;

  const LightState light = sceneLight(engine);
  f.sunDir = -glm::normalize(light.direction);
  f.sunColor = Vec3(light.color);
  const Color skyColor = rs.skybox ? drawColor(*rs.skybox) : cam->background;
  f.sky = rs.skybox != nullptr;
  const Vec3 zenith = Vec3(skyColor);
  f.zenith = zenith;
  // The horizon fades toward the fog colour (or a pale haze) as outdoor skies do.
  f.horizon = rs.fog ? Vec3(rs.fogColor) : glm::mix(zenith, Vec3(1.0f, 0.98f, 0.95f), 0.45f);
  const Vec3 ambient = Vec3(rs.ambient);
  // Light from the sky above, bounced from the ground below.
  f.skyAmbient = ambient * glm::mix(Vec3(1.0f), zenith / std::max(0.01f, std::max({zenith.r, zenith.g, zenith.b})), 0.25f) * 1.05f;
  f.groundAmbient = ambient * Vec3(0.62f, 0.58f, 0.52f);
  f.fogDensity = std::max(rs.fog ? rs.fogDensity : 0.0f, 1.3f / drawDistance);

  // Far lamps, wheels and people shrink below a pixel long before the draw distance: each still
  // costs its triangles' set-up, so what would cover under about one pixel of the picture is left
  // out. Stand-ins are chosen by the window's pixels, so a smaller picture does not bring them nearer.
  const float viewAngle = 2.0f * std::tan(glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f)) / 2);
  const float radiansPerPixel = viewAngle / static_cast<float>(std::max(h, 1));
  const float radiansPerWindowPixel = viewAngle / static_cast<float>(std::max(windowH, 1));
  collectDrawItems(engine, items_);
  // Most of a street's triangles are in its cars and trees; from afar their stand-ins look the same.
  collectModelItems(engine, [this](const std::string& name) { return model(name); }, items_, {eye, radiansPerWindowPixel, kFarBelowPixels});
  std::vector<DrawItem> all;
  if (q.shadows) all = items_;
  const std::size_t visible = cullAndSortFrontToBack(items_, Frustum::fromMatrix(viewProj), eye, drawDistance, 0.6f * radiansPerPixel);

  // The shadow map covers the part of the view nearer than the shadow distance, in a square
  // around that slice's bounding sphere; its centre moves in whole texels so edges do not crawl.
  for (auto& [name, m] : meshes_) m->staging[1].clear();
  Mesh& fallback = *meshes_.at("box");
  if (q.shadows) {
    const Camera& c = *cam;
    const float n = std::max(c.nearClip, 0.05f), fr = std::min(q.shadowDistance, c.farClip);
    const glm::mat4 sliceProj = glm::perspectiveLH_NO(glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f)), aspect, n, fr);
    const glm::mat4 inv = glm::inverse(sliceProj * view);
    Vec3 corners[8];
    Vec3 center(0);
    for (int i = 0; i < 8; ++i) {
      const glm::vec4 p = inv * glm::vec4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1);
      corners[i] = Vec3(p) / p.w;
      center += corners[i] / 8.0f;
    }
    float radius = 0;
    for (const Vec3& p : corners) radius = std::max(radius, glm::length(p - center));
    radius = std::ceil(radius);
    const Vec3 L = glm::normalize(light.direction);
    const Vec3 up = std::abs(L.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const glm::mat4 rot = glm::lookAt(Vec3(0), L, up);
    Vec3 cl = Vec3(rot * glm::vec4(center, 1));
    const float texel = 2 * radius / static_cast<float>(q.shadowSize);
    cl.x = std::floor(cl.x / texel) * texel;
    cl.y = std::floor(cl.y / texel) * texel;
    // Casters up to 250 m toward the sun still throw their shadow into the slice.
    const glm::mat4 lightProj = glm::ortho(cl.x - radius, cl.x + radius, cl.y - radius, cl.y + radius,
                                           -(cl.z + radius + 250.0f), -(cl.z - radius));
    f.lightViewProj = lightProj * rot;
    const Frustum lf = Frustum::fromMatrix(f.lightViewProj);
    // The map's square holds a good deal more than the view's slice: a caster counts only if its
    // shadow, the sphere swept along the light down to the slice's lowest corner, reaches the slice.
    const Frustum slice = Frustum::fromMatrix(sliceProj * view);
    float sliceFloor = corners[0].y;
    for (const Vec3& p : corners) sliceFloor = std::min(sliceFloor, p.y);
    for (const DrawItem& d : all) {
      if (*d.mesh == "plane" || (d.material && d.material->unlit)) continue;  // the ground only receives
      if (const Material* look = d.colorFrom ? d.colorFrom : d.material; look && look->color.a < 0.999f)
        continue;  // a ghost casts no shadow
      if (d.radius > 2 * radius) continue;
      if (!lf.intersectsSphere(d.center, d.radius)) continue;
      const float reach = L.y < -0.05f ? std::clamp((d.center.y + d.radius - sliceFloor) / -L.y, 0.0f, 250.0f) : 250.0f;
      const Vec3 end = d.center + L * reach;
      bool throwsIntoView = true;
      for (const glm::vec4& pl : slice.planes)
        throwsIntoView = throwsIntoView && std::max(glm::dot(Vec3(pl), d.center), glm::dot(Vec3(pl), end)) + pl.w >= -d.radius;
      if (!throwsIntoView) continue;
      auto it = meshes_.find(*d.mesh);
      Mesh& m = it != meshes_.end() ? *it->second : fallback;
      appendInstance(m.staging[1], d, m.vertexUv);
    }
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), Vec3(0.5f)) * glm::scale(glm::mat4(1.0f), Vec3(0.5f));
    f.shadowMat = bias * f.lightViewProj;
  }

  for (auto& [name, m] : meshes_) m->staging[0].clear();
  // See-through materials (a ghost) are drawn after everything else, blended over it.
  for (std::size_t i = 0; i < visible; ++i) {
    const Material* look = items_[i].colorFrom ? items_[i].colorFrom : items_[i].material;
    if (look && look->color.a < 0.999f) {
      f.seeThrough.push_back(i);
      continue;
    }
    auto it = meshes_.find(*items_[i].mesh);
    Mesh& m = it != meshes_.end() ? *it->second : fallback;
    appendInstance(m.staging[0], items_[i], m.vertexUv);
  }

  // A picture of its own outlives the frame; one drawn straight into the window does not. The
  // mirrors and the particles are not worked out instance by instance: a frame with them is drawn whole.
  bool keep = q.msaa == 0 && (f.scaled || q.fxaa) && engine.liveObjectsOfType<ParticleEmitter>().empty();
  for (Camera* inset : engine.liveObjectsOfType<Camera>())
    keep = keep && !(inset->inset && inset->isActiveAndEnabled());
  if (!keep) {
    kept_.key.clear();
    kept_.shadowValid = false;
    return;
  }
  float floorY = 1e30f;
  for (const DrawItem& d : items_) floorY = std::min(floorY, d.center.y - d.radius);
  std::vector<float> key;
  key.reserve(96);
  for (const glm::mat4* m : {&f.view, &f.proj, &f.lightViewProj})
    key.insert(key.end(), glm::value_ptr(*m), glm::value_ptr(*m) + 16);
  for (const Vec3* v : {&f.sunDir, &f.sunColor, &f.zenith, &f.horizon, &f.skyAmbient, &f.groundAmbient})
    key.insert(key.end(), {v->x, v->y, v->z});
  key.insert(key.end(), {tint_.r, tint_.g, tint_.b, tint_.a, f.fogDensity, f.drawDistance, f.sky ? 1.0f : 0.0f,
                         static_cast<float>(quality_), static_cast<float>(w), static_cast<float>(h),
                         static_cast<float>(windowW), static_cast<float>(windowH)});
  compareWithKept(std::move(key), keptDrawn, floorY, glm::normalize(light.direction));
}

namespace {

// The pixels of a w x h picture that points cover, as a growing box; all of it once a point lies
// behind the eye.
struct PixelBox {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool all = false;
  void add(const glm::mat4& viewProj, const Vec3& p, int w, int h) {
    const glm::vec4 c = viewProj * glm::vec4(p, 1.0f);
    if (c.w < 1e-3f) {
      all = true;
      return;
    }
    const float x = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(w),
                y = (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(h);
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
};

}  // namespace

void GlRenderer::compareWithKept(std::vector<float> key, bool keptDrawn, float floorY, const Vec3& lightDir) {
  static_assert(std::tuple_size_v<decltype(Instance::data)> == kInstanceFloats);
  Frame& f = frame_;
  std::vector<Instance> colour, shadow;
  auto gather = [&](const Mesh* m, const float* data, std::vector<Instance>& out) {
    Instance in{m, {}};
    std::copy_n(data, kInstanceFloats, in.data.begin());
    out.push_back(in);
  };
  for (const auto& [name, m] : meshes_)
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t i = 0; i + kInstanceFloats <= m->staging[pass].size(); i += kInstanceFloats)
        gather(m.get(), m->staging[pass].data() + i, pass == 0 ? colour : shadow);
  std::vector<float> scratch;
  for (std::size_t i : f.seeThrough) {
    auto it = meshes_.find(*items_[i].mesh);
    const Mesh& m = it != meshes_.end() ? *it->second : *meshes_.at("box");
    scratch.clear();
    appendInstance(scratch, items_[i], m.vertexUv);
    gather(&m, scratch.data(), colour);
  }
  std::sort(colour.begin(), colour.end());
  std::sort(shadow.begin(), shadow.end());

  if (keptDrawn && key == kept_.key) {
    std::vector<Instance> changed, changedShadow;
    std::set_symmetric_difference(colour.begin(), colour.end(), kept_.colour.begin(), kept_.colour.end(),
                                  std::back_inserter(changed));
    std::set_symmetric_difference(shadow.begin(), shadow.end(), kept_.shadow.begin(), kept_.shadow.end(),
                                  std::back_inserter(changedShadow));
    // What moved, appeared or went, where it was and where it is, and the shadow it throws on
    // whatever lies between it and the lowest thing in the scene.
    PixelBox box;
    // A turning disc (the menu's turntable) covers its circle, not the square its box turns through.
    const auto corners = [](const Instance& in, auto&& each) {
      const glm::mat4 m = glm::make_mat4(in.data.data());
      const Mesh& mesh = *in.mesh;
      for (int c = 0; c < (mesh.round ? 16 : 8); ++c) {
        Vec3 s((c & 1) ? 1 : -1, (c & 2) ? 1 : -1, (c & 4) ? 1 : -1);
        if (mesh.round) {
          const float a = (static_cast<float>(c / 2) + 0.5f) * 0.785398f, out = 1.0824f;  // 1 / cos(22.5 degrees)
          s = Vec3(std::cos(a) * out, (c & 1) ? 1 : -1, std::sin(a) * out);
        }
        each(Vec3(m * glm::vec4(mesh.centre + s * mesh.half, 1.0f)));
      }
    };
    for (const Instance& in : changed) corners(in, [&](const Vec3& p) { box.add(f.viewProj, p, f.w, f.h); });
    for (const Instance& in : changedShadow)
      corners(in, [&](const Vec3& p) {
        box.add(f.viewProj, p, f.w, f.h);
        if (lightDir.y > -0.05f)
          box.all = true;  // a low sun throws shadows too far to bound
        else if (p.y > floorY)
          box.add(f.viewProj, p + lightDir * ((p.y - floorY) / -lightDir.y), f.w, f.h);
      });
    f.partial = true;
    f.shadowsKept = kept_.shadowValid && changedShadow.empty();
    if (box.all) box = {0, 0, static_cast<float>(f.w), static_cast<float>(f.h)};
    // A pixel of margin for the rounding of the edges; nothing where nothing changed.
    const auto pixel = [](float v, int size) {
      return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size)));
    };
    if (box.x1 >= box.x0) {
      f.x0 = pixel(std::floor(box.x0) - 1, f.w);
      f.y0 = pixel(std::floor(box.y0) - 1, f.h);
      f.x1 = pixel(std::ceil(box.x1) + 1, f.w);
      f.y1 = pixel(std::ceil(box.y1) + 1, f.h);
    }
  } else {
    kept_.shadowValid = false;
  }
  kept_.key = std::move(key);
  kept_.colour = std::move(colour);
  kept_.shadow = std::move(shadow);
}

void GlRenderer::submitScene() {
  if (!frame_.ready) return;
  const Frame& f = frame_;
  frame_.ready = false;
  const Engine& engine = *f.engine;
  const Camera* cam = f.cam;
  const QualitySettings q = settingsFor(quality_);
  const int windowW = f.windowW, windowH = f.windowH, w = f.w, h = f.h;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (!cam) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glClearColor(tint_.r * tint_.a, tint_.g * tint_.a, tint_.b * tint_.a, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  if (!texturesSet_ || texturesSetFor_ != quality_) {
    // Medium takes the nearest mip level (half the texel reads of blending two: about a tenth of
    // its frame on llvmpipe); high blends two and also filters at grazing angles.
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                    quality_ == RenderQuality::High ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    if (maxAnisotropy_ > 1)
      glTexParameterf(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                      quality_ == RenderQuality::High ? std::min(8.0f, maxAnisotropy_) : 1.0f);
    // The clouds likewise: medium's sky reads four texels a pixel for them, not eight.
    glBindTexture(GL_TEXTURE_2D, clouds_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    quality_ == RenderQuality::High ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    texturesSet_ = true;
    texturesSetFor_ = quality_;
  }
  const bool scaled = f.scaled;
  const Vec3& horizon = f.horizon;
  const float drawDistance = f.drawDistance;

  if (q.shadows) {
    targets_->ensureShadow(q.shadowSize);
    if (!f.shadowsKept) drawShadows(f.lightViewProj, q.shadowSize);
  }
  kept_.shadowValid = q.shadows;

  // FXAA reads between texels, so only a plain stretch may double pixels.
  targets_->ensureScene(w, h, q.msaa, q.msaa > 0 || scaled || q.fxaa, q.blockyStretch && !q.fxaa ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, targets_->sceneFbo);
  glViewport(0, 0, w, h);
  // Only what changed since the last frame is drawn again (nothing, where nothing did).
  if (f.partial) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(f.x0, f.y0, std::max(f.x1 - f.x0, 0), std::max(f.y1 - f.y0, 0));
  }
  const Vec3 clear = glm::mix(horizon, Vec3(tint_), tint_.a);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind outward in the math sense; in the left-handed view that is clockwise on screen.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  const GLuint p = meshProgram().id;
  glUseProgram(p);
  setMat4(p, "uViewProj", f.viewProj);
  setVec3(p, "uSunDir", f.sunDir);
  setVec3(p, "uSunColor", f.sunColor);
  setVec3(p, "uSkyAmbient", f.skyAmbient);
  setVec3(p, "uGroundAmbient", f.groundAmbient);
  setVec3(p, "uFogColor", q.perPixel ? horizon : glm::mix(horizon, Vec3(tint_), tint_.a));
  glUniform1f(loc(p, "uFogDensity"), f.fogDensity);
  glUniform4f(loc(p, "uTint"), tint_.r, tint_.g, tint_.b, tint_.a);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
  if (q.shadows) {
    setMat4(p, "uShadowMat", f.shadowMat);
    glUniform1f(loc(p, "uShadowTexel"), 1.0f / static_cast<float>(q.shadowSize));
    glUniform1f(loc(p, "uShadowFar"), q.shadowDistance);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, targets_->shadowTex);
    glActiveTexture(GL_TEXTURE0);
  }
  const GLint halfLoc = loc(p, "uMeshHalf");
  const GLint vertexUvLoc = loc(p, "uVertexUv");
  Mesh& fallback = *meshes_.at("box");
  glUniform1f(loc(p, "uAlpha"), 1.0f);
  drawStagedColour(halfLoc, vertexUvLoc);

  if (f.sky) drawSky(f.proj * glm::mat4(glm::mat3(f.view)), f.sunDir, f.sunColor, f.zenith, horizon);
  if (!f.seeThrough.empty()) drawSeeThrough(f.seeThrough, p, halfLoc, vertexUvLoc);
  stats_.draws += particles_->draw(engine, {f.view, f.proj, f.eye, cam->nearClip, cam->farClip, drawDistance, horizon, f.fogDensity, quality_ != RenderQuality::Low},
                                   targets_->sceneFbo, w, h, stats_.particles);

  // Insets (the driver's mirrors): the same lit scene from their own cameras into their corner of
  // the picture, with a plain horizon behind and no sky pass of their own.
  for (Camera* inset : engine.liveObjectsOfType<Camera>()) {
    if (!inset->inset || !inset->isActiveAndEnabled()) continue;
    const glm::vec4 vp = inset->viewport;
    const int vw = static_cast<int>(vp.z * static_cast<float>(w)), vh = static_cast<int>(vp.w * static_cast<float>(h));
    const int vx = static_cast<int>(vp.x * static_cast<float>(w));
    const int vy = h - static_cast<int>((vp.y + vp.w) * static_cast<float>(h));  // GL counts from the bottom
    if (vw < 8 || vh < 8) continue;
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glClearColor(horizon.r, horizon.g, horizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const glm::mat4 iview = viewMatrix(inset->object());
    glm::mat4 iproj = projectionMatrix(*inset, static_cast<float>(vw) / static_cast<float>(vh));
    if (inset->mirrored) iproj = glm::scale(glm::mat4(1.0f), Vec3(-1, 1, 1)) * iproj;
    const glm::mat4 ivp = iproj * iview;
    insetItems_.clear();
    collectDrawItems(engine, insetItems_);
    const std::size_t shown = cullAndSortFrontToBack(insetItems_, Frustum::fromMatrix(ivp), inset->object().position(),
                                                     std::min(drawDistance, 400.0f));
    glEnable(GL_DEPTH_TEST);
    glUseProgram(p);
    setMat4(p, "uViewProj", ivp);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    // A reversed picture turns the faces' winding round.
    glFrontFace(inset->mirrored ? GL_CCW : GL_CW);
    for (auto& [name, m] : meshes_) m->staging[0].clear();
    for (std::size_t i = 0; i < shown; ++i) {
      auto it = meshes_.find(*insetItems_[i].mesh);
      Mesh& m = it != meshes_.end() ? *it->second : fallback;
      appendInstance(m.staging[0], insetItems_[i], m.vertexUv);
    }
    drawStagedColour(halfLoc, vertexUvLoc);
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  kept_.valid = targets_->own;

  if (targets_->own) {
    // A smaller picture is stretched over the window, an edge-smoothed one copied through the
    // edge pass; the multisampled one resolves into it.
    if (scaled || q.fxaa) {
      // A shader pass rather than a scaling blit: llvmpipe's blit took about twice as long.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, windowW, windowH);
      const GLuint pass = q.fxaa ? programs_->fxaa : programs_->upscale;
      glUseProgram(pass);
      if (q.fxaa) glUniform2f(loc(pass, "uTexel"), 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
      glActiveTexture(GL_TEXTURE3);
      glBindTexture(GL_TEXTURE_2D, targets_->sceneTex);
      glActiveTexture(GL_TEXTURE0);
      glBindVertexArray(upscaleVao_);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glBindVertexArray(0);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_->sceneFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ++stats_.draws;
  }
  glViewport(0, 0, windowW, windowH);
  glUseProgram(0);
}

void GlRenderer::drawStagedColour(GLint halfLoc, GLint vertexUvLoc) {
  Mesh* const plane = meshes_.at("plane").get();
  for (auto& [name, mp] : meshes_)
    if (mp.get() != plane) drawOrder_.push_back(mp.get());
  // Flat ground last: everything on it has filled the depth buffer before it.
  drawOrder_.push_back(plane);
  for (Mesh* mp : drawOrder_) {
    Mesh& m = *mp;
    const std::size_t count = m.staging[0].size() / kInstanceFloats;
    upload(m, 0, m.staging[0], count);
    if (!count) continue;
    // A flat plane is seen from below too (ground under a camera that dips).
    if (&m == plane) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    drawColourInstances(m, count, halfLoc, vertexUvLoc);
  }
  drawOrder_.clear();
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
}

void GlRenderer::drawColourInstances(Mesh& m, std::size_t count, GLint halfLoc, GLint vertexUvLoc) {
  glUniform3fv(halfLoc, 1, glm::value_ptr(m.half));
  glUniform1i(vertexUvLoc, m.vertexUv ? 1 : 0);
  glBindVertexArray(m.vao[0]);
  glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++stats_.draws;
  stats_.instances += static_cast<int>(count);
  stats_.triangles += static_cast<long>(count) * (m.indexCount / 3);
}

void GlRenderer::drawSeeThrough(const std::vector<std::size_t>& items, GLuint p, GLint halfLoc, GLint vertexUvLoc) {
  glUseProgram(p);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Hidden by what stands in front of it, hiding nothing behind it.
  glDepthMask(GL_FALSE);
  for (auto& [name, m] : meshes_) m->staging[0].clear();
  Mesh& fallback = *meshes_.at("box");
  float alpha = 1.0f;
  for (std::size_t i : items) {
    auto it = meshes_.find(*items_[i].mesh);
    Mesh& m = it != meshes_.end() ? *it->second : fallback;
    appendInstance(m.staging[0], items_[i], m.vertexUv);
    alpha = std::min(alpha, (items_[i].colorFrom ? items_[i].colorFrom : items_[i].material)->color.a);
  }
  glUniform1f(loc(p, "uAlpha"), alpha);
  for (auto& [name, mp] : meshes_) {
    Mesh& m = *mp;
    const std::size_t count = m.staging[0].size() / kInstanceFloats;
    if (!count) continue;
    upload(m, 0, m.staging[0], count);
    drawColourInstances(m, count, halfLoc, vertexUvLoc);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

void GlRenderer::drawShadows(const glm::mat4& lightViewProj, int size) {
  glBindFramebuffer(GL_FRAMEBUFFER, targets_->shadowFbo);
  glViewport(0, 0, size, size);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Closed meshes cast from their back faces, which keeps lit faces from shadowing themselves.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_FRONT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(programs_->depth);
  setMat4(programs_->depth, "uViewProj", lightViewProj);
  for (auto& [name, mp] : meshes_) {
    Mesh& m = *mp;
    const std::size_t count = m.staging[1].size() / kInstanceFloats;
    upload(m, 1, m.staging[1], count);
    if (!count) continue;
    glBindVertexArray(m.vao[1]);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    ++stats_.draws;
    stats_.shadowInstances += static_cast<int>(count);
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glCullFace(GL_BACK);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::drawSky(const glm::mat4& viewProj, const Vec3& sunDir, const Vec3& sunColor, const Vec3& zenith,
                         const Vec3& horizon) {
  // Depth 1 passes where the clear left it: only the pixels nothing covered.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  const GLuint s = settingsFor(quality_).perPixel ? programs_->skyDetail : programs_->sky;
  glUseProgram(s);
  setMat4(s, "uViewProj", viewProj);
  setVec3(s, "uZenith", zenith);
  setVec3(s, "uHorizon", horizon);
  setVec3(s, "uSunDir", sunDir);
  setVec3(s, "uSunColor", sunColor);
  glUniform1i(loc(s, "uClouds"), 2);
  glUniform4f(loc(s, "uTint"), tint_.r, tint_.g, tint_.b, tint_.a);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, clouds_);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(skyVao_);
  glDrawElements(GL_TRIANGLES, skyIndexCount_, GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
  ++stats_.draws;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

void drawLoadingBar(int w, int h, float fraction) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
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
