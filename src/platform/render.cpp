/*
 * Turns live scene objects into what a renderer needs: camera matrices, light state, draw lists
 * and overlay rectangles, and looks up models and materials by name. For drawing, collectDrawItems
 * gathers the visible meshes with bounding spheres, Frustum::fromMatrix makes planes from a
 * matrix, and cullAndSortFrontToBack uses both to shorten and order the list; collectDrawBatches
 * is a separate route that groups instances without culling. The overlay source, render settings
 * and model catalog are process-wide state in function statics, and of these only the catalog has
 * a lock.
 */
#include "platform/render.hpp"
#include "platform/registry.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace bg {

// A missing property yields the base colour, so a caller that must tell the two apart asks
// hasColor first.
Color Material::getColor(const std::string& property) const {
  auto it = props_.find(property);
  if (it != props_.end()) return it->second;
  return color;
}

Camera* Camera::main() {
  // Tags are plain fields that scenes set before objects go live, so the cached list of live
  // cameras is the one to search.
  for (Camera* c : bg::engine().liveObjectsOfType<Camera>())
    if (c->object().tag == "MainCamera" && c->isActiveAndEnabled()) return c;
  return nullptr;
}

// The strict comparison keeps the earlier camera on a tie: depths 0, 1, 1 pick the second. Inset
// cameras are never chosen, and the result is null when no camera qualifies.
Camera* activeCamera(const Engine& engine) {
  Camera* best = nullptr;
  for (Camera* c : engine.liveObjectsOfType<Camera>())
    if (!c->inset && c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}

glm::mat4 viewMatrix(const Object& cam) {
  const Vec3 eye = cam.position();
  const Quat r = cam.rotation();
  return glm::lookAtLH(eye, eye + r * kForward, r * kUp);
}

glm::mat4 projectionMatrix(const Camera& camera, float aspect) {
  // Clip distances are repaired here at each use rather than in the fields: near 10 with far 5
  // gives far 20, so the depth range is never empty.
  const float nearClip = std::max(camera.nearClip, 0.001f);
  const float farClip = std::max(camera.farClip, nearClip * 2);
  // The NO variant maps depth to -1..1, which the near plane in Frustum::fromMatrix relies on.
  return glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)),
                               std::max(aspect, 0.01f), nearClip, farClip);
}

Color drawColor(const Material& m) {
  // Without the hasColor test the fallback of getColor would multiply the colour by itself,
  // turning 0.5 into 0.25.
  return m.hasColor("_TintColor") ? m.color * m.getColor("_TintColor") : m.color;
}

std::vector<DrawBatch> collectDrawBatches(const Engine& engine) {
  std::vector<DrawBatch> batches;
  // The returned reference is good only until the next new batch, because push_back may move the
  // vector's storage; it is therefore used at once.
  auto batchFor = [&](const std::string& mesh, bool unlit) -> DrawBatch& {
    for (auto& b : batches)
      if (b.mesh == mesh && b.unlit == unlit) return b;
    batches.push_back(DrawBatch{mesh, unlit, {}});
    return batches.back();
  };
  engine.forEachObject(
      [&](Object& o) {
        if (!o.activeInHierarchy()) return;
        for (auto* r : o.getComponents<MeshRenderer>()) {
          if (!r->isActiveAndEnabled() || !r->visible()) continue;
          const bool unlit = r->material && r->material->unlit;
          const Color c = r->material ? drawColor(*r->material) : Color(1, 1, 1, 1);
          batchFor(r->mesh, unlit).instances.push_back(MeshInstance{o.localToWorld(), c});
        }
      },
      false);
  return batches;
}

const std::vector<std::string>& textureNames() {
  static const std::vector<std::string> names{"asphalt", "roadline", "grass", "pavement", "facade", "curtainwall",
                                              "busbody", "buswindows", "destination", "wheel", "leaves", "bark"};
  return names;
}

float meshBoundingRadius(const std::string& mesh) {
  // Radii are half diagonals rounded up so that the sphere never cuts into the mesh: for the
  // plane, the root of 5² + 5² is 7.07107.
  if (mesh == "plane") return 7.0711f;                 // 10 x 10, flat
  if (mesh == "sphere") return 0.5f;
  if (mesh == "cylinder") return 1.1181f;              // 1 across, 2 high
  if (mesh == "capsule") return 1.0f;
  return 0.8661f;                                      // the unit box, and what an unknown name draws
}

