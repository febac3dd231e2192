#pragma once
// Draws the running scene with OpenGL 3.3 core. Per frame: the mesh renderers in view (frustum
// and draw distance), nearest first, one instanced call per mesh; at medium and high quality a
// sun shadow map fitted to the view first; the sky last, behind everything, so it only fills what
// nothing covers; then the particles (gl/particles.hpp), blended over it all; at high the picture
// goes to the window through an edge-smoothing pass (FXAA). Lighting: sun, hemispheric ambient, distance fog;
// textures from the project's own generator, in one mipmapped array. A view that stays still
// (the menu's) keeps the last frame's picture and draws again only the part the instances that
// changed cover, with their shadows. Needs a current context.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/render.hpp"

namespace bg::gl {

/// What the last frame cost: draw calls of every pass, and the instances and triangles of the
/// picture itself (the shadow pass not counted there).
struct RenderStats {
  int draws = 0;
  int instances = 0;
  long triangles = 0;
  int shadowInstances = 0;
  int particles = 0;
};

class ParticleRenderer;
struct ModelData;

class GlRenderer {
public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Compiles the shaders and builds the meshes and textures; false with a message when the GL
  /// lacks something.
  bool init(std::string& error);
  /// Clears and draws the scene from its active camera into a w x h viewport of the window.
  void drawScene(const Engine& engine, int w, int h);
  /// drawScene in two halves. The first works out on the CPU what is in view and the instance data
  /// of every pass, and issues nothing that has to wait for the GL; the second submits it. A caller
  /// that keeps one frame in flight prepares while the GL still draws the last frame and waits
  /// only before submitting. The engine and its scene must stay as they are in between.
  void prepareScene(const Engine& engine, int w, int h);
  void submitScene();
  /// The back buffer's pixels as RGBA rows from the top row down.
  static std::vector<unsigned char> readPixels(int w, int h);
  /// Draw calls issued by the last drawScene.
  int lastDrawCalls() const { return stats_.draws; }
  const RenderStats& lastStats() const { return stats_; }

  /// A colour laid over the whole picture at its alpha as the scene draws (the UI's backdrop
  /// tint); alpha 0 for none. Cheaper than a blended rectangle over the finished frame.
  void setScreenTint(const Color& c) { tint_ = c; }
  void setQuality(RenderQuality q) { quality_ = q; }
  RenderQuality quality() const { return quality_; }

private:
  struct Mesh;
  /// What prepareScene worked out for submitScene.
  struct Frame {
    bool ready = false;
    const Engine* engine = nullptr;
    Camera* cam = nullptr;
    int windowW = 0, windowH = 0, w = 0, h = 0;
    bool scaled = false, sky = false;
    glm::mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f}, lightViewProj{1.0f}, shadowMat{1.0f};
    Vec3 eye{0}, sunDir{0}, sunColor{0}, zenith{0}, horizon{0}, skyAmbient{0}, groundAmbient{0};
    float drawDistance = 0, fogDensity = 0;
    std::vector<std::size_t> seeThrough;  // indices into items_
    /// The picture keeps the last frame's pixels outside the rectangle [x0, x1) x [y0, y1) of
    /// the picture (empty: all of them), and the shadow map is the last one when shadowsKept.
    bool partial = false, shadowsKept = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  /// One instance of a pass as uploaded: its mesh and its instance data (kInstanceFloats).
  struct Instance {
    const Mesh* mesh;
    std::array<float, 24> data;
    auto operator<=>(const Instance&) const = default;
  };
  /// What the last picture was drawn from: the view, light and look (key), and the instances of
  /// the picture and of the shadow map, each sorted. A frame that differs from it only in some
  /// instances redraws the part of the picture those cover, before and after, and their shadows.
  struct Kept {
    std::vector<float> key;
    std::vector<Instance> colour, shadow;
    bool valid = false, shadowValid = false;
  };
  /// Works out frame_.partial and its rectangle from the last frame's Kept, then keeps this one's.
  void compareWithKept(std::vector<float> key, bool keptDrawn, float floorY, const Vec3& lightDir);
  struct Programs;
  struct Targets;
  struct Program;
  Program& meshProgram();
  /// See-through materials, blended over the drawn scene (after the sky).
  void drawSeeThrough(const std::vector<std::size_t>& items, unsigned p, int halfLoc, int vertexUvLoc);
  /// Draws every mesh's staged colour-pass instances (staging[0]), the flat ground last.
  void drawStagedColour(int halfLoc, int vertexUvLoc);
  /// One instanced draw of the colour pass from the mesh's uploaded instances, counted in the stats.
  void drawColourInstances(Mesh& m, std::size_t count, int halfLoc, int vertexUvLoc);
  void drawShadows(const glm::mat4& lightViewProj, int size);
  void drawSky(const glm::mat4& viewProj, const Vec3& sunDir, const Vec3& sunColor, const Vec3& zenith,
               const Vec3& horizon);
  void upload(Mesh& m, int pass, const std::vector<float>& data, std::size_t count);
  std::unique_ptr<Mesh> makeMesh(const std::vector<float>& vertices, int floatsPerVertex, const std::vector<unsigned>& indices,
                                 const glm::vec3& half);
  /// The model by name, read and uploaded on first use; nullptr when it cannot be.
  const ModelData* model(const std::string& name);

  std::map<std::string, std::unique_ptr<Mesh>> meshes_;
  std::map<std::string, std::unique_ptr<ModelData>> models_;
  std::vector<Mesh*> drawOrder_;
  std::unique_ptr<Programs> programs_;
  std::unique_ptr<Targets> targets_;
  std::unique_ptr<ParticleRenderer> particles_;
  unsigned skyVao_ = 0, skyVbo_ = 0, skyEbo_ = 0, textures_ = 0, clouds_ = 0, upscaleVao_ = 0;
  int skyIndexCount_ = 0;
  float maxAnisotropy_ = 0;
  RenderQuality quality_ = RenderQuality::Medium;
  RenderQuality texturesSetFor_ = RenderQuality::Medium;
  bool texturesSet_ = false;
  RenderStats stats_;
  Color tint_{0, 0, 0, 0};
  std::vector<DrawItem> items_;
  Frame frame_;
  std::vector<DrawItem> insetItems_;
  Kept kept_;
};

/// A plain loading screen: a dark background and a bar filled to fraction (0..1), drawn with
/// clears only, so it needs no shader and can draw from any thread holding the context.
void drawLoadingBar(int w, int h, float fraction);

}  // namespace bg::gl
