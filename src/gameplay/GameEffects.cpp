/*
 * Drives particle emitters from vehicle motion, collisions, triggers and the level, through small
 * components that do not depend on each other. Continuous effects set an emitter's playing flag or
 * its scales every frame, while single events call Burst(). ExhaustSmoke, WheelDust, FlashingGlow
 * and Weather skip their frame work while particlesSimulated() is false. Emitter references are
 * tested before use, so a component with an unset emitter simply shows nothing for it.
 */
#include "gameplay/GameEffects.hpp"

#include <algorithm>
#include <cmath>

#include "menu/MenuManager.hpp"
#include "platform/render.hpp"

using namespace bg;

namespace {
// The vehicle an effect belongs to: on its object or the nearest parent.
VehicleController* vehicleAbove(Object& o) {
  for (Object* p = &o; p; p = p->parent())
    if (auto* v = p->getComponent<VehicleController>()) return v;
  // Callers have to accept null; they read it as zero speed or zero throttle.
  return nullptr;
}

// Climbs the parents only while the cache is empty: a vehicle once found is reused, and a miss is
// tried again at the next call.
VehicleController* cachedVehicle(Ref<VehicleController>& cache, Object& o) {
  if (!cache) cache = vehicleAbove(o);
  return cache.get();
}
}  // namespace

void ExhaustSmoke::describe(ClassBuilder<ExhaustSmoke>& b) {
  b.field("emitter", &ExhaustSmoke::emitter)
      .field("idleRate", &ExhaustSmoke::idleRate)
      .field("idleSize", &ExhaustSmoke::idleSize);
}

void WheelDust::describe(ClassBuilder<WheelDust>& b) {
  b.field("emitter", &WheelDust::emitter)
      .field("roads", &WheelDust::roads)
      .field("minSpeedKmh", &WheelDust::minSpeedKmh);
}

void CollisionSparks::describe(ClassBuilder<CollisionSparks>& b) {
  b.field("sparks", &CollisionSparks::sparks)
      .field("puff", &CollisionSparks::puff)
      .field("threshold", &CollisionSparks::threshold)
      .field("sparkCount", &CollisionSparks::sparkCount)
      .field("puffCount", &CollisionSparks::puffCount)
      .field("cooldown", &CollisionSparks::cooldown)
      .field("hits", &CollisionSparks::hits);
}

void GateBurst::describe(ClassBuilder<GateBurst>& b) {
  b.field("emitter", &GateBurst::emitter)
      .field("playerTag", &GateBurst::playerTag)
      .field("count", &GateBurst::count)
      .field("offset", &GateBurst::offset);
}

void LevelConfetti::describe(ClassBuilder<LevelConfetti>& b) {
  b.field("panel", &LevelConfetti::panel)
      .field("festiveMarker", &LevelConfetti::festiveMarker)
      .field("confetti", &LevelConfetti::confetti)
      .field("snow", &LevelConfetti::snow)
      .field("glitter", &LevelConfetti::glitter)
      .field("count", &LevelConfetti::count)
      .field("followTag", &LevelConfetti::followTag)
      .field("celebrations", &LevelConfetti::celebrations)
      .method("Celebrate", &LevelConfetti::Celebrate);
}

void FlashingGlow::describe(ClassBuilder<FlashingGlow>& b) {
  b.field("emitter", &FlashingGlow::emitter)
      .field("colorA", &FlashingGlow::colorA)
      .field("colorB", &FlashingGlow::colorB)
      .field("interval", &FlashingGlow::interval);
}

void Weather::describe(ClassBuilder<Weather>& b) {
  b.field("rain", &Weather::rain)
      .field("fog", &Weather::fog)
      .field("fogDensity", &Weather::fogDensity)
      .field("fogColor", &Weather::fogColor)
      .field("levels", &Weather::levels)
      .field("drops", &Weather::drops)
      .field("spray", &Weather::spray)
      .field("dropsAbove", &Weather::dropsAbove)
      .field("active", &Weather::active);
}

void ExhaustSmoke::update() {
  if (!particlesSimulated()) return;
  ParticleEmitter* e = emitter.get();
  if (!e) return;
  const VehicleController* v = cachedVehicle(vehicle_, object());
  const float throttle = v ? std::clamp(std::abs(v->appliedDrive()), 0.0f, 1.0f) : 0.0f;
  // Blends from the idle value at no throttle to 1 at full throttle: an idleRate of 0.2 gives 0.6
  // at half throttle. The drive's sign was dropped above, so reversing smokes as much as driving
  // forward.
  e->rateScale = idleRate + (1.0f - idleRate) * throttle;
  e->sizeScale = idleSize + (1.0f - idleSize) * throttle;
  e->speedScale = 0.6f + 0.8f * throttle;
}

