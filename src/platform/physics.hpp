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
  FreezeNone = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};


/// A body that physics moves (dynamic) or that only code moves (kinematic).
class Rigidbody : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Rigidbody>& b);
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;

  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);
  std::uint32_t constraints() const { return constraints_; }
  void setConstraints(std::uint32_t c);
  Vec3 velocity() const { return velocity_; }
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const { return angularVelocity_; }
  void setAngularVelocity(const Vec3& v);

  // Physics module side.
  std::uint64_t stateVersion() const { return version_; }
  void setVelocityFromPhysics(const Vec3& v, const Vec3& w) {
    velocity_ = v;
    angularVelocity_ = w;
  }
  /// Loaded from the scene file's "isKinematic" and "constraints" fields.
  bool sceneKinematic = false;
  int sceneConstraints = 0;
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~Rigidbody() override;
  static LiveSet<Rigidbody>& live();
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
  bool isTrigger = false;
  Vec3 center{0, 0, 0};
  /// The rigid body on this object or its nearest parent, or nullptr (a static collider).
  Rigidbody* attachedRigidbody() const;
  Object& gameObject() const { return object(); }
  const std::string& tag() const { return object().tag; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  ~Collider() override;
  /// Colliders taking part in physics: enabled on active objects.
  static LiveSet<Collider>& live();
  std::uint64_t liveSerial = 0;
};

class BoxCollider : public Collider {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<BoxCollider>& b);
  Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<SphereCollider>& b);
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<CapsuleCollider>& b);
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  float distance = 0;
};

/// What the game asks of the physics world; the composition root installs the backend.
class PhysicsWorld {
public:
  virtual ~PhysicsWorld() = default;
  /// Closest hit against the default ray layers (triggers excluded) within maxDistance.
  virtual bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) = 0;
  /// A debug line; headless runs ignore it.
  virtual void drawLine(const Vec3& /*from*/, const Vec3& /*to*/, const Color& /*color*/) {}
};

namespace Physics {
bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);
void drawLine(const Vec3& from, const Vec3& to, const Color& color);
void install(PhysicsWorld* world);
PhysicsWorld* world();
}  // namespace Physics

}  // namespace bg
