/*
 * Turns binary glTF files into the renderer's own model data and that data, each frame, into items
 * to draw. loadModel flattens the node tree into a list with parents first, bakes each triangle
 * primitive into a part with its bounds and material, and copies the animation keys.
 * collectModelItems then takes every visible model renderer through the same steps: modelForView
 * chooses the detail, clipsFor reads the animator, poseModel computes the node matrices, and each
 * part becomes one item. The parents-first order is what lets poseModel finish in a single pass.
 */
#include "platform/gl/models.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/animator.hpp"

namespace bg::gl {

// The first clip of that name wins. The -1 for an unknown name can go into a ClipTime as it is,
// since poseModel skips clip indices out of range.
int ModelData::clip(const std::string& n) const {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == n) return static_cast<int>(i);
  return -1;
}

namespace {

// Reads an accessor of floats as rows of `width` values; false when it is not one.
bool readFloats(const tinygltf::Model& m, int index, int width, std::vector<float>& out) {
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
  const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.bufferView < 0 ||
      a.bufferView >= static_cast<int>(m.bufferViews.size()))
    return false;
  const int comps = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
  if (comps != width) return false;
  const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return false;
  const auto& data = m.buffers[static_cast<std::size_t>(v.buffer)].data;
  // A byteStride of 0 means the rows are packed; otherwise they are interleaved with other data
  // and the stride is the distance between row starts.
  const std::size_t stride = v.byteStride ? v.byteStride : sizeof(float) * static_cast<std::size_t>(width);
  const std::size_t start = v.byteOffset + a.byteOffset;
  // The last row needs only its own bytes, not a full stride: three rows of 3 floats at stride 32
  // end at start + 2 * 32 + 12. An accessor with no rows passes and gives an empty list.
  if (a.count && start + (a.count - 1) * stride + sizeof(float) * static_cast<std::size_t>(width) > data.size()) return false;
  out.resize(a.count * static_cast<std::size_t>(width));
  for (std::size_t i = 0; i < a.count; ++i)
    std::memcpy(&out[i * static_cast<std::size_t>(width)], &data[start + i * stride], sizeof(float) * static_cast<std::size_t>(width));
  return true;
}

bool readIndices(const tinygltf::Model& m, int index, std::vector<unsigned>& out) {
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
  const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
  if (a.type != TINYGLTF_TYPE_SCALAR || a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
  const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return false;
  const auto& data = m.buffers[static_cast<std::size_t>(v.buffer)].data;
  const std::size_t size = static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType)));
  // Checked before size is used in the range check and the reads below, which handle only these
  // three widths.
  if (size != 1 && size != 2 && size != 4) return false;
  const std::size_t start = v.byteOffset + a.byteOffset;
  if (start + a.count * size > data.size()) return false;
  out.resize(a.count);
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = &data[start + i * size];
    // glTF stores numbers low byte first, so the bytes 0x34 0x12 become 0x1234.
    if (size == 1) out[i] = *p;
    else if (size == 2) out[i] = static_cast<unsigned>(p[0] | (p[1] << 8));
    else {
      std::uint32_t x;
      std::memcpy(&x, p, 4);
      out[i] = x;
    }
  }
  return true;
}

// Starts from a default Material and overrides what the file gives, so a part without a material
// still gets one. slot comes from the material's extras; -1 means that no material of the
// ModelRenderer replaces this one by position.
Material materialOf(const tinygltf::Model& m, int index, int& slot) {
  Material out;
  slot = -1;
  if (index < 0 || index >= static_cast<int>(m.materials.size())) return out;
  const tinygltf::Material& src = m.materials[static_cast<std::size_t>(index)];
  out.name = src.name;
  const auto& c = src.pbrMetallicRoughness.baseColorFactor;
  if (c.size() >= 3)
    out.color = Color(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), c.size() > 3 ? static_cast<float>(c[3]) : 1.0f);
  const tinygltf::Value& x = src.extras;
  if (x.IsObject()) {
    if (x.Has("slot") && x.Get("slot").IsNumber()) slot = x.Get("slot").GetNumberAsInt();
    if (x.Has("unlit") && x.Get("unlit").IsBool()) out.unlit = x.Get("unlit").Get<bool>();
    if (x.Has("texture") && x.Get("texture").IsString()) {
      const std::string t = x.Get("texture").Get<std::string>();
      const auto& names = textureNames();
      // A texture the game does not generate draws as plain colour.
      if (std::find(names.begin(), names.end(), t) != names.end()) out.texture = t;
    }
  }
  return out;
}

}  // namespace

