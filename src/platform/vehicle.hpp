#pragma once
// The vehicle package: a controller that drives the bus from named input axes, its animation
// components (wheels, engine fan), and the joystick-drive component that gates the drive.
#include <string>

#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/ref.hpp"

namespace bg {

class JoystickDrive;

/// Drives the rigid body on its object as a road vehicle.
class VehicleController : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<VehicleController>& b);
  std::string driveAxis = "Vertical";   // forward drive, brake, reverse
  std::string steerAxis = "Horizontal";
  float maxSpeedKmh = 60.0f;
  float maxSteerDegrees = 35.0f;
  /// The object carrying the joystick drive that gates this vehicle, when it is not the vehicle's
  /// own object, one of its parents or one of its children (those are searched when this is empty).
  ObjRef joystick;
  /// Speed along the vehicle's forward axis, km/h (negative when reversing).
  float speedKmh() const { return speedKmh_; }
  /// Drive and steering that the controller applies this step (after the joystick-drive gate).
  float appliedDrive() const { return drive_; }
  float appliedSteer() const { return steer_; }

  // Physics module side.
  void setReadings(float speedKmh, float drive, float steer) {
    speedKmh_ = speedKmh;
    drive_ = drive;
    steer_ = steer;
  }
  /// The joystick drive that gates this vehicle, or nullptr (then it gets no drive). Found once and
  /// kept while it lives; searched again only when it is gone or the joystick field changed.
  class JoystickDrive* findJoystick() const;
  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~VehicleController() override { live().remove(this); }
  static LiveSet<VehicleController>& live();
  std::uint64_t liveSerial = 0;

private:
  float speedKmh_ = 0, drive_ = 0, steer_ = 0;
  mutable Ref<JoystickDrive> joystickFound_;
  mutable const Object* joystickFoundFrom_ = nullptr;  // the joystick field's object when it was found
};

/// Spins wheels and the engine fan; the level manager enables them when driving starts. A front
/// wheel (steerDegrees above 0) also turns about its upright toward the controller's steering.
class VehicleAnimation : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<VehicleAnimation>& b);
  float spinDegreesPerSecond = 720.0f;
  /// The wheel's angle at full lock; 0 for a wheel that does not steer.
  float steerDegrees = 0.0f;
  void awake() override;
  void update() override;

private:
  Ref<VehicleController> controller_;  // found when the object wakes
  bool hadController_ = false;
  Quat rest_{1, 0, 0, 0};  // the pose the scene gave it
  float spin_ = 0.0f, steer_ = 0.0f;
};

/// The on-screen joystick package's drive: while enabled it hands the drive axes to the
/// vehicle controller (or moves a character); while disabled the vehicle gets no drive.
class JoystickDrive : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<JoystickDrive>& b);
  float characterSpeed = 4.0f;  // units per second, when moving a character without a vehicle

  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~JoystickDrive() override { live().remove(this); }
  static LiveSet<JoystickDrive>& live();
  std::uint64_t liveSerial = 0;
};

}  // namespace bg
