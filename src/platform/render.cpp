#include "platform/render.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace bg {

Color Material::getColor(const std::string& property) const {
  auto it = props_.find(property);
  if (it != props_.end()) return it->second;
  return color;
}

Camera* Camera::main() {
  Camera* found = nullptr;
  bg::engine().forEachObject(
      [&](Object& o) {
        if (found || o.tag != "MainCamera") return;
        for (auto* c : o.getComponents<Camera>())
          if (c->isActiveAndEnabled()) {
            found = c;
            return;
          }
      },
      false);
  return found;
}

Camera* activeCamera(const Engine& engine) {
  Camera* best = nullptr;
  engine.forEachObject(
      [&](Object& o) {
        if (!o.activeInHierarchy()) return;
        for (auto* c : o.getComponents<Camera>())
          if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
      },
      false);
  return best;
}

glm::mat4 viewMatrix(const Object& cam) {
  const Vec3 eye = cam.position();
  const Quat r = cam.rotation();
  return glm::lookAtLH(eye, eye + r * kForward, r * kUp);
}

glm::mat4 projectionMatrix(const Camera& camera, float aspect) {
  const float nearClip = std::max(camera.nearClip, 0.001f);
  const float farClip = std::max(camera.farClip, nearClip * 2);
  return glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)),
                               std::max(aspect, 0.01f), nearClip, farClip);
}

Color drawColor(const Material& m) {
  return m.hasColor("_TintColor") ? m.color * m.getColor("_TintColor") : m.color;
}

std::vector<DrawBatch> collectDrawBatches(const Engine& engine) {
  std::vector<DrawBatch> batches;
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

LightState sceneLight(const Engine& engine) {
  LightState s;
  for (auto* l : engine.findObjectsOfType<Light>()) {
    if (!l->isActiveAndEnabled()) continue;
    s.direction = l->object().forward();
    s.color = l->color * l->intensity;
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
std::function<AdOverlayState()>& adSource() {
  static std::function<AdOverlayState()> source;
  return source;
}
}  // namespace

void setAdOverlaySource(std::function<AdOverlayState()> source) { adSource() = std::move(source); }

AdOverlayState currentAdOverlay() { return adSource() ? adSource()() : AdOverlayState{}; }

RenderSettings& renderSettings() {
  static RenderSettings s;
  return s;
}

MaterialRef findMaterial(const std::string& name) { return bg::engine().material(name); }

void Codec<MaterialRef>::load(MaterialRef& v, const Json& j, FieldLoad& ctx) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_string()) throw FieldError("expected a material name");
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

}  // namespace bg