// Every false return sets error. out is reset once the file has been read and filled step by step,
// so after a later failure it holds a partial model and must not be used.
bool loadModel(const std::string& path, const std::string& name, ModelData& out, std::string& error) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model m;
  std::string err, warn;
  if (!loader.LoadBinaryFromFile(&m, &err, &warn, path)) {
    error = path + ": " + (err.empty() ? "cannot be read" : err);
    return false;
  }
  out = ModelData{};
  out.name = name;
  const int sceneIndex = m.defaultScene >= 0 ? m.defaultScene : 0;
  if (m.scenes.empty() || sceneIndex >= static_cast<int>(m.scenes.size())) {
    error = path + ": no scene";
    return false;
  }
  // Nodes in the order parents first; the file's node index maps to ours for the clips.
  std::vector<int> ours(m.nodes.size(), -1);
  std::string problem;
  // Adds a node and its parts, then its children. A node counts as seen before its children are
  // visited, so a cycle or a node with two parents ends in a problem instead of endless recursion.
  // The first problem stops the walk at every level.
  std::function<void(int, int)> visit = [&](int fileIndex, int parent) {
    if (fileIndex < 0 || fileIndex >= static_cast<int>(m.nodes.size()) || ours[static_cast<std::size_t>(fileIndex)] >= 0) {
      problem = "a node is missing or appears twice";
      return;
    }
    const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(fileIndex)];
    ModelNode node;
    node.name = n.name;
    node.parent = parent;
    if (n.translation.size() == 3) node.translation = glm::vec3(n.translation[0], n.translation[1], n.translation[2]);
    // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w first.
    if (n.rotation.size() == 4)
      node.rotation = glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                                static_cast<float>(n.rotation[2]));
    if (n.scale.size() == 3) node.scale = glm::vec3(n.scale[0], n.scale[1], n.scale[2]);
    const int self = static_cast<int>(out.nodes.size());
    out.nodes.push_back(node);
    ours[static_cast<std::size_t>(fileIndex)] = self;
    if (n.mesh >= 0 && n.mesh < static_cast<int>(m.meshes.size())) {
      const tinygltf::Mesh& mesh = m.meshes[static_cast<std::size_t>(n.mesh)];
      for (const tinygltf::Primitive& p : mesh.primitives) {
        if (p.mode != TINYGLTF_MODE_TRIANGLES) continue;
        auto pos = p.attributes.find("POSITION"), nor = p.attributes.find("NORMAL"), tex = p.attributes.find("TEXCOORD_0");
        std::vector<float> P, N, T;
        // Positions and normals are required, one normal per position; without them the whole load
        // fails.
        if (pos == p.attributes.end() || nor == p.attributes.end() || !readFloats(m, pos->second, 3, P) ||
            !readFloats(m, nor->second, 3, N) || N.size() != P.size()) {
          problem = "a part lacks positions or normals";
          return;
        }
        const std::size_t count = P.size() / 3;
        // Texture coordinates are optional: when they are absent, unreadable or of the wrong
        // count, every vertex gets (0, 0).
        if (tex == p.attributes.end() || !readFloats(m, tex->second, 2, T) || T.size() != count * 2) T.assign(count * 2, 0.0f);
        ModelPart part;
        part.node = self;
        if (p.indices >= 0) {
          if (!readIndices(m, p.indices, part.indices)) {
            problem = "a part's indices cannot be read";
            return;
          }
        } else {
          for (unsigned i = 0; i < count; ++i) part.indices.push_back(i);
        }
        // An index past the end would make a draw read beyond the part's vertices, so it is
        // refused here, once, at load.
        for (unsigned i : part.indices)
          if (i >= count) {
            problem = "a part's index points past its vertices";
            return;
          }
        // Integer division drops an incomplete last triangle: 8 indices become 8 / 3 * 3 = 6.
        part.indices.resize(part.indices.size() / 3 * 3);
        part.vertices.reserve(count * 8);
        // The inverted start values make the first vertex set both corners.
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (std::size_t i = 0; i < count; ++i) {
          const glm::vec3 v(P[i * 3], P[i * 3 + 1], P[i * 3 + 2]);
          lo = glm::min(lo, v);
          hi = glm::max(hi, v);
          part.vertices.insert(part.vertices.end(), {P[i * 3], P[i * 3 + 1], P[i * 3 + 2], N[i * 3], N[i * 3 + 1], N[i * 3 + 2], T[i * 2], T[i * 2 + 1]});
        }
        // The bounding sphere sits at the middle of the part's box and reaches its corners: a 2 x
        // 2 x 1 box has a diagonal of 3 and so a radius of 1.5. It is in the node's space;
        // collectModelItems moves it into the world.
        part.center = (lo + hi) * 0.5f;
        part.radius = count ? glm::length(hi - lo) * 0.5f : 0.0f;
        part.material = materialOf(m, p.material, part.slot);
        // The number counts parts over the whole model, not per node, so no two parts of a model
        // share a key. It is read before the push below, so the first part is #0.
        part.key = "model:" + name + "#" + std::to_string(out.parts.size());
        out.parts.push_back(std::move(part));
      }
    }
    for (int child : n.children) {
      visit(child, self);
      if (!problem.empty()) return;
    }
  };
  for (int root : m.scenes[static_cast<std::size_t>(sceneIndex)].nodes) {
    visit(root, -1);
    if (!problem.empty()) {
      error = path + ": " + problem;
      return false;
    }
  }
  for (const tinygltf::Animation& a : m.animations) {
    ModelClip clip;
    clip.name = a.name;
    for (const tinygltf::AnimationChannel& ch : a.channels) {
      if (ch.sampler < 0 || ch.sampler >= static_cast<int>(a.samplers.size())) continue;
      // A channel for a node outside the loaded scene has nothing to move and is skipped; keys
      // that cannot be read, further down, fail the load instead.
      if (ch.target_node < 0 || ch.target_node >= static_cast<int>(ours.size()) || ours[static_cast<std::size_t>(ch.target_node)] < 0) continue;
      ModelChannel c;
      c.node = ours[static_cast<std::size_t>(ch.target_node)];
      int width = 3;
      if (ch.target_path == "translation") c.path = ModelChannel::Translation;
      else if (ch.target_path == "rotation") {
        c.path = ModelChannel::Rotation;
        width = 4;
      } else if (ch.target_path == "scale") c.path = ModelChannel::Scale;
      else continue;  // morph weights: not used by these models
      const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
      std::vector<float> values;
      // Exactly one value per key time is required, so cubic spline keys, which store three, are
      // refused. At least one key must exist because poseModel takes the first and last time
      // without asking.
      if (!readFloats(m, s.input, 1, c.times) || !readFloats(m, s.output, width, values) ||
          values.size() != c.times.size() * static_cast<std::size_t>(width) || c.times.empty()) {
        error = path + ": clip " + a.name + " has keys that cannot be read";
        return false;
      }
      // Rotations stay in the file's x, y, z, w order here; translations and scales leave w at 0.
      for (std::size_t i = 0; i < c.times.size(); ++i)
        c.values.emplace_back(values[i * width], values[i * width + 1], values[i * width + 2], width == 4 ? values[i * width + 3] : 0.0f);
      clip.duration = std::max(clip.duration, c.times.back());
      clip.channels.push_back(std::move(c));
    }
    out.clips.push_back(std::move(clip));
  }
  // With no clips poseModel gives the rest pose. The radius is measured from the model's origin: a
  // part centred 2 away with a radius of 0.5 raises it to at least 2.5. It needs all nodes and
  // parts in place, so it comes last.
  std::vector<glm::mat4> rest;
  poseModel(out, {}, rest);
  for (const ModelPart& part : out.parts)
    out.radius = std::max(out.radius, glm::length(glm::vec3(rest[static_cast<std::size_t>(part.node)] * glm::vec4(part.center, 1.0f))) + part.radius);
  return true;
}

