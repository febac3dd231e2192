#pragma once
// Particle emitters: smoke, dust, sparks, confetti, rain. They live in game time (a paused game
// freezes them) and draw their randomness from their own stream seeded by the game's seed, so a
// run with the same seed makes the same particles and never shifts the game's own random choices.
// Nothing is simulated unless a renderer draws particles (setParticlesSimulated): a headless run
// only keeps the emitters' state (playing, bursts asked for).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/random.hpp"

namespace bg {

/// How a particle's colour meets the picture: added (fire, sparks, glow) or blended by alpha (smoke, dust).
enum class ParticleBlend { Additive, Alpha };
/// Where live particles stay: where they were born (smoke left behind) or moving with the emitter.
enum class ParticleSpace { World, Local };
/// The sprite's shape: a soft round puff, a small hard dot, a flat spinning flake (confetti, snow).
enum class ParticleShape { Soft, Dot, Flake };

/// Live particles allowed at once over every emitter: spawns past it are refused (and counted),
/// so a pile-up of effects costs a known, bounded amount per frame.
struct ParticleBudget {
  /// Most live particles at once.
  int cap = 20000;
  /// Live particles now.
  int live = 0;
  /// Spawns refused so far for want of room.
  long refused = 0;
};
/// The process's one budget.
ParticleBudget& particleBudget();

/// Whether emitters simulate: the window's renderer turns it on; headless runs leave it off.
void setParticlesSimulated(bool on);
/// Whether emitters simulate now.
bool particlesSimulated();

/// One live particle.
struct Particle {
  Vec3 position{0.0f};  ///< world space, or the emitter's local space
  /// Metres per second, in the same space as the position.
  Vec3 velocity{0.0f};
  /// Seconds lived, and seconds it lives in all.
  float age = 0, life = 1;
  float size = 1;  ///< this particle's share of the size over life
  float spin = 0;  ///< radians, for flakes
  /// Radians per second.
  float spinRate = 0;
  Color tint{1, 1, 1, 1};  ///< one of the emitter's tints (confetti colours)
};

/// Emits particles from its object: a steady rate while playing, plus bursts.
class ParticleEmitter : public Component {
public:
  // Scene fields.
  bool playing = true;    ///< emits at `rate` while true
  float rate = 10;        ///< particles per second while playing
  int burstOnPlay = 0;    ///< particles at once each time it starts playing (Play)
  int maxParticles = 500; ///< this emitter's own cap
  float lifetimeMin = 1, lifetimeMax = 2;  ///< seconds
  float speedMin = 1, speedMax = 2;        ///< metres per second
  float coneAngle = 25;   ///< degrees around `direction`
  Vec3 direction{0, 1, 0};  ///< in the object's frame
  float radius = 0;       ///< particles start within a sphere of this radius
  Vec3 gravity{0, 0, 0};  ///< world acceleration, m/s^2
  float drag = 0;         ///< share of speed lost per second
  float startSize = 0.3f, endSize = 0.6f;  ///< metres
  Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
  /// Each particle's colour is multiplied by one of these, picked at random; none: no tint.
  List<Color> tints;
  /// How its colour meets the picture.
  ParticleBlend blend = ParticleBlend::Alpha;
  /// Where its live particles stay.
  ParticleSpace space = ParticleSpace::World;
  /// The sprite's shape.
  ParticleShape shape = ParticleShape::Soft;
  float softness = 0.5f;  ///< metres over which a particle fades where it meets the scene; 0 cuts hard
  /// Multipliers the game sets while running (exhaust with the throttle).
  float rateScale = 1, sizeScale = 1, speedScale = 1;

  /// Bursts asked for so far (also headless, where nothing is simulated): what tests can read.
  int bursts = 0;

  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<ParticleEmitter>& b);

  /// Starts emitting at the rate, with burstOnPlay particles at once.
  void Play();
  /// Stops emitting; live particles live out their lives.
  void Stop();
  /// Emits n particles at once (at the next step); headless only counted.
  void Burst(int n);
  /// Drops every live particle at once.
  void Clear();

  /// Seeds the emitter's own random stream from the game's seed.
  void awake() override;
  /// Switched on (first or again): a new burst of `burstOnPlay` while playing.
  void onEnable() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;
  ParticleEmitter();
  ~ParticleEmitter() override;