// Tells whether a point lies within the footprint of a road. Each stored inverse matrix takes the
// point into its road's local space, where the box runs from -0.5 to 0.5: on a road scaled to 10
// wide, 4 from the centre line is 0.4 and inside, 6 is 0.6 and outside. Local height is not
// tested, so a point far above a road still counts as over it.
bool WheelDust::overRoad(const Vec3& p) {
  if (roadsSeen_ != engine().structureVersion()) {
    // Roads do not move: their boxes are kept until the hierarchy changes.
    roadsSeen_ = engine().structureVersion();
    roadInverse_.clear();
    for (const MeshRenderer* r : engine().liveObjectsOfType<MeshRenderer>()) {
      // Visibility and material names are read only during a rebuild, not at each probe.
      if (!r->material || !r->visible()) continue;
      if (std::find(roads.items.begin(), roads.items.end(), r->material->name) == roads.items.end()) continue;
      roadInverse_.push_back(glm::inverse(r->object().localToWorld()));
    }
  }
  for (const glm::mat4& inv : roadInverse_) {
    const glm::vec4 local = inv * glm::vec4(p, 1.0f);
    if (std::abs(local.x) <= 0.5f && std::abs(local.z) <= 0.5f) return true;
  }
  return false;
}

void WheelDust::update() {
  if (!particlesSimulated()) return;
  ParticleEmitter* e = emitter.get();
  if (!e) return;
  const VehicleController* v = cachedVehicle(vehicle_, object());
  const float speed = v ? std::abs(v->speedKmh()) : 0.0f;
  // The ground changes slowly under a wheel: a look a few times a second is plenty.
  sinceProbe_ += engine().time().deltaTime();
  // The timer also runs while the vehicle is slow, so after a wait of 0.2 s or more the first
  // frame at speed probes at once. Between probes offRoad_ keeps its last answer.
  if (speed >= minSpeedKmh && sinceProbe_ >= 0.2f) {
    sinceProbe_ = 0;
    offRoad_ = !overRoad(object().position());
  }
  const bool on = offRoad_ && speed >= minSpeedKmh;
  e->playing = on;
  // The rate grows with speed up to 40 km/h: 20 km/h gives 0.5.
  e->rateScale = on ? std::min(1.0f, speed / 40.0f) : 0.0f;
}

// Keeps the velocity of the latest fixed step for onCollisionEnter(), which needs the speed from
// before the hit. By the time of the callback the body already has its changed velocity.
void CollisionSparks::fixedUpdate() {
  if (!body_) body_ = object().getComponent<Rigidbody>();
  if (Rigidbody* b = body_.get()) lastVelocity_ = b->velocity();
}

void CollisionSparks::onCollisionEnter(const Collision& collision) {
  // A contact can come before the first fixedUpdate() has filled the cache, hence the direct
  // lookup.
  Rigidbody* b = body_ ? body_.get() : object().getComponent<Rigidbody>();
  if (!b) return;
  // The impulse of the hit: the mass times the velocity the step that brought the contact took
  // away, along the ground only (a bus settling on its wheels is no crash). One crash touches
  // several colliders at once (a block's walls, the kerb); it throws one shower.
  Vec3 lost = lastVelocity_ - b->velocity();
  lost.y = 0;
  const double now = engine().time().time();
  // A body of 12000 kg that loses 2 m/s scores 24000 against the threshold. A contact turned away
  // here does not touch lastHit_, so a run of contacts cannot keep putting off the next shower.
  if (b->mass * glm::length(lost) < threshold || now - lastHit_ < cooldown) return;
  lastHit_ = now;
  ++hits;
  // A contact point of exactly zero is taken as not given, and the burst goes to the object's own
  // position.
  const Vec3 at = glm::length(collision.point) > 0 ? collision.point : object().position();
  for (ParticleEmitter* e : {sparks.get(), puff.get()}) {
    if (!e) continue;
    e->object().setPosition(at);
    e->Burst(e == sparks.get() ? sparkCount : puffCount);
  }
}

