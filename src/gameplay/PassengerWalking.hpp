#pragma once
// The level's passenger walking to the bus door: the navigation agent heads for the "fade"
// trigger while the physics step moves it straight toward its waypoint.
#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/navigation.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"

class PassengerWalking : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<PassengerWalking>& b);
  bg::ObjRef passengerChar;
  bg::Ref<bg::Animator> anim;
  /// The walk goal at the bus door (tagged "fade").
  bg::ObjRef player;
  bg::ObjRef jody;
  bg::ObjRef waypoint;
  bg::ObjRef fadePanel;
  static bool trigger;
  bg::ObjRef button;
  /// The HUD line that tells the player START is needed again (optional).
  bg::ObjRef startHint;
  /// Carries the bus's joystick drive and rigid body.
  bg::ObjRef joycon;
  float speed = 9.0f;

  static constexpr float kFadeHold = 2.0f;

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onTriggerEnter(bg::Collider& other) override;
  void changeposition();

private:
  friend void registerMechanics(bg::Registry& reg);
  bg::Ref<bg::NavAgent> agent;
};