const ModelData& modelForView(const ModelData& model, const glm::vec3& at, const ModelView& view) {
  if (!model.far || view.radiansPerPixel <= 0) return model;
  // Approximate size on screen: the diameter over the distance gives an angle, divided by the
  // angle of one pixel. Radius 1 at distance 20 with 0.001 radians per pixel is 2 / 0.02 = 100
  // pixels. The lower bound on the distance avoids dividing by zero when the eye is at the model.
  const float pixels = 2.0f * model.radius / (std::max(glm::length(at - view.eye), 1e-3f) * view.radiansPerPixel);
  return pixels < view.farBelowPixels ? *model.far : model;
}

// Fills out with one matrix per node, in model space. Clips replace the rest values of the nodes
// they move and are not blended: where two set the same property of a node, the later in the list
// wins.
void poseModel(const ModelData& model, const std::vector<ClipTime>& clips, std::vector<glm::mat4>& out) {
  std::vector<ModelNode> local = model.nodes;
  for (const ClipTime& ct : clips) {
    if (ct.clip < 0 || ct.clip >= static_cast<int>(model.clips.size())) continue;
    const ModelClip& clip = model.clips[static_cast<std::size_t>(ct.clip)];
    for (const ModelChannel& c : clip.channels) {
      const float t = std::clamp(ct.time, c.times.front(), c.times.back());
      // Finds the key at or before t, stopping at the last but one so that a next key exists to
      // blend with. With keys at 0, 1 and 2 and t = 1.5, k ends at 1 and f at 0.5. A channel with
      // a single key keeps that value.
      std::size_t k = 0;
      while (k + 2 < c.times.size() && c.times[k + 1] <= t) ++k;
      glm::vec4 v = c.values[k];
      if (k + 1 < c.times.size()) {
        const float span = c.times[k + 1] - c.times[k];
        // Two keys at the same time have no span; f = 0 then takes the earlier one rather than
        // dividing by zero.
        const float f = span > 0 ? std::clamp((t - c.times[k]) / span, 0.0f, 1.0f) : 0.0f;
        if (c.path == ModelChannel::Rotation) {
          const glm::quat a(c.values[k].w, c.values[k].x, c.values[k].y, c.values[k].z);
          const glm::quat b(c.values[k + 1].w, c.values[k + 1].x, c.values[k + 1].y, c.values[k + 1].z);
          const glm::quat q = glm::slerp(a, b, f);
          v = glm::vec4(q.x, q.y, q.z, q.w);
        } else {
          v = glm::mix(c.values[k], c.values[k + 1], f);
        }
      }
      ModelNode& n = local[static_cast<std::size_t>(c.node)];
      if (c.path == ModelChannel::Translation) n.translation = glm::vec3(v);
      else if (c.path == ModelChannel::Scale) n.scale = glm::vec3(v);
      else n.rotation = glm::normalize(glm::quat(v.w, v.x, v.y, v.z));
    }
  }
  out.resize(local.size());
  for (std::size_t i = 0; i < local.size(); ++i) {
    const ModelNode& n = local[i];
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(glm::mat4(1.0f), n.scale);
    // The parent's matrix is already final because loadModel stores parents before their children.
    out[i] = n.parent >= 0 ? out[static_cast<std::size_t>(n.parent)] * m : m;
  }
}