void GateBurst::onTriggerEnter(Collider& other) {
  if (other.tag() != playerTag) return;
  ParticleEmitter* e = emitter.get();
  if (!e) return;
  // The offset is added without the gate's rotation, so it does not turn with the gate.
  e->object().setPosition(object().position() + offset);
  e->Burst(count);
}

// Moves this object to the followed one before any burst, so that emitters parented to it fire
// there. The confetti needs no marker; snow and glitter are added only while the festive marker is
// active in the hierarchy. The count goes up on every call, even if no emitter is set.
void LevelConfetti::Celebrate() {
  ++celebrations;
  if (!followTag.empty())
    if (const Object* p = engine().findWithTag(followTag)) object().setPosition(p->position());
  const bool festive = festiveMarker && festiveMarker->activeInHierarchy();
  if (ParticleEmitter* e = confetti.get()) e->Burst(count);
  if (!festive) return;
  if (ParticleEmitter* e = snow.get()) e->Play();
  if (ParticleEmitter* e = glitter.get()) e->Burst(count / 2);
}

// Reacts to the change from hidden to shown, so a panel that stays open celebrates once and
// celebrates again only after it was hidden. A missing panel counts as hidden.
void LevelConfetti::update() {
  const Object* p = panel.get();
  const bool shown = p && p->activeInHierarchy();
  if (shown && !shown_) Celebrate();
  shown_ = shown;
}

void FlashingGlow::update() {
  if (!particlesSimulated()) return;
  ParticleEmitter* e = emitter.get();
  if (!e || interval <= 0) return;
  clock_ += engine().time().deltaTime();
  // The phase flips between 0 and 1 at each interval: with 0.5 s, a clock of 1.2 gives floor(2.4)
  // = 2 and phase 0.
  const int phase = static_cast<int>(std::floor(clock_ / interval)) % 2;
  // Colours and bursts are touched only when the phase changes, otherwise every frame would throw
  // new sprites.
  if (phase == phase_) return;
  phase_ = phase;
  const Color c = phase == 0 ? colorA : colorB;
  e->startColor = c;
  // Keeping the colour and taking only alpha to zero makes each flash fade without a shift of hue.
  e->endColor = Color(c.r, c.g, c.b, 0.0f);
  // Two sprites on one spot: a brighter core than one alone.
  e->Burst(2);
}

void Weather::start() {
  const int level = MenuManager::currentLevelIndex;
  // An empty level list stands for every level; with neither rain nor fog the component stays
  // inactive.
  active = (rain || fog) &&
           (levels.items.empty() || std::find(levels.items.begin(), levels.items.end(), level) != levels.items.end());
  const bool wet = active && rain;
  if (ParticleEmitter* e = drops.get()) e->playing = wet;
  // Spray starts switched off even in rain, because lateUpdate() turns it on by speed.
  for (auto& s : spray.items)
    if (ParticleEmitter* e = s.get()) e->playing = false;
  // Render settings are shared by the whole scene, so they are written only when this weather
  // applies.
  if (active && fog) {
    RenderSettings& rs = renderSettings();
    rs.fog = true;
    rs.fogColor = fogColor;
    rs.fogDensity = fogDensity;
  }
}

void Weather::lateUpdate() {
  if (!active || !rain || !particlesSimulated()) return;
  // The drops fall around whoever looks: their emitter rides ahead of and above the camera.
  if (ParticleEmitter* e = drops.get()) {
    if (Camera* cam = activeCamera(engine())) {
      const Object& c = cam->object();
      // Only the forward part of dropsAbove turns with the camera. Flattening it keeps the
      // emitter's height set by dropsAbove.y alone, and shortens the lead when looking down: 10
      // ahead at 60 degrees down leaves 5.
      Vec3 ahead = c.rotation() * Vec3(0, 0, dropsAbove.z);
      ahead.y = 0;
      e->object().setPosition(c.position() + ahead + Vec3(0, dropsAbove.y, 0));
    }
  }
  for (auto& s : spray.items) {
    ParticleEmitter* e = s.get();
    if (!e || !e->object().activeInHierarchy()) continue;
    // Spray emitters may sit under different vehicles, so each one looks up its own controller.
    const VehicleController* v = vehicleAbove(e->object());
    const float speed = v ? std::abs(v->speedKmh()) : 0.0f;
    e->playing = speed > 10.0f;
    // Full rate comes at 50 km/h and 25 km/h gives 0.5; as spray plays only above 10 km/h, it sets
    // in at about 0.2.
    e->rateScale = std::min(1.0f, speed / 50.0f);
  }
}
