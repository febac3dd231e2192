/*
 * Keeps the physics state that game code sets and hands it to whichever backend is installed.
 * Scene fields load through the describe functions, awake copies the kinematic flag and
 * constraints into the private state, and later setters raise a version number so the backend can
 * notice the change. Enabled bodies and colliders register in per-type live sets. Ray casts and
 * debug lines are forwarded through one process-wide world pointer.
 */
#include "platform/physics.hpp"
#include "platform/registry.hpp"

#include <stdexcept>

namespace bg {

void Rigidbody::awake() {
  kinematic_ = sceneKinematic;
  // Keeps only bits 1 to 6 (mask 126): a scene value of 3 becomes 2, FreezePositionX alone.
  constraints_ = static_cast<std::uint32_t>(sceneConstraints) & FreezeAll;
}

void Rigidbody::setKinematic(bool on) {
  // Setting the same mode again must neither clear the velocities nor raise the version.
  if (kinematic_ == on) return;
  kinematic_ = on;
  if (on) {
    velocity_ = Vec3(0);
    angularVelocity_ = Vec3(0);
  }
  ++version_;
}

void Rigidbody::setConstraints(std::uint32_t c) {
  constraints_ = c & FreezeAll;
  ++version_;
}

void Rigidbody::setVelocity(const Vec3& v) {
  velocity_ = v;
  ++version_;
}

void Rigidbody::setAngularVelocity(const Vec3& v) {
  angularVelocity_ = v;
  ++version_;
}

LiveSet<Rigidbody>& Rigidbody::live() {
  static LiveSet<Rigidbody> set;
  return set;
}
void Rigidbody::onEnable() { live().add(this); }
void Rigidbody::onDisable() { live().remove(this); }
void Rigidbody::onDestroy() { live().remove(this); }
// Removal may already have happened on disable or destroy, so it has to tolerate an absent body.
Rigidbody::~Rigidbody() { live().remove(this); }

LiveSet<Collider>& Collider::live() {
  static LiveSet<Collider> set;
  return set;
}
void Collider::onEnable() { live().add(this); }
void Collider::onDisable() { live().remove(this); }
void Collider::onDestroy() { live().remove(this); }
Collider::~Collider() { live().remove(this); }

Rigidbody* Collider::attachedRigidbody() const {
  // Starts at the collider's own object, so a body there wins over one on a parent.
  for (Object* o = &object(); o; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody>()) return rb;
  return nullptr;
}

namespace Physics {
namespace {
PhysicsWorld* g_world = nullptr;
}
// Stores the pointer without taking ownership; the caller must install nullptr before the world is
// destroyed.
void install(PhysicsWorld* w) { g_world = w; }
PhysicsWorld* world() { return g_world; }
bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
  if (!g_world) throw std::logic_error("ray cast without a physics world");
  return g_world->raycast(origin, direction, maxDistance, hit);
}
void drawLine(const Vec3& from, const Vec3& to, const Color& color) {
  // Unlike a ray cast, a line has no result to miss, so having no world is fine.
  if (g_world) g_world->drawLine(from, to, color);
}
}  // namespace Physics

void Rigidbody::describe(ClassBuilder<Rigidbody>& b) {
  b.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::sceneKinematic)
      .field("constraints", &Rigidbody::sceneConstraints);
}

void Collider::describe(ClassBuilder<Collider>& b) {
  b.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

void BoxCollider::describe(ClassBuilder<BoxCollider>& b) {
  b.inherit<Collider>().field("size", &BoxCollider::size);
}

void SphereCollider::describe(ClassBuilder<SphereCollider>& b) {
  b.inherit<Collider>().field("radius", &SphereCollider::radius);
}

void CapsuleCollider::describe(ClassBuilder<CapsuleCollider>& b) {
  b.inherit<Collider>()
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

}  // namespace bg
