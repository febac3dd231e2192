#pragma once
// What the renderer draws: meshes with materials, cameras, a directional light, the sky and fog.
#include <atomic>
#include <cstdint>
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
  /// The name the scene's settings.materials gives it (what material fields name).
  std::string name;
  /// Main colour (what "_Color" names).
  Color color{1, 1, 1, 1};
  /// Draws without lighting (sky, glow, UI-like props).
  bool unlit = false;
  /// A generated texture by name (see textureNames()); empty draws the plain colour. The
  /// texture's tint mask says where the colour above multiplies it.
  std::string texture;
  /// Metres per repeat of the texture across a face (u, v); 0 stretches it once across the face.
  float tileU = 0.0f, tileV = 0.0f;
  /// Sets a named colour property ("_TintColor", ...); every renderer sharing the material shows it.
  void setColor(const std::string& property, const Color& c) { props_[property] = c; }
  /// The property's colour; the main colour for "_Color" or an unknown property.
  Color getColor(const std::string& property) const;
  /// Whether the named property was set (the main colour is not one of them).
  bool hasColor(const std::string& property) const { return props_.count(property) > 0; }
  /// Every named colour property, for the renderer and scene checks.
  const std::map<std::string, Color>& colors() const { return props_; }

private:
  std::map<std::string, Color> props_;
};
/// Materials are shared by every renderer naming them: a change shows on all of them.
using MaterialRef = std::shared_ptr<Material>;

/// Draws a primitive mesh ("box", "plane", "cylinder", "sphere", "capsule") with a material.
/// An invisible renderer draws nothing while its object stays switched on.
class MeshRenderer : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<MeshRenderer>& b);
  /// The primitive mesh drawn.
  std::string mesh = "box";
  /// The material drawn with, or nullptr for plain white.
  MaterialRef material;
  /// Whether it draws; hiding leaves the object and its components running.
  bool visible() const { return sceneVisible; }
  /// Shows or hides the mesh.
  void setVisible(bool on) { sceneVisible = on; }
  /// The flag itself, as scene files and scenarios read and write it: one flag, so code that hides
  /// a renderer before its object first wakes is not undone by the wake.
  bool sceneVisible = true;
};

/// A generated model's name (content/models/NAME.glb); a scene naming one that is not there is a
/// scene-check error.
struct ModelName {
  /// The model's file stem.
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
  /// The generated model drawn.
  ModelName model;
  /// Material slots in order; an empty entry keeps the model's own material for that slot.
  List<MaterialRef> materials;
  /// Whether it draws; hiding leaves the object and its components running.
  bool visible() const { return sceneVisible; }
  /// Shows or hides the model.
  void setVisible(bool on) { sceneVisible = on; }
  /// The flag itself, as scene files and scenarios read and write it.
  bool sceneVisible = true;
};

/// Where the generated models are: set by the composition root (content/models); until then the
/// folder next to the scene list's ("scenes/../models"), or none.
void setModelFolder(const std::string& dir);
/// The folder generated models are read from ("" when there is none).
std::string modelFolder();
/// Whether the models folder holds NAME.glb (the folder is listed once per folder).
bool modelExists(const std::string& name);

/// A camera; the renderer draws from the active, enabled camera of highest depth.
class Camera : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Camera>& b);
  /// Among active cameras, the highest depth is drawn from.
  float depth = 0.0f;
  /// Vertical field of view in degrees.
  float fieldOfView = 60.0f;
  /// Nearest drawn distance in metres.
  float nearClip = 0.3f;
  /// Farthest drawn distance in metres (the quality's draw distance may cut it shorter).
  float farClip = 3000.0f;
  /// Colour behind everything when the scene has no sky.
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

/// The scene's sun: a directional light along the object's forward axis.
class Light : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Light>& b);
  /// Light colour.
  Color color{1, 0.97f, 0.9f, 1};
  /// Brightness factor on the colour.
  float intensity = 1.0f;
};

/// The scene's look: sky material, ambient light and fog, set from the scene's settings.
struct RenderSettings {
  /// Sky material drawn behind everything, or nullptr for the camera's background colour.
  MaterialRef skybox;
  /// Light that reaches every face alike.
  Color ambient{0.45f, 0.45f, 0.5f, 1};
  /// Whether the scene's settings ask for fog.
  bool fog = false;
  /// Fog colour.
  Color fogColor{0.7f, 0.8f, 0.9f, 1};
  /// Exponential fog density per metre; the renderer thickens it near the draw distance.
  float fogDensity = 0.002f;
};
/// The running scene's look (the engine sets it on each scene load; the renderer reads it).
RenderSettings& renderSettings();

/// Materials of the running scene, by name (declared in the scene file's settings.materials).
MaterialRef findMaterial(const std::string& name);

/// The camera the renderer draws from: the active, enabled camera of highest depth (the first one
/// in hierarchy order among equals), or nullptr.
Camera* activeCamera(const Engine& engine);

/// View and projection of a camera for an aspect ratio (width / height), in the left-handed world
/// (+z forward, +y up), clip depth -1..1.
glm::mat4 viewMatrix(const Object& cameraObject);
/// Perspective projection with the camera's field of view and clip distances.
glm::mat4 projectionMatrix(const Camera& camera, float aspect);

/// The colour a renderer draws a material with: its main colour, times the glow tint when it has one.
Color drawColor(const Material& m);

