#pragma once
// Rigid bodies, colliders and ray casts as the game sees them; a physics module (Bullet) moves them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/live_set.hpp"

namespace bg {

/// Per-axis freezing of a rigid body (combine with |).
enum RigidbodyConstraints : std::uint32_t {
  /// No axis frozen.
  FreezeNone = 0,
  /// Frozen position along world x (likewise Y and Z below).
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  /// Frozen rotation about world x (likewise Y and Z below).
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  /// Every position axis, every rotation axis, or both.
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};


/// A body that physics moves (dynamic) or that only code moves (kinematic).
class Rigidbody : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Rigidbody>& b);
  /// Mass in kilograms; only relative masses matter in a contact.
  float mass = 1.0f;
  /// Linear damping, the share of speed lost per second (0: none; kept below 1).
  float drag = 0.0f;
  /// Angular damping, likewise for turning.
  float angularDrag = 0.05f;
  /// Whether gravity pulls the body.
  bool useGravity = true;

  /// A kinematic body moves only where code puts it; physics neither pushes nor drops it.
  bool isKinematic() const { return kinematic_; }
  /// Switching to kinematic stops the body (velocities to zero); the backend picks it up next step.
  void setKinematic(bool on);
  /// The frozen axes (RigidbodyConstraints bits).
  std::uint32_t constraints() const { return constraints_; }
  /// Freezes the axes in c (bits outside FreezeAll are dropped).
  void setConstraints(std::uint32_t c);
  /// Linear velocity in m/s, as of the last physics step or setVelocity.
  Vec3 velocity() const { return velocity_; }
  /// Sets the linear velocity; the backend applies it before the next step.
  void setVelocity(const Vec3& v);
  /// Angular velocity in radians per second.
  Vec3 angularVelocity() const { return angularVelocity_; }
  /// Sets the angular velocity; the backend applies it before the next step.
  void setAngularVelocity(const Vec3& v);

  // Physics module side.
  /// Grows with every change made by code (kinematic, constraints, velocities), so the backend copies only what changed.
  std::uint64_t stateVersion() const { return version_; }
  /// The backend's report of the velocities after a step; it does not bump stateVersion.
  void setVelocityFromPhysics(const Vec3& v, const Vec3& w) {
    velocity_ = v;
    angularVelocity_ = w;
  }
  /// Loaded from the scene file's "isKinematic" and "constraints" fields.
  bool sceneKinematic = false;
  /// Freeze bits as the scene file gives them; awake applies them.
  int sceneConstraints = 0;
  /// Applies the scene's kinematic flag and constraints.
  void awake() override;
  /// Joins live() while enabled on an active object, and leaves it again on disable, removal or destruction.
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~Rigidbody() override;
  /// Bodies taking part in physics: enabled on active objects.
  static LiveSet<Rigidbody>& live();
  /// Set by live() on joining, so a backend tells a new body from a removed one at the same address.
  std::uint64_t liveSerial = 0;

private:
  bool kinematic_ = false;
  std::uint32_t constraints_ = FreezeNone;
  Vec3 velocity_{0, 0, 0}, angularVelocity_{0, 0, 0};
  std::uint64_t version_ = 0;
};

/// A collision shape on an object; a trigger reports entries instead of colliding.
class Collider : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Collider>& b);
  /// A trigger reports entries and exits to the scripts and never pushes anything.
  bool isTrigger = false;
  /// Shape centre in the object's local space.
  Vec3 center{0, 0, 0};
  /// The rigid body on this object or its nearest parent, or nullptr (a static collider).
  Rigidbody* attachedRigidbody() const;
  /// The object the collider sits on (the name contact handlers use).
  Object& gameObject() const { return object(); }
  /// The object's tag, tested by contact handlers.
  const std::string& tag() const { return object().tag; }

  /// Joins live() while enabled on an active object, and leaves it again on disable, removal or destruction.
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~Collider() override;
  /// Colliders taking part in physics: enabled on active objects.
  static LiveSet<Collider>& live();
  /// Set by live() on joining, so a backend tells a new collider from a removed one at the same address.
  std::uint64_t liveSerial = 0;
};

/// A box of size (local units, before the object's scale) around center.
class BoxCollider : public Collider {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<BoxCollider>& b);
  /// Full edge lengths in local units.
  Vec3 size{1, 1, 1};
};

/// A sphere of radius around center.
class SphereCollider : public Collider {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<SphereCollider>& b);
  /// Radius in local units (the largest scale axis applies).
  float radius = 0.5f;
};

/// A capsule: a cylinder of height (caps included) with round ends, along direction.
class CapsuleCollider : public Collider {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<CapsuleCollider>& b);
  /// Radius of the cylinder and its caps.
  float radius = 0.5f;
  /// Full height, caps included.
  float height = 2.0f;
  int direction = 1;  ///< 0 = x, 1 = y, 2 = z
};

/// The nearest thing a ray met.
struct RaycastHit {
  /// The collider hit.
  Collider* collider = nullptr;
  /// The world point hit.
  Vec3 point{0, 0, 0};
  /// Distance from the ray's origin along its direction.
  float distance = 0;
};

/// What the game asks of the physics world; the composition root installs the backend.
class PhysicsWorld {
public:
  /// Backends outlive their install; the world is taken out again before it goes.
  virtual ~PhysicsWorld() = default;
  /// Closest hit against the default ray layers (triggers excluded) within maxDistance.
  virtual bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) = 0;
  /// A debug line; headless runs ignore it.
  virtual void drawLine(const Vec3& /*from*/, const Vec3& /*to*/, const Color& /*color*/) {}
};

namespace Physics {
/// Closest hit from the installed world; throws std::logic_error when none is installed.
bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);
/// A debug line from the installed world, if any.
void drawLine(const Vec3& from, const Vec3& to, const Color& color);
/// Installs the backend (nullptr takes it out again).
void install(PhysicsWorld* world);
/// The installed backend, or nullptr.
PhysicsWorld* world();
}  // namespace Physics

}  // namespace bg
