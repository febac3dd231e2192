#pragma once
// The generated glTF models (content/models/*.glb, written by tools/gen_models) read into plain
// arrays the renderer uploads: parts with their materials, the node tree, and rigid-part clips.
// Reading needs no GL, so it is tested without a window.
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/render.hpp"

namespace bg::gl {

/// One drawn part: triangles of one material.
struct ModelPart {
  std::vector<float> vertices;  // x y z nx ny nz u v per vertex
  std::vector<unsigned> indices;
  int node = 0;
  /// The model's own look: colour, generated texture, unlit.
  Material material;
  /// Which of the model renderer's materials replaces it; -1 for none.
  int slot = -1;
  /// Sphere around the part in its node's space.
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  /// Unique per model and part: the renderer's key for its buffers.
  std::string key;
};

struct ModelNode {
  std::string name;
  int parent = -1;  // nodes come after their parent
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0f};
};

/// Keys of one property of one node over time, linearly interpolated.
struct ModelChannel {
  int node = 0;
  enum Path { Translation, Rotation, Scale } path = Translation;
  std::vector<float> times;
  std::vector<glm::vec4> values;  // xyz for translation and scale, xyzw for rotation
};

struct ModelClip {
  std::string name;
  float duration = 0.0f;
  std::vector<ModelChannel> channels;
};

struct ModelData {
  std::string name;
  std::vector<ModelNode> nodes;
  std::vector<ModelPart> parts;
  std::vector<ModelClip> clips;
  /// Sphere around the whole model at rest, centred on its origin (model space).
  float radius = 0.0f;
  /// The coarse stand-in drawn once the model is small on screen (NAME_far.glb), or nullptr.
  const ModelData* far = nullptr;
  int clip(const std::string& name) const;
};

/// Reads a .glb; false with a reason when the file is missing or not a model this game can draw
/// (triangles with positions and normals, materials, translation/rotation/scale clips).
bool loadModel(const std::string& path, const std::string& name, ModelData& out, std::string& error);

/// A clip played at a time (seconds, clamped to the clip).
struct ClipTime {
  int clip = -1;
  float time = 0.0f;
};
/// Each node's transform in the model's space with the clips applied (later clips win where
/// they move the same node).
void poseModel(const ModelData& model, const std::vector<ClipTime>& clips, std::vector<glm::mat4>& out);

/// The clips a model renderer plays now, from the nearest Animator on its object or above: a
/// "walk" clip loops at the Animator's phase while its flag is on; any other clip named like a
/// flag stands at the flag's amount of its length.
void clipsFor(const ModelRenderer& r, const ModelData& model, std::vector<ClipTime>& out);

/// Where the models are seen from, to pick each one's detail: a model with a far stand-in whose
/// sphere would be under farBelowPixels across on screen is drawn as the stand-in.
/// radiansPerPixel 0 draws every model in full.
struct ModelView {
  glm::vec3 eye{0.0f};
  float radiansPerPixel = 0.0f;
  float farBelowPixels = 0.0f;
};
/// The model to draw for one at world position `at`: the far stand-in when it is small enough.
const ModelData& modelForView(const ModelData& model, const glm::vec3& at, const ModelView& view);

/// Appends one draw item per part of every visible model renderer of active objects, posed by
/// clipsFor. find hands the loaded model by name, or nullptr to skip the renderer.
void collectModelItems(const Engine& engine, const std::function<const ModelData*(const std::string&)>& find,
                       std::vector<DrawItem>& out, const ModelView& view = {});

}  // namespace bg::gl