void collectDrawItems(const Engine& engine, std::vector<DrawItem>& out) {
  out.clear();
  engine.forEachObject(
      [&](Object& o) {
        if (!o.activeInHierarchy()) return;
        for (auto* r : o.getComponents<MeshRenderer>()) {
          if (!r->isActiveAndEnabled() || !r->visible()) continue;
          DrawItem d;
          // Mesh and material are borrowed pointers into the renderer, so the list must not be
          // used after that renderer is gone.
          d.mesh = &r->mesh;
          d.material = r->material.get();
          d.model = o.localToWorld();
          d.center = Vec3(d.model[3]);
          // The lengths of the three axis columns are the scales; the largest one is taken because
          // a sphere has one radius. A unit sphere mesh scaled by (1, 3, 2) gets 0.5 * 3 = 1.5.
          const float s = std::max({glm::length(Vec3(d.model[0])), glm::length(Vec3(d.model[1])), glm::length(Vec3(d.model[2]))});
          d.radius = meshBoundingRadius(r->mesh) * s;
          out.push_back(d);
        }
      },
      false);
}

Frustum Frustum::fromMatrix(const glm::mat4& m) {
  Frustum f;
  // A point is inside when -w <= x <= w, and likewise for y and z, so each plane is the w row plus
  // or minus another row. glm indexes columns, hence the transpose. For planes in world space, m
  // must be projection times view.
  const glm::mat4 t = glm::transpose(m);  // rows of m
  f.planes[0] = t[3] + t[0];
  f.planes[1] = t[3] - t[0];
  f.planes[2] = t[3] + t[1];
  f.planes[3] = t[3] - t[1];
  f.planes[4] = t[3] + t[2];
  f.planes[5] = t[3] - t[2];
  // Unit normals make the plane equation a true distance, which intersectsSphere compares with a
  // radius; the tiny floor avoids dividing by zero.
  for (auto& p : f.planes) p /= std::max(glm::length(Vec3(p)), 1e-12f);
  return f;
}

