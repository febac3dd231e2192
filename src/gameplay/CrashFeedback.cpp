#include "gameplay/CrashFeedback.hpp"

#include <algorithm>
#include <cmath>

#include "platform/follow_camera.hpp"
#include "platform/haptics.hpp"
#include "platform/sound_fx.hpp"
#include "platform/registry.hpp"

namespace {
bool partOf(const bg::Object* o, const bg::Object& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}
}  // namespace

int CrashFeedback::crashes = 0;

float CrashFeedback::impulseOf(float mass, const bg::Vec3& before, const bg::Vec3& after, const bg::Vec3& toPoint) {
  const float lost = glm::length(before - after);
  float toward = glm::length(before);
  // A contact point a bus length or so away tells which way the knock came from; a point the
  // contact did not give (at the bus's own origin, or far off) leaves the whole speed.
  const float d = glm::length(toPoint);
  if (d > 0.05f && d < 15.0f) toward = std::max(0.0f, glm::dot(before, toPoint / d));
  return std::max(0.0f, mass) * std::max(lost, toward);
}

void CrashFeedback::start() { body_ = object().getComponent<bg::Rigidbody>(); }

void CrashFeedback::fixedUpdate() {
  const bg::Rigidbody* rb = body_.get();
  if (!rb) return;
  const bg::Vec3 v = rb->isKinematic() ? bg::Vec3(0) : rb->velocity();
  // Wheels dropping off or onto a kerb: a quick change of the vertical speed between two steps.
  if (std::fabs(v.y - before_.y) >= kerbJolt && glm::length(bg::Vec3(v.x, 0, v.z)) > 1.0f) bg::rumble(0.25f, 0.12f);
  before_ = v;
}

void CrashFeedback::onCollisionEnter(const bg::Collision& collision) {
  if (collision.gameObject && partOf(collision.gameObject, object())) return;
  const bg::Rigidbody* rb = body_.get();
  if (!rb) return;
  const bg::Vec3 after = rb->isKinematic() ? bg::Vec3(0) : rb->velocity();
  const float impulse = impulseOf(rb->mass, before_, after, collision.point - object().position());
  lastImpulse = impulse;
  lastWasCrash = impulse >= crashImpulse;
  if (impulse < scrapeImpulse) return;
  const bg::Vec3 where = collision.point;
  if (!lastWasCrash) {
    bg::playSoundEffectAt("fx_scrape.wav", where, 0.3f + 0.7f * impulse / crashImpulse);
    return;
  }
  ++crashes;
  const float strength = std::clamp(impulse / fullImpulse, 0.0f, 1.0f);
  bg::playSoundEffectAt("fx_thud.wav", where, 0.45f + 0.55f * strength);
  bg::FollowCamera::shakeAll(0.35f + 0.65f * strength);
  bg::rumble(0.4f + 0.6f * strength, 0.3f);
  noteUntil_ = engine().time().unscaledTime() + noteSeconds;
}

void CrashFeedback::onGui() {
  if (engine().time().unscaledTime() >= noteUntil_) return;
  const float w = static_cast<float>(engine().screenWidth()), h = static_cast<float>(engine().screenHeight());
  bg::GuiStyle style;
  style.alignment = bg::TextAnchor::MiddleCenter;
  style.fontSize = 40;
  style.textColor = bg::Color(1.0f, 0.25f, 0.2f, 1.0f);
  // Just above the middle of the view, clear of the top banner and the controls at the bottom.
  bg::engine().gui().label(bg::Rect{w * 0.5f - 40, h * 0.32f, 80, 56}, "-", style);
}

void CrashFeedback::describe(bg::ClassBuilder<CrashFeedback>& b) {
  b.field("crashImpulse", &CrashFeedback::crashImpulse)
      .field("scrapeImpulse", &CrashFeedback::scrapeImpulse)
      .field("fullImpulse", &CrashFeedback::fullImpulse)
      .field("kerbJolt", &CrashFeedback::kerbJolt)
      .field("noteSeconds", &CrashFeedback::noteSeconds)
      .field("lastImpulse", &CrashFeedback::lastImpulse)
      .field("lastWasCrash", &CrashFeedback::lastWasCrash)
      .staticField("crashes", &CrashFeedback::crashes);
}
