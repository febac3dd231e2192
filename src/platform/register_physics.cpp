/*
 * Makes the body, collider, vehicle, navigation and animator classes known to the registry; each
 * call builds a description from the type's own describe, if it has one, and stores it when the
 * builder goes out of scope.
 */
#include "platform/animator.hpp"
#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/register_platform.hpp"
#include "platform/vehicle.hpp"

namespace bg {

void registerPhysicsComponents(Registry& reg) {
  registerClass<Rigidbody>(reg, "Rigidbody");
  registerClass<BoxCollider>(reg, "BoxCollider");
  registerClass<SphereCollider>(reg, "SphereCollider");
  registerClass<CapsuleCollider>(reg, "CapsuleCollider");
  registerClass<VehicleController>(reg, "VehicleController");
  registerClass<VehicleAnimation>(reg, "VehicleAnimation");
  registerClass<JoystickDrive>(reg, "JoystickDrive");
  registerClass<NavAgent>(reg, "NavAgent");
  registerClass<Animator>(reg, "Animator");
  registerClass<NavSurface>(reg, "NavSurface");
}

}  // namespace bg
