#pragma once
// The vehicle package: a controller that drives the bus from named input axes, its animation
// components (wheels, engine fan), and the joystick-drive component that gates the drive.
#include <string>

#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/ref.hpp"

namespace bg {

/// The joystick drive that gates a vehicle (below).
class JoystickDrive;

/// Drives the rigid body on its object as a road vehicle.
class VehicleController : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<VehicleController>& b);
  std::string driveAxis = "Vertical";   ///< forward drive, brake, reverse
  /// Input axis that steers (-1 left .. 1 right).
  std::string steerAxis = "Horizontal";
  /// Top speed forward, km/h.
  float maxSpeedKmh = 60.0f;
  /// Front wheels' angle at full lock, degrees.
  float maxSteerDegrees = 35.0f;
  /// The object carrying the joystick drive that gates this vehicle, when it is not the vehicle's
  /// own object, one of its parents or one of its children (those are searched when this is empty).
  ObjRef joystick;
  /// Speed along the vehicle's forward axis, km/h (negative when reversing).
  float speedKmh() const { return speedKmh_; }
  /// Drive and steering that the controller applies this step (after the joystick-drive gate).
  float appliedDrive() const { return drive_; }
  /// Steering the controller applies this step (after the gate).
  float appliedSteer() const { return steer_; }

  // Physics module side.
  /// The physics module's report after a step: speed, and the drive and steering it applied.
  void setReadings(float speedKmh, float drive, float steer) {
    speedKmh_ = speedKmh;
    drive_ = drive;
    steer_ = steer;
  }
  /// The joystick drive that gates this vehicle, or nullptr (then it gets no drive). Found once and
  /// kept while it lives; searched again only when it is gone or the joystick field changed.
  class JoystickDrive* findJoystick() const;
  /// Joins live() while enabled on an active object; leaves it on disable, removal or destruction.
  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~VehicleController() override { live().remove(this); }
  /// Vehicles the physics module drives: enabled on active objects.
  static LiveSet<VehicleController>& live();
  /// Set by live() on joining, so a backend tells a new vehicle from a removed one at the same address.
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
  /// Spin at 60 km/h in degrees per second; it scales with the speed (full spin without a controller).
  float spinDegreesPerSecond = 720.0f;
  /// The wheel's angle at full lock; 0 for a wheel that does not steer.
  float steerDegrees = 0.0f;
  /// Finds its vehicle controller and keeps the scene's pose as the rest pose.
  void awake() override;
  /// Spins and steers the part from the controller's readings.
  void update() override;

private:
  Ref<VehicleController> controller_;  // found when the object wakes
  bool hadController_ = false;
  Quat rest_{1, 0, 0, 0};  // the pose the scene gave it
  float spin_ = 0.0f, steer_ = 0.0f;
  // A turn about one axis, kept for the angle it was last made for.
  class Turn {
  public:
    Quat about(float degrees, const Vec3& axis);

  private:
    float lastDegrees_ = 0.0f;
    Quat last_{1, 0, 0, 0};
  };
  Turn spinTurn_, steerTurn_;
  // The pose last worked out and what it was worked out from (bit for bit): the wheels of a parked
  // bus, or of one standing at a stop, ask for the same pose every frame.
  struct Posed {
    bool known = false, steered = false;
    float a = 0.0f, b = 0.0f;  // steered: the steer and spin angles; else the spin step
    Quat from{1, 0, 0, 0};     // not steered: the local rotation it turned from
    Quat pose{1, 0, 0, 0};
  };
  Posed posed_;
  // Sets the local rotation unless it holds that value already: a parked bus's wheels stand still,
  // and their parts' world poses need no working out again.
  void turnTo(const Quat& q);
};

/// The on-screen joystick package's drive: while enabled it hands the drive axes to the
/// vehicle controller (or moves a character); while disabled the vehicle gets no drive.
class JoystickDrive : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<JoystickDrive>& b);
  float characterSpeed = 4.0f;  ///< units per second, when moving a character without a vehicle

  /// Joins live() while enabled on an active object; leaves it on disable, removal or destruction.
  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~JoystickDrive() override { live().remove(this); }
  /// Drives enabled on active objects.
  static LiveSet<JoystickDrive>& live();
  /// Set by live() on joining, so a reader tells a new drive from a removed one at the same address.
  std::uint64_t liveSerial = 0;
};

}  // namespace bg
