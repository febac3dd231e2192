#pragma once
// What the renderer draws: meshes with materials, cameras, a directional light, the sky and fog.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/engine.hpp"

namespace bg {

/// A material shared by the renderers that use it: a main colour and named colour properties
/// ("_TintColor" is the glow tint). Materials are declared per scene under settings.materials.
class Material {
public:
  std::string name;
  Color color{1, 1, 1, 1};
  /// Draws without lighting (sky, glow, UI-like props).
  bool unlit = false;
  /// A generated texture by name (see textureNames()); empty draws the plain colour. The
  /// texture's tint mask says where the colour above multiplies it.
  std::string texture;
  /// Metres per repeat of the texture across a face (u, v); 0 stretches it once across the face.
  float tileU = 0.0f, tileV = 0.0f;
  void setColor(const std::string& property, const Color& c) { props_[property] = c; }
  /// The property's colour; the main colour for "_Color" or an unknown property.
  Color getColor(const std::string& property) const;
  bool hasColor(const std::string& property) const { return props_.count(property) > 0; }
  const std::map<std::string, Color>& colors() const { return props_; }

private:
  std::map<std::string, Color> props_;
};
using MaterialRef = std::shared_ptr<Material>;

/// Draws a primitive mesh ("box", "plane", "cylinder", "sphere", "capsule") with a material.
/// An invisible renderer draws nothing while its object stays switched on.
class MeshRenderer : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<MeshRenderer>& b);
  std::string mesh = "box";
  MaterialRef material;
  bool visible() const { return sceneVisible; }
  void setVisible(bool on) { sceneVisible = on; }
  /// The flag itself, as scene files and scenarios read and write it: one flag, so code that hides
  /// a renderer before its object first wakes is not undone by the wake.
  bool sceneVisible = true;
};

/// A generated model's name (content/models/NAME.glb); a scene naming one that is not there is a
/// scene-check error.
struct ModelName {
  std::string name;
};

/// Draws a generated model: a bus body, a wheel, a person, a car, a tree, a lamp, a stop. Parts
/// whose material takes slot N in the model wear this renderer's N-th material (a livery, a
/// shirt); the others keep the model's own. Parts animate from the nearest Animator on the object
/// or above it: a clip named like one of its flags plays while the flag is on ("walk" loops at the
/// Animator's phase, "open" runs forward to its end and back as the flag goes off). The window
/// loads the file the first time it draws one; headless runs never read it.
class ModelRenderer : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<ModelRenderer>& b);
  ModelName model;
  List<MaterialRef> materials;
  bool visible() const { return sceneVisible; }
  void setVisible(bool on) { sceneVisible = on; }
  bool sceneVisible = true;
};

/// Where the generated models are: set by the composition root (content/models); until then the
/// folder next to the scene list's ("scenes/../models"), or none.
void setModelFolder(const std::string& dir);
std::string modelFolder();
/// Whether the models folder holds NAME.glb (the folder is listed once per folder).
bool modelExists(const std::string& name);

/// A camera; the renderer draws from the active, enabled camera of highest depth.
class Camera : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Camera>& b);
  float depth = 0.0f;
  float fieldOfView = 60.0f;
  float nearClip = 0.3f;
  float farClip = 3000.0f;
  Color background{0.5f, 0.7f, 0.9f, 1.0f};
  /// A small view drawn over the main one (a mirror) rather than a candidate for the main view.
  bool inset = false;
  /// An inset's place on the screen as shares of it: x, y (from the top-left), width, height.
  glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};
  /// An inset shows its picture left to right reversed, as a mirror does.
  bool mirrored = false;
  /// The first active, enabled camera tagged "MainCamera", or nullptr.
  static Camera* main();
};

class Light : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Light>& b);
  Color color{1, 0.97f, 0.9f, 1};
  float intensity = 1.0f;
};

/// The scene's look: sky material, ambient light and fog, set from the scene's settings.
struct RenderSettings {
  MaterialRef skybox;
  Color ambient{0.45f, 0.45f, 0.5f, 1};
  bool fog = false;
  Color fogColor{0.7f, 0.8f, 0.9f, 1};
  float fogDensity = 0.002f;
};
RenderSettings& renderSettings();

/// Materials of the running scene, by name (declared in the scene file's settings.materials).
MaterialRef findMaterial(const std::string& name);

/// The camera the renderer draws from: the active, enabled camera of highest depth (the first one
/// in hierarchy order among equals), or nullptr.
Camera* activeCamera(const Engine& engine);

/// View and projection of a camera for an aspect ratio (width / height), in the left-handed world
/// (+z forward, +y up), clip depth -1..1.
glm::mat4 viewMatrix(const Object& cameraObject);
glm::mat4 projectionMatrix(const Camera& camera, float aspect);