// Indices in out belong to the model passed in, so poseModel must get the same one; near and far
// versions may order their clips differently. An empty result means the rest pose.
void clipsFor(const ModelRenderer& r, const ModelData& model, std::vector<ClipTime>& out) {
  out.clear();
  if (model.clips.empty()) return;
  const Animator* anim = nullptr;
  // The nearest animator counts, on the object itself or else on its closest ancestor that has
  // one.
  for (const Object* o = &r.object(); o && !anim; o = o->parent()) anim = o->getComponent<Animator>();
  if (!anim) return;
  for (std::size_t i = 0; i < model.clips.size(); ++i) {
    const ModelClip& c = model.clips[i];
    // Also keeps a zero duration out of the fmod below, which would give NaN.
    if (c.duration <= 0) continue;
    if (c.name == "walk") {
      // The walk loops: phase 2.5 in a clip of length 1 plays at 0.5.
      if (anim->getBool("walk")) out.push_back({static_cast<int>(i), std::fmod(anim->phase, c.duration)});
    } else if (const float a = anim->amount(c.name); a > 0) {
      // Other clips are held at a fraction of their length rather than played: amount 0.25 of a 2
      // second clip shows 0.5 s. poseModel clamps anything past the end to the last key.
      out.push_back({static_cast<int>(i), a * c.duration});
    }
  }
}