  /// Advances every particle by dt seconds and emits what is due (update calls it while simulated).
  void step(float dt);
  /// The live particles.
  const std::vector<Particle>& particles() const { return particles_; }
  /// How many particles live.
  int liveCount() const { return static_cast<int>(particles_.size()); }
  /// Size and colour at a share of life t in 0..1, with a short fade-in so nothing pops.
  float sizeAt(const Particle& p, float t) const;
  /// Colour at a share of life t in 0..1.
  Color colorAt(float t) const;
  /// Restarts this emitter's random stream (tests; awake seeds it from the game's seed).
  void reseed(std::uint64_t seed) { rng_.reseed(seed); }

private:
  void spawn(int n);
  void dropAll();
  Random rng_;
  float carry_ = 0;  // fractional particles owed by the rate
  int pendingBurst_ = 0;
  std::vector<Particle> particles_;
};

/// One emitter to draw this frame: its particles, its frame for local space, and a sphere around them.
struct ParticleDraw {
  /// The emitter, whose particles are drawn.
  const ParticleEmitter* emitter = nullptr;
  glm::mat4 model{1.0f};  ///< identity for world space
  /// Centre of a sphere around its particles, in world space.
  Vec3 center{0.0f};
  /// Radius of that sphere.
  float radius = 0;
};
/// Every active, enabled emitter with live particles, in hierarchy order.
void collectParticleDraws(const Engine& engine, std::vector<ParticleDraw>& out);

/// One particle as the GPU gets it, 24 bytes: world position, size across in metres, colour at
/// its age (8 bits a channel, red in the lowest byte) and spin.
struct ParticleSprite {
  Vec3 position{0.0f};
  float size = 0;
  std::uint32_t rgba = 0;
  float spin = 0;
};
static_assert(sizeof(ParticleSprite) == 24, "the GPU reads sprites as packed 24-byte records");

/// The camera the sprites are sorted for.
struct SpriteView {
  glm::mat4 viewProj{1.0f};
  float pixelsPerMetre = 1;  // on screen, one metre across at a depth of one metre
  int width = 1, height = 1;
  float nearClip = 0.1f;
  /// The largest sprite drawn as a point (the GPU's point size limit).
  float maxPointPixels = 64;
};

/// A rectangle of the screen in pixels from its bottom left (as the GPU counts), empty until
/// something is added.
struct PixelRect {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  /// The squares added, each counted whole (overlaps and what lies off screen too): the work of
  /// shading them, in pixels.
  double area = 0;
  bool empty() const { return x1 < x0 || y1 < y0; }
  void add(float cx, float cy, float half) {
    x0 = std::min(x0, cx - half);
    y0 = std::min(y0, cy - half);
    x1 = std::max(x1, cx + half);
    y1 = std::max(y1, cy + half);
    area += 4.0 * static_cast<double>(half) * half;
  }
  void add(const PixelRect& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
    area += o.area;
  }
};

/// Puts the live particles of one emitter into sprites: those in front of the camera that reach
/// the screen. A sprite whose centre is on screen and that is at most `maxPointPixels` across goes
/// to `points` (one vertex each, the cheapest to rasterise); a larger one, or one whose centre is
/// off the edge (a point is dropped whole once its centre leaves the view), to `quads`. Flakes
/// need the room of their turned square, so their size is taken as 1.42 times theirs.
/// With `covered`, the rectangle of the screen the packed sprites reach grows to hold them.
void packSprites(const ParticleDraw& draw, const SpriteView& view, std::vector<ParticleSprite>& points,
                 std::vector<ParticleSprite>& quads, PixelRect* covered = nullptr);

/// The 8-bit colour of a sprite (channels clamped to 0..1).
std::uint32_t packColor(const Color& c);

template <> struct Codec<ParticleBlend> {
  static const char* type() { return "\"additive\" or \"alpha\""; }
  static void load(ParticleBlend& v, const Json& j, FieldLoad&);
  static Value get(const ParticleBlend& v) { return std::string(v == ParticleBlend::Additive ? "additive" : "alpha"); }
  static void set(ParticleBlend& v, const Value& x);
};
template <> struct Codec<ParticleSpace> {
  static const char* type() { return "\"world\" or \"local\""; }
  static void load(ParticleSpace& v, const Json& j, FieldLoad&);
  static Value get(const ParticleSpace& v) { return std::string(v == ParticleSpace::World ? "world" : "local"); }
  static void set(ParticleSpace& v, const Value& x);
};
template <> struct Codec<ParticleShape> {
  static const char* type() { return "\"soft\", \"dot\" or \"flake\""; }
  static void load(ParticleShape& v, const Json& j, FieldLoad&);
  static Value get(const ParticleShape& v);
  static void set(ParticleShape& v, const Value& x);
};

/// Checks an emitter's numbers once its scene fields are loaded: rates, sizes and times are not
/// negative, ranges are in order, the cone is 0..180 degrees. Empty when they hold.
FieldProblem particleFieldProblem(const ParticleEmitter& e);

}  // namespace bg