/// The colour a renderer draws a material with: its main colour, times the glow tint when it has one.
Color drawColor(const Material& m);

/// One drawn copy of a mesh.
struct MeshInstance {
  glm::mat4 model{1.0f};
  Color color{1, 1, 1, 1};
};
/// Every visible copy of one mesh with one kind of shading, drawn with a single instanced call.
struct DrawBatch {
  std::string mesh;
  bool unlit = false;
  std::vector<MeshInstance> instances;
};
/// Gathers the visible mesh renderers of active objects into batches by mesh and shading.
std::vector<DrawBatch> collectDrawBatches(const Engine& engine);

/// The generated textures a material may name; a scene naming another is a scene-check error.
const std::vector<std::string>& textureNames();

/// One mesh renderer to draw this frame: its mesh, transform, material and the bounding sphere
/// of its mesh in world space.
struct DrawItem {
  const std::string* mesh = nullptr;
  const Material* material = nullptr;
  /// A model part wearing a scene's material: that material's colour, the part's own texture.
  const Material* colorFrom = nullptr;
  glm::mat4 model{1.0f};
  Vec3 center{0.0f};
  float radius = 0.0f;
};
/// Every visible mesh renderer of active objects, in hierarchy order.
void collectDrawItems(const Engine& engine, std::vector<DrawItem>& out);
/// Radius of the sphere around a primitive mesh centred on its origin, before scaling.
float meshBoundingRadius(const std::string& mesh);

/// The six planes of a view-projection (clip depth -1..1); points inside have non-negative
/// distance to every plane.
struct Frustum {
  glm::vec4 planes[6];
  static Frustum fromMatrix(const glm::mat4& viewProj);
  bool intersectsSphere(const Vec3& center, float radius) const;
};
/// Keeps the items whose sphere is in the frustum and within maxDistance of the eye (spheres
/// wider than maxDistance are always kept: the ground), nearest first so the depth test rejects
/// what lies behind. Items whose sphere is seen under less than minAngularRadius (radians: radius
/// over distance) are dropped too: they would cover less than a pixel. Returns how many were
/// kept; they are at the front of items.
std::size_t cullAndSortFrontToBack(std::vector<DrawItem>& items, const Frustum& frustum, const Vec3& eye, float maxDistance,
                                   float minAngularRadius = 0.0f);

/// Quality of the 3D picture. Low: plain colours lit per vertex, no shadows; medium: textures,
/// lighting per pixel and a sun shadow map; high: also 4x multisampling, soft shadows and a longer
/// draw distance.
enum class RenderQuality { Low, Medium, High };
const char* qualityName(RenderQuality q);
/// Parses "low", "medium" or "high"; false for anything else.
bool parseQuality(const std::string& text, RenderQuality& out);
/// The quality a machine can hold at 60 frames per second, from the median frame time measured
/// while drawing at medium quality.
RenderQuality qualityForFrameTime(double mediumMedianSeconds);

/// What the scene's light does to the drawing: direction the light travels, colour times intensity.
struct LightState {
  Vec3 direction{0.3f, -1.0f, 0.5f};
  Color color{1, 1, 1, 1};
};
/// The first active, enabled light, or a default sun from above.
LightState sceneLight(const Engine& engine);

/// What the ad network shows on screen now: a top banner, a 300 x 250 rectangle in the
/// bottom-right corner, a full-screen interstitial with a close control.
struct AdOverlayState {
  bool topBanner = false;
  bool rectangle = false;
  bool interstitial = false;
  /// Called when the player taps the interstitial's close control.
  std::function<void()> closeInterstitial;
};
/// Where the placeholders go on a screen of w x h pixels; empty rectangles for hidden ones.
struct AdOverlayLayout {
  Rect topBanner, rectangle, interstitial, closeButton;
};
AdOverlayLayout layoutAdOverlay(const AdOverlayState& s, int w, int h);
/// The composition root tells the window what the ad network shows; nothing shows by default.
void setAdOverlaySource(std::function<AdOverlayState()> source);
AdOverlayState currentAdOverlay();

template <> struct Codec<ModelName> {
  static const char* type() { return "model name"; }
  static void load(ModelName& v, const Json& j, FieldLoad& ctx);
  static Value get(const ModelName& v) { return v.name; }
  static void set(ModelName& v, const Value& x);
};

template <> struct Codec<MaterialRef> {
  static const char* type() { return "material name"; }
  static void load(MaterialRef& v, const Json& j, FieldLoad& ctx);
  static Value get(const MaterialRef& v) { return v ? Value(v->name) : Value(); }
  static void set(MaterialRef& v, const Value& x);
};

}  // namespace bg
