#include "platform/follow_camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/overlay.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/registry.hpp"
#include "platform/settings_service.hpp"
#include "platform/vehicle.hpp"

namespace bg {

namespace {

bool partOf(const Object* o, const Object& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

// Without a settings service (tests of a bare engine) the view lives for the run only.
std::string& runView() {
  static std::string v = "follow";
  return v;
}

// The last shake asked for, in unscaled time: every camera picks it up on its next late update.
struct ShakeRequest {
  const Engine* engine = nullptr;
  double at = -1.0;
  float strength = 0.0f;
};
ShakeRequest& shakeRequest() {
  static ShakeRequest r;
  return r;
}

// The camera action is read once per frame however many follow cameras the scene holds.
const Engine* g_cycledEngine = nullptr;
long g_cycledFrame = -1;

constexpr float kShakeSeconds = 0.45f;

// The scene's cameras that trail the same bus ask the same ray of the same world in one frame's
// late updates; the ray through a whole town costs more than the rest of a camera's work, so the
// second one takes the first one's answer. Only a line equal to the bit, in the same frame, with
// no watched collider moved since, counts as the same question.
struct PullInMemo {
  const Engine* engine = nullptr;
  long frame = -1;
  std::uint64_t structure = 0;  // never the same in two engines, and bumped by any collider switched on or off
  const Object* target = nullptr;
  Vec3 from{0}, wanted{0};
  float gap = 0;
  std::uint64_t moves = 0;
  Vec3 place{0};
};
PullInMemo& pullInMemo() {
  static PullInMemo m;
  return m;
}

// Object::lookAt, with the turn kept for the line it was worked out for: the scene's cameras that
// trail one bus look along the same line in a frame, and a standing bus gives the same line frame
// after frame. Only a line equal to the bit reuses the turn, so the rotation is the one lookAt sets.
void lookAlong(Object& self, const Vec3& point, const Vec3& up) {
  struct Memo {
    Vec3 line{0}, up{0};
    Quat turn{1, 0, 0, 0};
    bool set = false;
  };
  static Memo memo;
  const Vec3 d = point - self.position();
  if (glm::length(d) < 1e-6f) return;
  if (!memo.set || !sameBits(memo.line, d) || !sameBits(memo.up, up)) memo = Memo{d, up, lookRotation(d, up), true};
  self.setRotation(memo.turn);
}

}  // namespace

const std::string& FollowCamera::view() {
  const SettingsService* settings = settingsService();
  return settings ? settings->current().cameraView : runView();
}

std::string FollowCamera::nextView(const std::string& now) {
  if (now == "follow") return "near";
  if (now == "near" || now == "far") return "driver";
  if (now == "driver") return "top";
  return "follow";
}

void FollowCamera::cycleView() {
  const std::string next = nextView(view());
  SettingsService* settings = settingsService();
  if (!settings) {
    runView() = next;
    return;
  }
  Settings s = settings->current();
  s.cameraView = next;
  std::string error;
  // Not kept on disk (a read-only folder): the view still changes for this run.
  settings->change(s, error);
}

void FollowCamera::shakeAll(float strength) {
  ShakeRequest& r = shakeRequest();
  Engine& e = Engine::current();
  r.engine = &e;
  r.at = e.time().unscaledTime();
  r.strength = std::clamp(strength, 0.0f, 1.0f);
}

Vec3 FollowCamera::pullIn(const Object& target, const Vec3& from, const Vec3& wanted) const {
  if (!Physics::world()) return wanted;
  const Vec3 line = wanted - from;
  const float full = glm::length(line);
  if (full < 1e-3f) return wanted;
  const Vec3 dir = line / full;
  // The line starts inside the target's own colliders: hits on them are stepped over.
  float start = 0.0f;
  for (int i = 0; i < 8; ++i) {
    RaycastHit hit;
    if (!Physics::raycast(from + dir * start, dir, full - start, hit)) return wanted;
    const float at = start + hit.distance;
    if (!hit.collider || !partOf(&hit.collider->gameObject(), target)) {
      // Stop short of the wall so the near plane does not cut into it.
      return from + dir * std::max(0.0f, at - wallGap);
    }
    start = at + 0.05f;
    if (start >= full) return wanted;
  }
  return wanted;
}

Vec3 FollowCamera::pullInShared(const Object& target, const Vec3& from, const Vec3& wanted) const {
  Engine& e = engine();
  PullInMemo& m = pullInMemo();
  const long frame = e.time().frameCount();
  const std::uint64_t moves = Object::watchedPoseMoves();
  if (m.engine == &e && m.frame == frame && m.structure == e.structureVersion() && m.target == &target && m.gap == wallGap && m.moves == moves &&
      sameBits(m.from, from) && sameBits(m.wanted, wanted))
    return m.place;
  const Vec3 place = pullIn(target, from, wanted);
  m = PullInMemo{&e, frame, e.structureVersion(), &target, from, wanted, wallGap, moves, place};
  return place;
}

void FollowCamera::lateUpdate() {
  Engine& e = engine();
  static const std::string kCameraAction = "camera";
  if (e.inputMap().actionDown(kCameraAction) && (g_cycledEngine != &e || g_cycledFrame != e.time().frameCount())) {
    g_cycledEngine = &e;
    g_cycledFrame = e.time().frameCount();
    cycleView();
  }
  const double now = e.time().unscaledTime();
  const ShakeRequest& req = shakeRequest();
  if (req.engine == &e && req.at > shakeSeen_) {
    shakeSeen_ = req.at;
    shakeUntil_ = req.at + kShakeSeconds;
    shakeStrength_ = req.strength;
  }
  shaking = now < shakeUntil_;

  const Object* target = e.findWithTag(targetTagId_.of(targetTag));
  // Without a target (the bus switched off for a staged scene) the camera holds its last view.
  if (!target) {
    placeMirrors(nullptr, Vec3(0), Vec3(0, 0, 1), Vec3(1, 0, 0), false);
    return;
  }
  const Vec3 at = target->position();
  Vec3 ahead = target->forward();
  ahead.y = 0;
  const float len = glm::length(ahead);
  ahead = len > 1e-4f ? ahead / len : Vec3(0, 0, 1);
  const Vec3 side = glm::cross(Vec3(0, 1, 0), ahead);
  const Vec3 look = at + Vec3(0, lookHeight, 0);
  const std::string& v = view();
  placeMirrors(target, at, ahead, side, v == "driver");
  Vec3 place, lookAtPoint = look, up(0, 1, 0);
  if (v == "driver") {
    // Inside the cab: nothing of the world lies between the seat and the bus's own middle.
    place = at + side * seat.x + Vec3(0, seat.y, 0) + ahead * seat.z;
    lookAtPoint = place + ahead * 30.0f - Vec3(0, 2.0f, 0);
  } else if (v == "top") {
    // Straight down with the road ahead at the top of the screen; a roof above the bus (a bridge)
    // brings it down below the roof.
    place = pullInShared(*target, look, at + Vec3(0, topHeight, 0));
    lookAtPoint = at;
    up = ahead;
  } else {
    const Vec3 o = offset * cameraViewDistance(v);
    const Vec3 wanted = at + side * o.x + Vec3(0, o.y, 0) + ahead * o.z;
    // A building between the bus and the camera's place: the camera comes in along its line of sight.
    place = pullInShared(*target, look, wanted);
  }
  if (shaking) {
    // A quick, fading judder; it moves the camera toward the bus, never out past a wall.
    const float left = static_cast<float>((shakeUntil_ - now) / kShakeSeconds);
    const float a = 0.35f * shakeStrength_ * left;
    const float t = static_cast<float>(now);
    const Vec3 toward = glm::length(look - place) > 1e-3f ? glm::normalize(look - place) : Vec3(0);
    place += side * (a * std::sin(t * 71.0f)) + Vec3(0, a * std::sin(t * 53.0f + 1.3f), 0) +
             toward * (a * std::fabs(std::sin(t * 37.0f)));
  }
  object().setPosition(place);
  lookAlong(object(), lookAtPoint, up);
}

void FollowCamera::placeMirrors(const Object* target, const Vec3& at, const Vec3& ahead, const Vec3& side, bool shown) {
  for (int s : {-1, 1}) {
    Object* m = (s < 0 ? leftMirror : rightMirror).get();
    if (!m) continue;
    if (m->activeSelf() != shown) m->setActive(shown);
    if (!shown || !target) continue;
    // Out past the cab's corner, looking back along the bus's flank and a little outward.
    const Vec3 place = at + side * (mirrorPoint.x * static_cast<float>(s)) + Vec3(0, mirrorPoint.y, 0) + ahead * mirrorPoint.z;
    m->setPosition(place);
    m->lookAt(place - ahead * 20.0f + side * (2.2f * static_cast<float>(s)) - Vec3(0, 1.2f, 0), Vec3(0, 1, 0));
  }
}

void FollowCamera::onGui() {
  // The dashboard speedometer belongs to the driver's seat, drawn by the camera the player sees.
  if (view() != "driver" || activeCamera(engine()) != object().getComponent<Camera>()) return;
  const Object* target = engine().findWithTag(targetTagId_.of(targetTag));
  const VehicleController* vc = target ? target->getComponent<VehicleController>() : nullptr;
  if (!vc) return;
  const float w = static_cast<float>(engine().screenWidth()), h = static_cast<float>(engine().screenHeight());
  const float kmh = std::fabs(vc->speedKmh());
  // A dial left of the middle, low: right of the on-screen stick, left of the start button.
  const float radius = std::round(h * 0.085f);
  const glm::vec2 c(std::round(w * 0.3f), std::round(h - radius * 1.55f));
  Overlay& out = overlay();
  OverlayShape face;
  face.kind = OverlayShape::Polygon;
  face.color = Color(0.08f, 0.08f, 0.1f, 0.85f);
  constexpr float kPi = 3.14159265f;
  face.points.push_back(c);
  for (int i = 0; i <= 24; ++i) {
    const float a = kPi + kPi * static_cast<float>(i) / 24.0f;  // the upper half, left to right
    face.points.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * (radius * 1.1f));
  }
  out.add(face);
  // Ticks every 20 km/h up to 100, then the needle.
  for (int k = 0; k <= 5; ++k) {
    const float a = kPi + kPi * static_cast<float>(k) / 5.0f;
    const glm::vec2 d(std::cos(a), std::sin(a));
    OverlayShape tick;
    tick.kind = OverlayShape::Line;
    tick.width = 2.0f;
    tick.color = Color(0.9f, 0.9f, 0.9f, 1.0f);
    tick.points = {c + d * (radius * 0.8f), c + d * radius};
    out.add(tick);
  }
  const float a = kPi + kPi * std::clamp(kmh / 100.0f, 0.0f, 1.0f);
  OverlayShape needle;
  needle.kind = OverlayShape::Line;
  needle.width = 3.0f;
  needle.color = Color(1.0f, 0.35f, 0.2f, 1.0f);
  needle.points = {c, c + glm::vec2(std::cos(a), std::sin(a)) * (radius * 0.9f)};
  out.add(needle);
  char text[32];
  std::snprintf(text, sizeof text, "%d km/h", static_cast<int>(std::lround(kmh)));
  GuiStyle style;
  style.alignment = TextAnchor::MiddleCenter;
  style.fontSize = 20;
  style.textColor = Color(1.0f, 0.95f, 0.7f, 1.0f);
  engine().gui().label(Rect{c.x - 60, c.y + 2, 120, 28}, text, style);
  // A dark rim round each mirror's glass.
  for (const ObjRef* r : {&leftMirror, &rightMirror}) {
    const Object* m = r->get();
    const Camera* mc = m ? m->getComponent<Camera>() : nullptr;
    if (!mc || !m->activeInHierarchy()) continue;
    const glm::vec4 vp = mc->viewport;
    const float x0 = vp.x * w, y0 = vp.y * h, x1 = (vp.x + vp.z) * w, y1 = (vp.y + vp.w) * h;
    OverlayShape rim;
    rim.kind = OverlayShape::Line;
    rim.width = 4.0f;
    rim.color = Color(0.05f, 0.05f, 0.06f, 1.0f);
    rim.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    out.add(rim);
  }
}

void FollowCamera::describe(ClassBuilder<FollowCamera>& b) {
  b.field("targetTag", &FollowCamera::targetTag)
      .field("offset", &FollowCamera::offset)
      .field("lookHeight", &FollowCamera::lookHeight)
      .field("seat", &FollowCamera::seat)
      .field("topHeight", &FollowCamera::topHeight)
      .field("shaking", &FollowCamera::shaking)
      .field("leftMirror", &FollowCamera::leftMirror)
      .field("rightMirror", &FollowCamera::rightMirror)
      .field("mirrorPoint", &FollowCamera::mirrorPoint);
}

}  // namespace bg