// Errs towards keeping: a sphere near a corner can pass all six tests and still be out of view.
bool Frustum::intersectsSphere(const Vec3& c, float r) const {
  for (const auto& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

std::size_t cullAndSortFrontToBack(std::vector<DrawItem>& items, const Frustum& frustum, const Vec3& eye, float maxDistance,
                                   float minAngularRadius) {
  std::vector<std::pair<float, std::size_t>> keep;
  keep.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& d = items[i];
    const float dist = glm::length(d.center - eye);
    // Measured to the near side of the sphere: with a limit of 100 and radius 5, distance 104
    // stays and 106 goes. Items with a radius of at least the limit are exempt from this test.
    if (d.radius < maxDistance && dist - d.radius > maxDistance) continue;
    // Drops what would look too small: at distance 200 with a minimum of 0.01, a radius below 2
    // goes.
    if (d.radius < dist * minAngularRadius) continue;
    if (!frustum.intersectsSphere(d.center, d.radius)) continue;
    keep.emplace_back(dist, i);
  }
  // Sorting small distance and index pairs avoids shuffling whole matrices, and stability keeps
  // equally distant items in their collected order.
  std::stable_sort(keep.begin(), keep.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<DrawItem> sorted;
  // Room for the full input, so that after the swap the caller's vector can be refilled to the
  // same size without allocating.
  sorted.reserve(items.size());
  for (const auto& k : keep) sorted.push_back(items[k.second]);
  const std::size_t n = sorted.size();
  items.swap(sorted);
  return n;
}

const char* qualityName(RenderQuality q) {
  switch (q) {
    case RenderQuality::Low: return "low";
    case RenderQuality::Medium: return "medium";
    case RenderQuality::High: return "high";
  }
  return "medium";
}

// The match is exact, including case, and out is untouched on failure.
bool parseQuality(const std::string& text, RenderQuality& out) {
  for (RenderQuality q : {RenderQuality::Low, RenderQuality::Medium, RenderQuality::High})
    if (text == qualityName(q)) {
      out = q;
      return true;
    }
  return false;
}

RenderQuality qualityForFrameTime(double s) {
  // High costs about twice medium (multisampling, more shadow taps, more town); low about half.
  if (s <= 1.0 / 120.0) return RenderQuality::High;
  // The time is in seconds, so this limit is 20 ms; a time of 15 ms gives medium and 25 ms gives
  // low. NaN fails both comparisons and ends up low.
  if (s <= 1.0 / 50.0) return RenderQuality::Medium;
  return RenderQuality::Low;
}

// The first enabled light wins and later ones are ignored; with none, the defaults of LightState
// stand.
LightState sceneLight(const Engine& engine) {
  LightState s;
  for (auto* l : engine.liveObjectsOfType<Light>()) {
    if (!l->isActiveAndEnabled()) continue;
    s.direction = l->object().forward();
    s.color = l->color * l->intensity;
    // The multiplication by intensity scaled alpha as well, so it is put back to 1.
    s.color.a = 1;
    break;
  }
  return s;
}

AdOverlayLayout layoutAdOverlay(const AdOverlayState& s, int w, int h) {
  AdOverlayLayout l;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  // Ad sizes are density-independent: a phone-sized screen (720 px high) is the 1x reference.
  const float dp = std::max(1.0f, std::min(W / 1280.0f, H / 720.0f));
  if (s.topBanner) {
    // At 1920 x 1080 the factor is 1.5, so the banner is 480 x 75 at x = 720; on a narrow screen
    // the width is capped at the screen's.
    const float bw = std::min(320 * dp, W), bh = 50 * dp;
    l.topBanner = Rect{(W - bw) / 2, 0, bw, bh};
  }
  if (s.rectangle) {
    const float rw = std::min(300 * dp, W), rh = std::min(250 * dp, H);
    l.rectangle = Rect{W - rw, H - rh, rw, rh};
  }
  if (s.interstitial) {
    l.interstitial = Rect{0, 0, W, H};
    const float c = 48 * dp;
    l.closeButton = Rect{W - c - 12 * dp, 12 * dp, c, c};
  }
  return l;
}

namespace {
struct AdSource {
  std::function<AdOverlayState()> read;
  const std::atomic<std::uint64_t>* version = nullptr;
  // The last answer, and the counter it was read at (valid only with a counter).
  AdOverlayState last;
  std::uint64_t lastVersion = 0;
  bool lastValid = false;
};
AdSource& adSource() {
  static AdSource source;
  return source;
}
}  // namespace

// With no counter the answer is never kept, so every currentAdOverlay call runs the source.
void setAdOverlaySource(std::function<AdOverlayState()> source) { setAdOverlaySource(std::move(source), nullptr); }

void setAdOverlaySource(std::function<AdOverlayState()> source, const std::atomic<std::uint64_t>* version) {
  AdSource& s = adSource();
  s.read = std::move(source);
  s.version = version;
  // The new counter may happen to equal the number kept from the old one, so the old answer has to
  // be dropped explicitly.
  s.lastValid = false;
}

void dropAdOverlaySource(const std::atomic<std::uint64_t>* version) {
  // Compares the counter's address, so an owner that goes away late cannot remove a source someone
  // else has set since. An owner must call this before its counter is destroyed.
  if (version && adSource().version == version) setAdOverlaySource(nullptr, nullptr);
}

// The reference points at shared storage that a later call may overwrite; copy the state to keep
// it.
const AdOverlayState& currentAdOverlay() {
  AdSource& s = adSource();
  if (!s.read) {
    s.last = AdOverlayState{};
    return s.last;
  }
  // The counter is read before the source: a change racing with the read moves it past what was
  // kept, so the next call reads again.
  const std::uint64_t v = s.version ? s.version->load(std::memory_order_acquire) : 0;
  if (s.lastValid && v == s.lastVersion) return s.last;
  s.last = s.read();
  s.lastVersion = v;
  s.lastValid = s.version != nullptr;
  return s.last;
}

RenderSettings& renderSettings() {
  static RenderSettings s;
  return s;
}

MaterialRef findMaterial(const std::string& name) { return bg::engine().material(name); }

namespace {
struct ModelCatalog {
  std::mutex lock;
  std::string chosen;
  std::string listedFolder;
  bool listed = false;
  std::set<std::string> names;
  // The folder derived from the scenes folder, kept: a town names hundreds of models.
  std::string derivedFrom, derived;
};
ModelCatalog& catalog() {
  static ModelCatalog c;
  return c;
}
}  // namespace

void setModelFolder(const std::string& dir) {
  // An empty dir brings back the folder derived from the scenes folder.
  std::lock_guard<std::mutex> g(catalog().lock);
  catalog().chosen = dir;
}

std::string modelFolder() {
  ModelCatalog& c = catalog();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.chosen.empty()) return c.chosen;
  const std::string& scenes = bg::engine().scenes().dir();
  if (scenes.empty()) return {};
  if (c.derived.empty() || c.derivedFrom != scenes) {
    // For example "assets/scenes" becomes "assets/scenes/../models" and then "assets/models".
    c.derived = (std::filesystem::path(scenes) / ".." / "models").lexically_normal().string();
    c.derivedFrom = scenes;
  }
  return c.derived;
}

bool modelExists(const std::string& name) {
  // Must come before the lock below: modelFolder takes the same mutex, which is not recursive, so
  // calling it while holding the lock would deadlock.
  const std::string folder = modelFolder();
  ModelCatalog& c = catalog();
  std::lock_guard<std::mutex> g(c.lock);
  // One listing per folder: a scene with hundreds of models costs no file system calls each.
  if (!c.listed || c.listedFolder != folder) {
    c.names.clear();
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception.
    std::error_code ec;
    if (!folder.empty())
      for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".glb") c.names.insert(e.path().stem().string());
    // From here on the listing is reused until the folder changes, so a model file added later to
    // the same folder is not noticed.
    c.listed = true;
    c.listedFolder = folder;
  }
  return c.names.count(name) > 0;
}

