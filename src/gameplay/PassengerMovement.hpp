#pragma once
// A passenger that either waits to board at the bus's pick-up point ("TP") or, once a drop has
// happened, walks to the drop target ("DPT").
#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"

class PassengerMovement : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<PassengerMovement>& b);
  bg::Ref<bg::Animator> Passenger;
  float movingSpeed = 0.0f;
  /// true: waiting to board; false: a drop passenger.
  bool _isPicking = true;
  bg::ObjRef targetPoint;
  bg::ObjRef dropTarget;
  bg::ObjRef cube;

  static constexpr float kArriveDistance = 1.0f;
  static constexpr float kTurnRate = 100.0f;

  void start() override;
  void update() override;
  void onTriggerEnter(bg::Collider& other) override;

private:
  friend void registerMechanics(bg::Registry& reg);
  /// Turns toward the goal and walks to it while farther than the arrival distance.
  void approach(const bg::Vec3& goal, float distance);
  bool reached = false;
  bool _isDroped = true;
};
