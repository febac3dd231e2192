#include "platform/vehicle.hpp"

namespace bg {

LiveSet<VehicleController>& VehicleController::live() {
  static LiveSet<VehicleController> set;
  return set;
}
LiveSet<JoystickDrive>& JoystickDrive::live() {
  static LiveSet<JoystickDrive> set;
  return set;
}

JoystickDrive* VehicleController::findJoystick() const {
  if (Object* o = joystick.get()) return o->getComponent<JoystickDrive>();
  for (Object* p = &object(); p; p = p->parent())
    if (auto* j = p->getComponent<JoystickDrive>()) return j;
  return object().getComponentInChildren<JoystickDrive>(true);
}

void VehicleAnimation::update() {
  // Wheels and fan are the object's children; they turn with the vehicle's speed.
  auto* vc = object().getComponentInChildren<VehicleController>();
  Object* p = &object();
  while (!vc && p->parent()) {
    p = p->parent();
    vc = p->getComponent<VehicleController>();
  }
  const float speedFactor = vc ? vc->speedKmh() / 60.0f : 1.0f;
  object().rotateSelf(Vec3(spinDegreesPerSecond * speedFactor * engine().time().deltaTime(), 0, 0));
}

}  // namespace bg
