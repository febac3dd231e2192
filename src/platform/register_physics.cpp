#include "platform/animator.hpp"
#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/register_platform.hpp"
#include "platform/vehicle.hpp"

namespace bg {

void registerPhysicsComponents(Registry& reg) {
  ClassBuilder<Rigidbody>(reg, "Rigidbody", true)
      .field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::sceneKinematic)
      .field("constraints", &Rigidbody::sceneConstraints);
  ClassBuilder<BoxCollider>(reg, "BoxCollider", true)
      .field("isTrigger", &BoxCollider::isTrigger)
      .field("center", &BoxCollider::center)
      .field("size", &BoxCollider::size);
  ClassBuilder<SphereCollider>(reg, "SphereCollider", true)
      .field("isTrigger", &SphereCollider::isTrigger)
      .field("center", &SphereCollider::center)
      .field("radius", &SphereCollider::radius);
  ClassBuilder<CapsuleCollider>(reg, "CapsuleCollider", true)
      .field("isTrigger", &CapsuleCollider::isTrigger)
      .field("center", &CapsuleCollider::center)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
  ClassBuilder<VehicleController>(reg, "VehicleController", true)
      .field("driveAxis", &VehicleController::driveAxis)
      .field("steerAxis", &VehicleController::steerAxis)
      .field("maxSpeedKmh", &VehicleController::maxSpeedKmh)
      .field("maxSteerDegrees", &VehicleController::maxSteerDegrees)
      .field("joystick", &VehicleController::joystick);
  ClassBuilder<VehicleAnimation>(reg, "VehicleAnimation", true)
      .field("spinDegreesPerSecond", &VehicleAnimation::spinDegreesPerSecond)
      .field("steerDegrees", &VehicleAnimation::steerDegrees);
  ClassBuilder<JoystickDrive>(reg, "JoystickDrive", true).field("characterSpeed", &JoystickDrive::characterSpeed);
  ClassBuilder<NavAgent>(reg, "NavAgent", true)
      .field("speed", &NavAgent::speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("radius", &NavAgent::radius)
      .field("height", &NavAgent::height)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("autoBraking", &NavAgent::autoBraking);
  ClassBuilder<Animator>(reg, "Animator", true).field("walk", &Animator::walkAtStart);
  ClassBuilder<NavSurface>(reg, "NavSurface", true);
}

}  // namespace bg