// Appends to out without clearing it. The items point at the parts' keys and materials and at the
// renderers' materials, so the models and the scene must outlive them unchanged.
void collectModelItems(const Engine& engine, const std::function<const ModelData*(const std::string&)>& find,
                       std::vector<DrawItem>& out, const ModelView& view) {
  std::vector<ClipTime> clips;
  std::vector<glm::mat4> pose;
  for (ModelRenderer* r : engine.liveObjectsOfType<ModelRenderer>()) {
    if (!r->isActiveAndEnabled() || !r->visible() || !r->object().activeInHierarchy()) continue;
    const ModelData* full = find(r->model.name);
    if (!full) continue;
    const glm::mat4 world = r->object().localToWorld();
    const ModelData* model = &modelForView(*full, glm::vec3(world[3]), view);
    clipsFor(*r, *model, clips);
    poseModel(*model, clips, pose);
    // A see-through last material (a ghost's) is worn by every part, slot or not.
    const Material* seeThrough = !r->materials.items.empty() && r->materials.items.back() &&
                                         r->materials.items.back()->color.a < 0.999f
                                     ? r->materials.items.back().get()
                                     : nullptr;
    for (const ModelPart& part : model->parts) {
      DrawItem d;
      d.mesh = &part.key;
      d.material = &part.material;
      // The renderer's material for this slot supplies the colour when there is one; otherwise the
      // item has just the part's own material.
      if (part.slot >= 0 && part.slot < static_cast<int>(r->materials.size()) && r->materials.items[static_cast<std::size_t>(part.slot)])
        d.colorFrom = r->materials.items[static_cast<std::size_t>(part.slot)].get();
      if (seeThrough) d.colorFrom = seeThrough;
      d.model = world * pose[static_cast<std::size_t>(part.node)];
      d.center = Vec3(d.model * glm::vec4(part.center, 1.0f));
      // The longest axis scales the radius so that the sphere still covers a stretched part:
      // scales of 1, 2 and 3 turn 0.5 into 1.5.
      const float s = std::max({glm::length(Vec3(d.model[0])), glm::length(Vec3(d.model[1])), glm::length(Vec3(d.model[2]))});
      d.radius = part.radius * s;
      out.push_back(d);
    }
  }
}

}  // namespace bg::gl