/// One drawn copy of a mesh.
struct MeshInstance {
  /// World transform of the copy.
  glm::mat4 model{1.0f};
  /// Colour of the copy (the material's draw colour).
  Color color{1, 1, 1, 1};
};
/// Every visible copy of one mesh with one kind of shading, drawn with a single instanced call.
struct DrawBatch {
  /// The primitive mesh name.
  std::string mesh;
  /// Drawn without lighting.
  bool unlit = false;
  /// Every copy to draw.
  std::vector<MeshInstance> instances;
};
/// Gathers the visible mesh renderers of active objects into batches by mesh and shading.
std::vector<DrawBatch> collectDrawBatches(const Engine& engine);

/// The generated textures a material may name; a scene naming another is a scene-check error.
const std::vector<std::string>& textureNames();

/// One mesh renderer to draw this frame: its mesh, transform, material and the bounding sphere
/// of its mesh in world space.
struct DrawItem {
  /// The mesh name, owned by the renderer it came from (valid for this frame).
  const std::string* mesh = nullptr;
  /// The material drawn with, or nullptr for plain white.
  const Material* material = nullptr;
  /// A model part wearing a scene's material: that material's colour, the part's own texture.
  const Material* colorFrom = nullptr;
  /// World transform.
  glm::mat4 model{1.0f};
  /// Bounding sphere centre in world space.
  Vec3 center{0.0f};
  /// Bounding sphere radius in world space.
  float radius = 0.0f;
};
/// Every visible mesh renderer of active objects, in hierarchy order.
void collectDrawItems(const Engine& engine, std::vector<DrawItem>& out);
/// Radius of the sphere around a primitive mesh centred on its origin, before scaling.
float meshBoundingRadius(const std::string& mesh);

/// The six planes of a view-projection (clip depth -1..1); points inside have non-negative
/// distance to every plane.
struct Frustum {
  /// Plane equations (a, b, c, d): left, right, bottom, top, near, far.
  glm::vec4 planes[6];
  /// Extracts the planes of a view-projection matrix.
  static Frustum fromMatrix(const glm::mat4& viewProj);
  /// Whether any part of the sphere may lie inside (a sphere touching a plane counts).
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
/// lighting per pixel and a sun shadow map; high: also smoothed edges (an edge pass over a picture
/// drawn at 0.7 of the window in each direction), soft shadows and a longer draw distance.
enum class RenderQuality { Low, Medium, High };
/// "low", "medium" or "high".
const char* qualityName(RenderQuality q);
/// Parses "low", "medium" or "high"; false for anything else.
bool parseQuality(const std::string& text, RenderQuality& out);
/// The quality a machine can hold at 60 frames per second, from the median frame time measured
/// while drawing at medium quality.
RenderQuality qualityForFrameTime(double mediumMedianSeconds);

/// What the scene's light does to the drawing: direction the light travels, colour times intensity.
struct LightState {
  /// Direction the light travels, in world space.
  Vec3 direction{0.3f, -1.0f, 0.5f};
  /// Colour times intensity.
  Color color{1, 1, 1, 1};
};
/// The first active, enabled light, or a default sun from above.
LightState sceneLight(const Engine& engine);

/// What the ad network shows on screen now: a top banner, a 300 x 250 rectangle in the
/// bottom-right corner, a full-screen interstitial with a close control.
struct AdOverlayState {
  /// The top banner shows.
  bool topBanner = false;
  /// The bottom-right rectangle ad shows.
  bool rectangle = false;
  /// A full-screen interstitial shows.
  bool interstitial = false;
  /// Called when the player taps the interstitial's close control.
  std::function<void()> closeInterstitial;
};
/// Where the placeholders go on a screen of w x h pixels; empty rectangles for hidden ones.
struct AdOverlayLayout {
  /// Screen rectangles in pixels: the two banners, the interstitial and its close control.
  Rect topBanner, rectangle, interstitial, closeButton;
};
/// Lays the placeholders out for a screen of w x h pixels.
AdOverlayLayout layoutAdOverlay(const AdOverlayState& s, int w, int h);
/// The composition root tells the window what the ad network shows; nothing shows by default.
/// The source is asked on every currentAdOverlay call.
void setAdOverlaySource(std::function<AdOverlayState()> source);
/// The same with a counter that moves whenever what the source says may have changed: the source
/// is asked again only then. The counter (nullptr: none) must outlive the source's installation.
void setAdOverlaySource(std::function<AdOverlayState()> source, const std::atomic<std::uint64_t>* version);
/// Takes out the source installed with that counter, if it is still the installed one (a source
/// that goes away with its counter, while a newer one may have replaced it).
void dropAdOverlaySource(const std::atomic<std::uint64_t>* version);
/// What the ad network shows now, from the installed source. The focus, the hit test, the drawing
/// and the autopilot ask several times a frame; the answer stays valid until the next call.
const AdOverlayState& currentAdOverlay();

/// Model names in scene files: loading checks that the model file exists.
template <> struct Codec<ModelName> {
  static const char* type() { return "model name"; }
  /// Reads a name, failing on a model not in the models folder.
  static void load(ModelName& v, const Json& j, FieldLoad& ctx);
  /// The name, for scenarios.
  static Value get(const ModelName& v) { return v.name; }
  /// Sets a name, failing on a model not in the models folder.
  static void set(ModelName& v, const Value& x);
};

/// Material names in scene files: the scene's own materials, shared by reference.
template <> struct Codec<MaterialRef> {
  static const char* type() { return "material name"; }
  /// Reads a name of the scene's settings.materials (null: none).
  static void load(MaterialRef& v, const Json& j, FieldLoad& ctx);
  /// The material's name, or none.
  static Value get(const MaterialRef& v) { return v ? Value(v->name) : Value(); }
  /// Sets a material of the running scene by name (none: no material).
  static void set(MaterialRef& v, const Value& x);
};

}  // namespace bg
