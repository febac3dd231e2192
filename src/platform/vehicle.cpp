#include "platform/vehicle.hpp"
#include "platform/registry.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bg {

LiveSet<VehicleController>& VehicleController::live() {
  static LiveSet<VehicleController> set;
  return set;
}
LiveSet<JoystickDrive>& JoystickDrive::live() {
  static LiveSet<JoystickDrive> set;
  return set;
}

namespace {
JoystickDrive* searchJoystick(const Object& self, Object* assigned) {
  if (assigned) return assigned->getComponent<JoystickDrive>();
  for (const Object* p = &self; p; p = p->parent())
    if (auto* j = p->getComponent<JoystickDrive>()) return j;
  return self.getComponentInChildren<JoystickDrive>(true);
}

VehicleController* searchController(const Object& self) {
  // Wheels and fan are the vehicle's children; an animation on the vehicle itself finds it below.
  if (auto* vc = self.getComponentInChildren<VehicleController>()) return vc;
  for (const Object* p = self.parent(); p; p = p->parent())
    if (auto* vc = p->getComponent<VehicleController>()) return vc;
  return nullptr;
}
}  // namespace

JoystickDrive* VehicleController::findJoystick() const {
  Object* assigned = joystick.get();
  if (JoystickDrive* j = joystickFound_.get(); j && assigned == joystickFoundFrom_) return j;
  JoystickDrive* j = searchJoystick(object(), assigned);
  joystickFound_ = j;
  joystickFoundFrom_ = assigned;
  return j;
}

void VehicleAnimation::awake() {
  controller_ = searchController(object());
  hadController_ = controller_.valid();
  rest_ = object().localRotation.get();
}

Quat VehicleAnimation::Turn::about(float degrees, const Vec3& axis) {
  // The same quaternion eulerToQuat gives for a turn about one axis, without the sines and
  // cosines of the two zero angles; a wheel that stands or runs straight asks the same again.
  if (degrees != lastDegrees_) {
    lastDegrees_ = degrees;
    last_ = glm::normalize(glm::angleAxis(glm::radians(degrees), axis));
  }
  return last_;
}

void VehicleAnimation::update() {
  // A controller removed since the object woke is looked for once more (a swapped bus).
  VehicleController* vc = controller_.get();
  if (!vc && hadController_) {
    controller_ = searchController(object());
    vc = controller_.get();
    hadController_ = vc != nullptr;
  }
  const float speedFactor = vc ? vc->speedKmh() / 60.0f : 1.0f;
  const float dt = engine().time().deltaTime();
  Object& self = object();
  Posed& m = posed_;
  if (steerDegrees <= 0) {
    const float turn = spinDegreesPerSecond * speedFactor * dt;
    const Quat& from = self.localRotation.get();
    if (!m.known || m.steered || !sameBits(m.a, turn) || !sameBits(m.from, from))
      m = Posed{true, false, turn, 0.0f, from, glm::normalize(from * spinTurn_.about(turn, kRight))};
    turnTo(m.pose);
    return;
  }
  // Steered wheels follow the steering at a wheel's pace rather than snapping with a key.
  const float target = vc ? std::clamp(vc->appliedSteer(), -1.0f, 1.0f) * steerDegrees : 0.0f;
  const float step = 150.0f * dt;
  steer_ += std::clamp(target - steer_, -step, step);
  spin_ = std::fmod(spin_ + spinDegreesPerSecond * speedFactor * dt, 360.0f);
  if (!m.known || !m.steered || !sameBits(m.a, steer_) || !sameBits(m.b, spin_))
    m = Posed{true, true, steer_, spin_, Quat(1, 0, 0, 0),
              glm::normalize(rest_ * steerTurn_.about(steer_, kUp) * spinTurn_.about(spin_, kRight))};
  turnTo(m.pose);
}

void VehicleAnimation::turnTo(const Quat& q) {
  Object& self = object();
  if (!sameBits(self.localRotation.get(), q)) self.localRotation = q;
}

void VehicleController::describe(ClassBuilder<VehicleController>& b) {
  b.field("driveAxis", &VehicleController::driveAxis)
      .field("steerAxis", &VehicleController::steerAxis)
      .field("maxSpeedKmh", &VehicleController::maxSpeedKmh)
      .field("maxSteerDegrees", &VehicleController::maxSteerDegrees)
      .field("joystick", &VehicleController::joystick);
}

void VehicleAnimation::describe(ClassBuilder<VehicleAnimation>& b) {
  b.field("spinDegreesPerSecond", &VehicleAnimation::spinDegreesPerSecond)
      .field("steerDegrees", &VehicleAnimation::steerDegrees);
}

void JoystickDrive::describe(ClassBuilder<JoystickDrive>& b) {
  b.field("characterSpeed", &JoystickDrive::characterSpeed);
}

}  // namespace bg
