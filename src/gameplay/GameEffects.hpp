#pragma once
// The effects a level shows: exhaust, wheel dust, collision sparks, the checkpoint burst, the
// completion confetti, the ambulance's flashing glow and the weather. Each drives particle
// emitters placed in the scene; what only changes how an emitter looks is skipped while nothing
// draws particles (headless), what the game reacts to (a collision, a gate) always counts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/particles.hpp"
#include "platform/physics.hpp"
#include "platform/ref.hpp"
#include "platform/registry.hpp"
#include "platform/vehicle.hpp"

/// Smoke from the tailpipe that thickens and grows with the throttle.
class ExhaustSmoke : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<ExhaustSmoke>& b);
  bg::Ref<bg::ParticleEmitter> emitter;
  float idleRate = 0.35f;  // share of the emitter's rate with the throttle closed
  float idleSize = 0.6f;   // share of its size with the throttle closed
  void update() override;

private:
  bg::Ref<bg::VehicleController> vehicle_;
};

/// Dust from a wheel while the bus moves off the road: over no mesh whose material is one of
/// `roads` (the road's meshes lie on the ground, so the ground under a wheel does not tell).
class WheelDust : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<WheelDust>& b);
  bg::Ref<bg::ParticleEmitter> emitter;
  bg::List<std::string> roads;
  float minSpeedKmh = 8.0f;
  void update() override;
  /// Whether a point lies over one of the road meshes (seen from above).
  bool overRoad(const bg::Vec3& p);

private:
  bg::Ref<bg::VehicleController> vehicle_;
  float sinceProbe_ = 1e9f;
  bool offRoad_ = false;
  std::uint64_t roadsSeen_ = 0;  // the hierarchy version the road list was made for
  std::vector<glm::mat4> roadInverse_;
};

/// Sparks and a puff where the bus hits something hard enough: the impulse of the hit (mass times
/// the speed the hit took away) over `threshold` newton seconds, at most once per `cooldown` s.
class CollisionSparks : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<CollisionSparks>& b);
  bg::Ref<bg::ParticleEmitter> sparks;
  bg::Ref<bg::ParticleEmitter> puff;
  float threshold = 4000.0f;
  int sparkCount = 60;
  int puffCount = 12;
  float cooldown = 0.5f;
  /// Hits over the threshold so far.
  int hits = 0;
  void fixedUpdate() override;
  void onCollisionEnter(const bg::Collision& collision) override;

private:
  bg::Vec3 lastVelocity_{0.0f};
  bg::Ref<bg::Rigidbody> body_;
  double lastHit_ = -1e9;
};

/// A burst where the bus passes a checkpoint gate. The emitter lives outside the gate, which the
/// game switches off once it is passed.
class GateBurst : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<GateBurst>& b);
  bg::Ref<bg::ParticleEmitter> emitter;
  std::string playerTag = "playerr";
  int count = 80;
  bg::Vec3 offset{0, 2.5f, 0};
  void onTriggerEnter(bg::Collider& other) override;
};

/// Confetti when the level is complete (its panel shows), with snow and glitter in the festive
/// look (while `festiveMarker`, an object of the festive look, is shown).
class LevelConfetti : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<LevelConfetti>& b);
  bg::ObjRef panel;
  bg::ObjRef festiveMarker;
  bg::Ref<bg::ParticleEmitter> confetti;
  bg::Ref<bg::ParticleEmitter> snow;
  bg::Ref<bg::ParticleEmitter> glitter;
  int count = 400;
  /// The celebration is thrown where the first active object of this tag is (the bus); empty: here.
  std::string followTag = "Player";
  /// Completions celebrated so far.
  int celebrations = 0;
  void update() override;
  /// Throws the confetti now (the showcase steps onto it).
  void Celebrate();

private:
  bool shown_ = false;
};

/// A light that flashes between two colours as soft glows (the ambulance's beacon).
class FlashingGlow : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<FlashingGlow>& b);
  bg::Ref<bg::ParticleEmitter> emitter;
  bg::Color colorA{1.0f, 0.1f, 0.1f, 1.0f};
  bg::Color colorB{0.15f, 0.3f, 1.0f, 1.0f};
  float interval = 0.35f;  // seconds per colour
  void update() override;

private:
  float clock_ = 0;
  int phase_ = -1;
};

/// The level's weather: rain (drops around the camera, spray off the wheels) and light fog. Both
/// off unless the scene asks for them, for all levels or for the listed ones.
class Weather : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Weather>& b);
  bool rain = false;
  bool fog = false;
  float fogDensity = 0.006f;
  bg::Color fogColor{0.68f, 0.71f, 0.75f, 1.0f};
  /// Level indexes the weather applies to; empty: every level of the scene.
  bg::List<int> levels;
  bg::Ref<bg::ParticleEmitter> drops;
  bg::List<bg::Ref<bg::ParticleEmitter>> spray;
  bg::Vec3 dropsAbove{0, 12, 8};  // where the drops fall from, in the camera's frame
  /// Whether the weather is on in this level (set at start).
  bool active = false;
  void start() override;
  void lateUpdate() override;
};
