#pragma once
// The physics module on Bullet: keeps bodies in step with the scene's rigid bodies and colliders,
// drives vehicles and joystick characters, delivers contacts after each step and answers ray casts.
#include <memory>

#include "platform/module.hpp"
#include "platform/physics.hpp"

namespace bg {

class BulletPhysics : public EngineModule, public PhysicsWorld {
public:
  explicit BulletPhysics(Engine& engine);
  ~BulletPhysics() override;
  BulletPhysics(const BulletPhysics&) = delete;
  BulletPhysics& operator=(const BulletPhysics&) = delete;

  void physicsStep(Engine& engine, float dt) override;
  void deliverContacts(Engine& engine) override;
  void uiEvents(Engine& engine) override;
  void sceneUnloading(Engine& engine) override;

  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) override;

  /// A contact delivered in the next contact step as if the physics had found it (test scripts):
  /// `other` touches `target` (its components and those of its rigid body's object get it); a
  /// trigger enter when `trigger`, a collision enter otherwise. The other's object is removed after.
  void injectContact(Object& target, Collider& other, bool trigger);

  /// Bodies and colliders in the world (for tests of the sync).
  int bodyCount() const;
  int staticCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bg