void Codec<ModelName>::load(ModelName& v, const Json& j, FieldLoad&) {
  if (!j.is_string()) throw FieldError("expected a model name");
  const std::string name = j.get<std::string>();
  if (!modelExists(name)) {
    const std::string folder = modelFolder();
    throw FieldError("unknown model " + name + " (no " + name + ".glb in " + (folder.empty() ? "the models folder" : folder) + ")");
  }
  v.name = name;
}

void Codec<ModelName>::set(ModelName& v, const Value& x) {
  auto* s = std::get_if<std::string>(&x);
  if (!s) throw FieldError("expected a model name");
  if (!modelExists(*s)) throw FieldError("unknown model " + *s);
  v.name = *s;
}

void Codec<MaterialRef>::load(MaterialRef& v, const Json& j, FieldLoad& ctx) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) throw FieldError("expected a material name");
  // Asks the loader, which knows the materials of the scene being loaded; set goes through the
  // engine instead.
  v = ctx.material(j.get<std::string>());
  if (!v) throw FieldError("unknown material " + j.get<std::string>() + " (declare it in settings.materials)");
}

void Codec<MaterialRef>::set(MaterialRef& v, const Value& x) {
  if (std::holds_alternative<std::monostate>(x)) {
    v.reset();
    return;
  }
  auto* s = std::get_if<std::string>(&x);
  if (!s) throw FieldError("expected a material name");
  v = findMaterial(*s);
  if (!v) throw FieldError("unknown material " + *s);
}

// The scene key "visible" is bound to sceneVisible, while the draw collectors ask visible().
void MeshRenderer::describe(ClassBuilder<MeshRenderer>& b) {
  b.field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::material)
      .field("visible", &MeshRenderer::sceneVisible);
}

void ModelRenderer::describe(ClassBuilder<ModelRenderer>& b) {
  b.field("model", &ModelRenderer::model)
      .field("materials", &ModelRenderer::materials)
      .field("visible", &ModelRenderer::sceneVisible);
}

// Clip distances and field of view are stored as given; projectionMatrix applies the limits.
void Camera::describe(ClassBuilder<Camera>& b) {
  b.field("depth", &Camera::depth)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("background", &Camera::background)
      .field("inset", &Camera::inset)
      .field("viewport", &Camera::viewport)
      .field("mirrored", &Camera::mirrored);
}

void Light::describe(ClassBuilder<Light>& b) {
  b.field("color", &Light::color).field("intensity", &Light::intensity);
}

}  // namespace bg
