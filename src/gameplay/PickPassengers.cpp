/*
 * Handles a bus stop from contact to the return of the main view. A collision with a "stop" marker
 * freezes the body, cuts the joystick drive and queues two timed calls, one releasing the body and
 * one opening the passenger view. That view starts the passenger that start() had frozen, found
 * both times through slotOf and the current level index. The Changecamera variants then place the
 * bus and go back through MainCamera.
 */
#include "gameplay/PickPassengers.hpp"

#include <stdexcept>
#include <string>

#include "gameplay/Gamecontroller.hpp"
#include "gameplay/PassengerWalking.hpp"
#include "platform/log.hpp"
#include "platform/vehicle.hpp"
#include "platform/registry.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"

namespace {

template <class T> T& componentOn(bg::Object& o, const char* what) {
  T* c = o.getComponent<T>();
  if (!c) throw std::runtime_error(o.path() + " has no " + what);
  return *c;
}

}  // namespace

// The result indexes the passengers list, so reordering that list in the scene means changing this
// table too. Slots do not follow level order: level 10 gives 12, while level 15 drops back to 7.
std::optional<int> PickPassengers::slotOf(int levelIndex) {
  // Slots 3 and 5 belong to no level.
  switch (levelIndex) {
    case 5: return 0;
    case 6: return 1;
    case 7: return 2;
    case 8: return 4;
    case 9: return 6;
    case 10: return 12;
    case 11: return 13;
    case 12: return 14;
    case 13: return 15;
    case 14: return 16;
    case 15: return 7;
    case 16: return 8;
    case 17: return 9;
    case 18: return 10;
    case 19: return 11;
    default: return std::nullopt;
  }
}

// The ambulance levels' passengers wait hidden until the patient swap shows them.
bool PickPassengers::shownAtStart(int levelIndex) { return !gameTable().mode("ambulance").hasLevel(levelIndex); }

void PickPassengers::start() {
  instance = this;
  anim = object().getComponent<bg::Animator>();
  rb = object().getComponent<bg::Rigidbody>();
  // Replaces any camera set in the scene, and has to run before PassengerCamera switches the main
  // camera's object off.
  m_Camera = bg::Camera::main();
  const int level = MenuChoice::currentLevelIndex;
  const auto slot = slotOf(level);
  if (!slot) return;
  bg::Object& passenger = *passengers[*slot];
  // Frozen in place until the passenger view lets it walk.
  componentOn<PassengerWalking>(passenger, "PassengerWalking").setEnabled(false);
  // The animator is stopped along with the walking script, and PassengerCamera enables both again.
  // A passenger lacking either component throws here, at level start.
  componentOn<bg::Animator>(passenger, "Animator").setEnabled(false);
  passenger.setActive(shownAtStart(level));
}

void PickPassengers::onCollisionEnter(const bg::Collision& collision) {
  bg::Object* other = collision.gameObject;
  if (!other) return;
  if (other->tag == "stop") {
    // A kinematic body ignores forces, which halts the bus at once; the queued call makes it
    // dynamic again after kBodyRelease.
    rb->setKinematic(true);
    invoke("delaykinematicfalse", kBodyRelease);
    componentOn<bg::JoystickDrive>(*joyController, "JoystickDrive").setEnabled(false);
    button->setActive(false);
    // Each marker works once.
    other->setActive(false);
    // The string is the name under which describe registers the method, so the two must change
    // together.
    invoke("PassengerCamera", kStopToPassengerView);
  } else if (other->tag == "fall") {
    // A fall only cuts the drive: nothing is queued and the view stays. Unlike the stop branch, a
    // missing drive is skipped instead of throwing.
    if (auto* drive = engine().findObjectOfType<bg::JoystickDrive>()) drive->setEnabled(false);
  }
}

void PickPassengers::delaykinematicfalse() {
  rb->setKinematic(false);
  bg::log("kin false");
}

void PickPassengers::delaykinematictrue() { rb->setKinematic(true); }

void PickPassengers::PassengerCamera() {
  // The new camera goes on before the old one goes off, so there is no moment without an active
  // camera; MainCamera keeps the same order.
  passsegerCam->object().setActive(true);
  m_Camera->object().setActive(false);
  if (anim) anim->setBool("open", true);
  // Without a passenger the passenger view stays on and the drive stays off.
  const auto slot = slotOf(MenuChoice::currentLevelIndex);
  if (!slot) return;
  bg::Object& passenger = *passengers[*slot];
  // Needed for the ambulance levels, whose passenger start() left inactive; for the others it
  // changes nothing.
  passenger.setActive(true);
  componentOn<PassengerWalking>(passenger, "PassengerWalking").setEnabled(true);
  componentOn<bg::Animator>(passenger, "Animator").setEnabled(true);
}

void PickPassengers::placeBus(const bg::Vec3& position, const bg::Vec3& euler) {
  object().setPosition(position);
  object().setRotation(bg::eulerToQuat(euler));
}

void PickPassengers::Changecamera() {
  // Slot 0 is the passenger of level 5. The other two variants only move the bus and switch the
  // view.
  passengers[0]->setActive(true);
  placeBus({2903.2f, 52.0f, 3300.4f}, {0.104f, 170.5f, -0.218f});
  MainCamera();
}

void PickPassengers::Changecamera2() {
  placeBus({5477.1f, 52.1f, -1681.6f}, {-0.137f, -8.255f, 0.142f});
  MainCamera();
}

void PickPassengers::Changecamera3() {
  placeBus({5502.2f, 52.0f, -1638.5f}, {-0.208f, 263.062f, -0.107f});
  MainCamera();
}

void PickPassengers::MainCamera() {
  m_Camera->object().setActive(true);
  passsegerCam->object().setActive(false);
  if (anim) anim->setBool("open", false);
}

// Needs Gamecontroller::instance to be set by the time it runs.
void PickPassengers::Delay() {
  Gamecontroller::instance->LevelComplete();
  bg::log("finsh2");
}

void PickPassengers::describe(bg::ClassBuilder<PickPassengers>& b) {
  b.staticField("instance", &PickPassengers::instance)
      .field("rb", &PickPassengers::rb)
      .field("passsegerCam", &PickPassengers::passsegerCam)
      .field("m_Camera", &PickPassengers::m_Camera)
      .field("passengers", &PickPassengers::passengers)
      .field("anim", &PickPassengers::anim)
      .field("cube", &PickPassengers::cube)
      .field("button", &PickPassengers::button)
      .field("joyController", &PickPassengers::joyController)
      .field("time", &PickPassengers::time)
      .method("delaykinematicfalse", &PickPassengers::delaykinematicfalse)
      .method("delaykinematictrue", &PickPassengers::delaykinematictrue)
      .method("PassengerCamera", &PickPassengers::PassengerCamera)
      .method("Changecamera", &PickPassengers::Changecamera)
      .method("Changecamera2", &PickPassengers::Changecamera2)
      .method("Changecamera3", &PickPassengers::Changecamera3)
      .method("MainCamera", &PickPassengers::MainCamera)
      .method("Delay", &PickPassengers::Delay);
}
