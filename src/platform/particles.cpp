/*
 * Simulates particle effects on the CPU and turns the live particles into sprites for a renderer.
 * Emitters register in a process-wide set, and one switch decides whether they take part in the
 * update pass. When it is on, update hands the frame time to step, which ages and moves particles
 * and then has spawn add new ones within the emitter's limit and a shared budget. For drawing,
 * collectParticleDraws lists the emitters with something to show, and packSprites splits one
 * entry's visible particles into points and quads.
 */
#include "platform/particles.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "platform/value.hpp"

namespace bg {

namespace {
// While this is off, Burst only counts and update returns at once.
bool gSimulated = false;

// Every emitter of the process: headless, nothing is simulated and they sit out the update pass;
// a renderer that starts (or stops) drawing them brings them back (or sends them out). The lock
// covers tests that build scenes on several threads.
std::mutex& emittersMutex() {
  static std::mutex m;
  return m;
}
// The pointers own nothing: the constructor adds an emitter and the destructor takes it out, both
// under emittersMutex, so no entry outlives its emitter.
std::unordered_set<ParticleEmitter*>& allEmitters() {
  static std::unordered_set<ParticleEmitter*> set;
  return set;
}

std::string textOf(const Json& j, const char* what) {
  if (!j.is_string()) throw FieldError(std::string("expected ") + what);
  return j.get<std::string>();
}
std::string textOf(const Value& x, const char* what) {
  if (auto* s = std::get_if<std::string>(&x)) return *s;
  throw FieldError(std::string("expected ") + what);
}

ParticleBlend blendOf(const std::string& s) {
  if (s == "additive") return ParticleBlend::Additive;
  if (s == "alpha") return ParticleBlend::Alpha;
  throw FieldError("expected \"additive\" or \"alpha\", got \"" + s + "\"");
}
ParticleSpace spaceOf(const std::string& s) {
  if (s == "world") return ParticleSpace::World;
  if (s == "local") return ParticleSpace::Local;
  throw FieldError("expected \"world\" or \"local\", got \"" + s + "\"");
}
ParticleShape shapeOf(const std::string& s) {
  if (s == "soft") return ParticleShape::Soft;
  if (s == "dot") return ParticleShape::Dot;
  if (s == "flake") return ParticleShape::Flake;
  throw FieldError("expected \"soft\", \"dot\" or \"flake\", got \"" + s + "\"");
}

// A direction within `cone` radians of axis, spread evenly over the cap of the sphere.
Vec3 inCone(Random& rng, const Vec3& axis, float cone) {
  // The area of a spherical cap grows linearly with its height, so an evenly drawn z gives evenly
  // spread directions. A cone of 0 leaves z = 1 and r = 0, exactly the axis; 180 degrees gives
  // cosMax = -1 and so the whole sphere.
  const float cosMax = std::cos(cone);
  const float z = 1.0f - rng.unit() * (1.0f - cosMax);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  const float phi = rng.range(0.0f, 6.2831853f);
  const Vec3 a = glm::length(axis) > 1e-6f ? glm::normalize(axis) : kUp;
  // Close to vertical the cross product with kUp shrinks towards zero and could not be normalized,
  // so kRight stands in.
  const Vec3 t = std::abs(a.y) < 0.99f ? glm::normalize(glm::cross(a, kUp)) : kRight;
  const Vec3 b = glm::cross(a, t);
  return a * z + t * (r * std::cos(phi)) + b * (r * std::sin(phi));
}

Vec3 inSphere(Random& rng, float radius) {
  if (radius <= 0) return Vec3(0);
  // Points are drawn in the cube and kept only inside the ball, which spreads them evenly through
  // its volume. About 52% of draws land inside, so all eight miss roughly 0.3% of the time, and
  // the centre is returned then.
  for (int i = 0; i < 8; ++i) {
    const Vec3 p(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p * radius;
  }
  return Vec3(0);
}

std::uint64_t hashName(const Object& o) {
  // FNV-1a over the object's path: the same emitter gets the same stream in every run.
  std::uint64_t h = 1469598103934665603ull;
  // The cast to unsigned char makes non-ASCII names hash alike whether or not the platform's char
  // is signed.
  for (const Object* p = &o; p; p = p->parent())
    for (char c : p->name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}
}  // namespace

// The count of live particles here covers all emitters: spawn adds to it, step and dropAll
// subtract. Code that changes the size of particles_ elsewhere has to adjust it too.
ParticleBudget& particleBudget() {
  static ParticleBudget b;
  return b;
}

void setParticlesSimulated(bool on) {
  // Held for the whole walk, so an emitter being destroyed on another thread waits in its
  // destructor until its pointer is no longer in use.
  std::lock_guard lock(emittersMutex());
  if (gSimulated == on) return;
  gSimulated = on;
  for (ParticleEmitter* e : allEmitters()) e->skipHook(kHookUpdate, !on);
}
bool particlesSimulated() { return gSimulated; }

// In these load and set functions the text is parsed before the assignment, so a FieldError leaves
// the old value in place.
void Codec<ParticleBlend>::load(ParticleBlend& v, const Json& j, FieldLoad&) { v = blendOf(textOf(j, type())); }
void Codec<ParticleBlend>::set(ParticleBlend& v, const Value& x) { v = blendOf(textOf(x, type())); }
void Codec<ParticleSpace>::load(ParticleSpace& v, const Json& j, FieldLoad&) { v = spaceOf(textOf(j, type())); }
void Codec<ParticleSpace>::set(ParticleSpace& v, const Value& x) { v = spaceOf(textOf(x, type())); }
void Codec<ParticleShape>::load(ParticleShape& v, const Json& j, FieldLoad&) { v = shapeOf(textOf(j, type())); }
void Codec<ParticleShape>::set(ParticleShape& v, const Value& x) { v = shapeOf(textOf(x, type())); }
Value Codec<ParticleShape>::get(const ParticleShape& v) {
  // Any value other than Soft and Dot reads as "flake"; a new shape needs a branch here as well as
  // in shapeOf.
  return std::string(v == ParticleShape::Soft ? "soft" : v == ParticleShape::Dot ? "dot" : "flake");
}

// Reports only the first problem found, and a default FieldProblem when there is none.
FieldProblem particleFieldProblem(const ParticleEmitter& e) {
  const std::pair<const char*, float> nonNegative[] = {
      {"rate", e.rate},           {"lifetimeMin", e.lifetimeMin}, {"speedMin", e.speedMin}, {"radius", e.radius},
      {"drag", e.drag},           {"startSize", e.startSize},     {"endSize", e.endSize},   {"softness", e.softness},
      {"rateScale", e.rateScale}, {"sizeScale", e.sizeScale},     {"speedScale", e.speedScale}};
  for (const auto& [name, v] : nonNegative)
    if (v < 0) return {name, "must not be negative, got " + describe(Value(v))};
  if (e.lifetimeMax < e.lifetimeMin) return {"lifetimeMax", "must not be less than lifetimeMin"};
  // Needed besides the order check: a minimum and maximum of 0 are in order, yet give no lifetime.
  if (e.lifetimeMax <= 0) return {"lifetimeMax", "must be more than 0: a particle needs a life"};
  if (e.speedMax < e.speedMin) return {"speedMax", "must not be less than speedMin"};
  if (e.coneAngle < 0 || e.coneAngle > 180) return {"coneAngle", "must be 0 to 180 degrees, got " + describe(Value(e.coneAngle))};
  if (e.burstOnPlay < 0) return {"burstOnPlay", "must not be negative"};
  if (e.maxParticles < 0 || e.maxParticles > 100000) return {"maxParticles", "must be 0 to 100000"};
  return {};
}

void ParticleEmitter::describe(ClassBuilder<ParticleEmitter>& b) {
  // particleFieldProblem spells the field names the same way, so a rename has to be made in both
  // places.
  b.field("playing", &ParticleEmitter::playing)
      .field("rate", &ParticleEmitter::rate)
      .field("burstOnPlay", &ParticleEmitter::burstOnPlay)
      .field("maxParticles", &ParticleEmitter::maxParticles)
      .field("lifetimeMin", &ParticleEmitter::lifetimeMin)
      .field("lifetimeMax", &ParticleEmitter::lifetimeMax)
      .field("speedMin", &ParticleEmitter::speedMin)
      .field("speedMax", &ParticleEmitter::speedMax)
      .field("coneAngle", &ParticleEmitter::coneAngle)
      .field("direction", &ParticleEmitter::direction)
      .field("radius", &ParticleEmitter::radius)
      .field("gravity", &ParticleEmitter::gravity)
      .field("drag", &ParticleEmitter::drag)
      .field("startSize", &ParticleEmitter::startSize)
      .field("endSize", &ParticleEmitter::endSize)
      .field("startColor", &ParticleEmitter::startColor)
      .field("endColor", &ParticleEmitter::endColor)
      .field("tints", &ParticleEmitter::tints)
      .field("blend", &ParticleEmitter::blend)
      .field("space", &ParticleEmitter::space)
      .field("shape", &ParticleEmitter::shape)
      .field("softness", &ParticleEmitter::softness)
      .field("rateScale", &ParticleEmitter::rateScale)
      .field("sizeScale", &ParticleEmitter::sizeScale)
      .field("speedScale", &ParticleEmitter::speedScale)
      .field("bursts", &ParticleEmitter::bursts)
      .method("Play", &ParticleEmitter::Play)
      .method("Stop", &ParticleEmitter::Stop)
      .method("Burst", &ParticleEmitter::Burst)
      .method("Clear", &ParticleEmitter::Clear)
      .check(&particleFieldProblem);
}

// Mixing the engine's seed with the path hash gives emitters at different paths their own streams,
// repeatable for the same seed.
void ParticleEmitter::awake() { rng_.reseed(engine().random().seed() ^ hashName(object())); }

void ParticleEmitter::onEnable() {
  if (playing && burstOnPlay > 0) Burst(burstOnPlay);
}

void ParticleEmitter::Play() {
  // Only the change from stopped to playing bursts; calling Play again on a playing emitter adds
  // nothing.
  if (!playing && burstOnPlay > 0) Burst(burstOnPlay);
  playing = true;
}

// Ends only the steady emission: live particles finish their lives, and a burst already pending
// still comes out in the next step.
void ParticleEmitter::Stop() { playing = false; }

void ParticleEmitter::Burst(int n) {
  if (n <= 0) return;
  ++bursts;
  // Headless nothing is simulated, so nothing is owed either: a burst later is a fresh one.
  if (gSimulated) pendingBurst_ = std::min(pendingBurst_ + n, maxParticles);
}

void ParticleEmitter::Clear() {
  dropAll();
  pendingBurst_ = 0;
  carry_ = 0;
}

void ParticleEmitter::dropAll() {
  // The budget is given back before the array is emptied, because the size is what says how much
  // to return.
  particleBudget().live -= static_cast<int>(particles_.size());
  particles_.clear();
}

void ParticleEmitter::onDisable() {
  // A switched-off effect shows nothing; it starts afresh when switched on again.
  Clear();
}
// The destructor calls dropAll again, which then finds an empty array and subtracts nothing twice.
void ParticleEmitter::onDestroy() { dropAll(); }
ParticleEmitter::ParticleEmitter() {
  std::lock_guard lock(emittersMutex());
  // Registering and reading gSimulated under one lock keeps setParticlesSimulated from switching
  // in between and leaving this emitter with the old setting.
  allEmitters().insert(this);
  skipHook(kHookUpdate, !gSimulated);
}

ParticleEmitter::~ParticleEmitter() {
  {
    std::lock_guard lock(emittersMutex());
    allEmitters().erase(this);
  }
  dropAll();
}

void ParticleEmitter::update() {
  if (!gSimulated) return;
  step(engine().time().deltaTime());
}

void ParticleEmitter::step(float dt) {
  // With time standing still, a pending burst is kept for the next step that moves.
  if (dt <= 0) return;
  // Age and move; the dead are swapped out, which keeps the array dense for drawing.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  std::size_t n = particles_.size();
  for (std::size_t i = 0; i < n;) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The index stays put, so the particle moved in from the end is aged and moved in this same
      // pass.
      p = particles_[n - 1];
      --n;
      continue;
    }
    // Velocity changes before position uses it. With drag 0.5 and dt 0.1, keep is 0.95; its floor
    // of 0 makes a very large drag stop a particle instead of reversing it.
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.spin += p.spinRate * dt;
    ++i;
  }
  particleBudget().live -= static_cast<int>(particles_.size() - n);
  particles_.resize(n);

