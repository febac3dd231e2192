#pragma once
// Runs the pick-up at a stop on the bus: halt, passenger view, the level's passenger walking to
// the door, then the bus placed for the level and the main view back.
#include <optional>

#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"
#include "platform/render.hpp"

class PickPassengers : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<PickPassengers>& b);
  static bg::Ref<PickPassengers> instance;
  bg::Ref<bg::Camera> passsegerCam;
  bg::Ref<bg::Camera> m_Camera;
  /// Indexed by the passenger slot of the level.
  bg::List<bg::ObjRef> passengers;
  bg::ObjRef cube;
  /// Hidden from the stop contact until the passenger reaches the bus.
  bg::ObjRef button;
  /// Carries the bus's joystick drive.
  bg::ObjRef joyController;

  static constexpr float kStopToPassengerView = 1.0f;
  static constexpr float kBodyRelease = 1.0f;

  /// The passenger slot of a level index, or none for levels without a passenger.
  static std::optional<int> slotOf(int levelIndex);
  /// Whether the level's passenger is shown (standing still) at level start, or hidden.
  static bool shownAtStart(int levelIndex);

  void start() override;
  void onCollisionEnter(const bg::Collision& collision) override;

  void delaykinematicfalse();
  void delaykinematictrue();
  void PassengerCamera();
  void Changecamera();
  void Changecamera2();
  void Changecamera3();
  void MainCamera();
  void Delay();

private:
  friend void registerMechanics(bg::Registry& reg);
  void placeBus(const bg::Vec3& position, const bg::Vec3& euler);
  bg::Ref<bg::Rigidbody> rb;
  bg::Ref<bg::Animator> anim;
  float time = 0.0f;
};