  // Taken whether or not the emitter is playing, so Burst also works on a stopped one.
  int due = pendingBurst_;
  pendingBurst_ = 0;
  if (playing) {
    // Fractions carry over between steps: a rate of 30 at 60 steps a second adds 0.5 each time, so
    // one particle is due every second step.
    carry_ += rate * rateScale * dt;
    const float whole = std::floor(carry_);
    carry_ -= whole;
    // Capped before the cast, since converting a float too large for int is undefined.
    due += static_cast<int>(std::min(whole, 1.0e6f));
  }
  if (due > 0) spawn(due);
}

void ParticleEmitter::spawn(int n) {
  ParticleBudget& budget = particleBudget();
  const int room = std::min(maxParticles - liveCount(), budget.cap - budget.live);
  if (n > room) {
    // Room is negative when a limit was lowered below the live count. With n = 10, a room of 4
    // refuses 6, and a room of -3 refuses 10, not 13.
    budget.refused += n - std::max(room, 0);
    n = room;
  }
  if (n <= 0) return;
  const Object& o = object();
  const bool world = space == ParticleSpace::World;
  // World particles are stored in world coordinates and stay behind when the object moves. Local
  // ones start around the origin, and the object's matrix is applied only for drawing, so they
  // follow it.
  const Quat rot = world ? o.rotation() : Quat(1, 0, 0, 0);
  const Vec3 origin = world ? o.position() : Vec3(0);
  const Vec3 axis = rot * direction;
  const float cone = glm::radians(coneAngle);
  particles_.reserve(particles_.size() + static_cast<std::size_t>(n));
  // Each draw advances rng_, so adding or removing one changes the later particles for the same
  // seed.
  for (int i = 0; i < n; ++i) {
    Particle p;
    p.position = origin + rot * inSphere(rng_, radius);
    p.velocity = inCone(rng_, axis, cone) * (rng_.range(speedMin, std::max(speedMin, speedMax)) * speedScale);
    p.life = rng_.range(lifetimeMin, std::max(lifetimeMin, lifetimeMax));
    // packSprites divides age by life, so a life of 0 must not get through.
    if (p.life <= 0) p.life = 0.01f;
    p.size = rng_.range(0.75f, 1.25f);
    p.spin = rng_.range(0.0f, 6.2831853f);
    p.spinRate = rng_.range(-6.0f, 6.0f);
    if (!tints.items.empty()) p.tint = tints.items[static_cast<std::size_t>(rng_.range(0, static_cast<int>(tints.items.size()) - 1))];
    particles_.push_back(p);
  }
  budget.live += n;
}

// The share of life t runs from 0 to 1. Sizes 0.2 to 1.0 at t = 0.5 give 0.6, which p.size and
// sizeScale then multiply. packSprites repeats this formula inline, so change both together.
float ParticleEmitter::sizeAt(const Particle& p, float t) const {
  return (startSize + (endSize - startSize) * t) * p.size * sizeScale;
}

Color ParticleEmitter::colorAt(float t) const {
  Color c = startColor + (endColor - startColor) * t;
  // Fades in over the first twelfth of life: at t = 0.05 the alpha is multiplied by 0.6.
  c.a *= std::min(1.0f, t * 12.0f);
  return c;
}

void collectParticleDraws(const Engine& engine, std::vector<ParticleDraw>& out) {
  out.clear();
  for (ParticleEmitter* e : engine.liveObjectsOfType<ParticleEmitter>()) {
    if (!e->enabled() || e->particles().empty()) continue;
    ParticleDraw d;
    d.emitter = e;
    const bool local = e->space == ParticleSpace::Local;
    if (local) d.model = e->object().localToWorld();
    // Starting inverted lets the first particle set both corners; the emptiness check above
    // ensures there is one.
    Vec3 lo(1e30f), hi(-1e30f);
    float biggest = 0;
    for (const Particle& p : e->particles()) {
      lo = glm::min(lo, p.position);
      hi = glm::max(hi, p.position);
      biggest = std::max(biggest, p.size);
    }
    const Vec3 c = (lo + hi) * 0.5f;
    // Size runs straight from start to end, so the larger end bounds it at every age.
    const float grow = std::max(e->startSize, e->endSize) * biggest * e->sizeScale;
    d.center = local ? Vec3(d.model * glm::vec4(c, 1.0f)) : c;
    float scale = 1;
    // The columns' lengths are the scales along the model's axes; the largest one is applied to
    // the radius.
    if (local) scale = std::max({glm::length(Vec3(d.model[0])), glm::length(Vec3(d.model[1])), glm::length(Vec3(d.model[2]))});
    d.radius = (glm::length(hi - lo) * 0.5f + grow) * scale;
    out.push_back(d);
  }
}

std::uint32_t packColor(const Color& c) {
  // Adding 0.5 rounds to nearest, so 0.5 becomes 128. Red takes the lowest byte and alpha the
  // highest: opaque red packs to 0xFF0000FF.
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

void packSprites(const ParticleDraw& draw, const SpriteView& view, std::vector<ParticleSprite>& points,
                 std::vector<ParticleSprite>& quads, PixelRect* covered) {
  const ParticleEmitter& e = *draw.emitter;
  const std::vector<Particle>& all = e.particles();
  if (all.empty()) return;
  const bool local = e.space == ParticleSpace::Local;
  const glm::mat4 toClip = local ? view.viewProj * draw.model : view.viewProj;
  // This factor enlarges the pixel size used for culling, the point limit and the covered area,
  // but not the size stored in the sprite.
  const float room = e.shape == ParticleShape::Flake ? 1.42f : 1.0f;
  const float halfW = 0.5f * static_cast<float>(view.width), halfH = 0.5f * static_cast<float>(view.height);
  // Everything that is the same for the emitter's particles is worked out once: this runs for
  // every live particle every frame on the game's thread. Size and colour are straight lines in
  // the share of life (sizeAt, colorAt), so each is a start and a slope here.
  const float size0 = e.startSize * e.sizeScale, sizeSlope = (e.endSize - e.startSize) * e.sizeScale;
  const Color colour0 = e.startColor, colourSlope = e.endColor - e.startColor;
  const float pixelsPerSize = room * view.pixelsPerMetre;
  // Equal to one over the width or height: at 800 pixels wide, a 40 pixel sprite reaches 0.05 past
  // its centre, so it is skipped only once its centre passes 1.05.
  const float toRx = 0.5f / halfW, toRy = 0.5f / halfH;
  const glm::vec4 c0 = toClip[0], c1 = toClip[1], c2 = toClip[2], c3 = toClip[3];
  PixelRect area;
  for (const Particle& p : all) {
    const glm::vec4 clip = c0 * p.position.x + c1 * p.position.y + c2 * p.position.z + c3;
    if (clip.w < view.nearClip) continue;  // behind the camera or too close to see
    const float t = std::min(p.age / p.life, 1.0f);
    const float size = (size0 + sizeSlope * t) * p.size;
    const float invW = 1.0f / clip.w;
    const float pixels = size * pixelsPerSize * invW;
    const float x = clip.x * invW, y = clip.y * invW;
    // Half the sprite in the view's -1..1 units on each axis.
    const float ax = std::abs(x), ay = std::abs(y);
    if (ax - pixels * toRx > 1.0f || ay - pixels * toRy > 1.0f || clip.z > clip.w) continue;
    Color c = (colour0 + colourSlope * t) * p.tint;
    c.a *= std::min(1.0f, t * 12.0f);  // the fade-in colorAt gives
    // A sprite whose centre is outside the view but whose edge reaches in goes to the quads,
    // however small it is.
    const bool point = pixels <= view.maxPointPixels && ax <= 1.0f && ay <= 1.0f;
    ParticleSprite s;
    s.position = local ? Vec3(draw.model * glm::vec4(p.position, 1.0f)) : p.position;
    s.size = size;
    s.rgba = packColor(c);
    s.spin = p.spin;
    (point ? points : quads).push_back(s);
    if (covered) area.add((x + 1.0f) * halfW, (y + 1.0f) * halfH, 0.5f * pixels);
  }
  // Sprites are appended and the area is merged in, so results of several draws can gather in the
  // same outputs; covered may be null.
  if (covered && !area.empty()) covered->add(area);
}

}  // namespace bg
