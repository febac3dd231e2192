#include "gameplay/PassengerWalking.hpp"

#include <stdexcept>

#include "gameplay/PickPassengers.hpp"
#include "platform/vehicle.hpp"
#include "platform/registry.hpp"
#include "state/cross_scene.hpp"

void PassengerWalking::start() {
  player = engine().findWithTag("fade");
  passengerChar = &object();
  anim = object().getComponent<bg::Animator>();
  agent = object().getComponent<bg::NavAgent>();
  anim->setBool("idle", true);
}

void PassengerWalking::update() {
  agent->setDestination(player->position());
  anim->setBool("walk", true);
  object().lookAt(waypoint->position(), bg::kUp);
}

void PassengerWalking::fixedUpdate() {
  // Moving the transform bumps its pose version, so the navigation module takes the new spot
  // as the agent's position instead of pulling the passenger back.
  bg::Object& self = object();
  self.setPosition(bg::moveTowards(self.position(), waypoint->position(), speed * engine().time().deltaTime()));
}

void PassengerWalking::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "fade") return;
  fadePanel->setActive(true);
  button->setActive(true);
  // The bus stays put until the player presses START again; without a word on screen that
  // looks like a hang.
  if (startHint) startHint->setActive(true);
  auto* body = joycon->getComponent<bg::Rigidbody>();
  if (!body) throw std::runtime_error(joycon->path() + " has no Rigidbody");
  // Left kinematic: the level's start control is what releases the bus again.
  body->setKinematic(true);
  invoke("changeposition", kFadeHold);
}

void PassengerWalking::changeposition() {
  // Takes effect at the end of the frame, after the steps below.
  engine().destroy(object());
  fadePanel->setActive(false);
  PickPassengers& pick = PickPassengers::instance.need();
  switch (MenuChoice::currentLevelIndex) {
    case 5: pick.Changecamera(); break;
    case 7: pick.Changecamera2(); break;
    case 9: pick.Changecamera3(); break;
    default: pick.MainCamera(); break;
  }
  auto* drive = joycon->getComponent<bg::JoystickDrive>();
  if (!drive) throw std::runtime_error(joycon->path() + " has no JoystickDrive");
  drive->setEnabled(true);
}

void PassengerWalking::describe(bg::ClassBuilder<PassengerWalking>& b) {
  b.field("passengerChar", &PassengerWalking::passengerChar)
      .field("anim", &PassengerWalking::anim)
      .field("player", &PassengerWalking::player)
      .field("jody", &PassengerWalking::jody)
      .field("waypoint", &PassengerWalking::waypoint)
      .field("fadePanel", &PassengerWalking::fadePanel)
      .staticField("trigger", &PassengerWalking::trigger)
      .field("agent", &PassengerWalking::agent)
      .field("button", &PassengerWalking::button)
      .field("startHint", &PassengerWalking::startHint)
      .field("joycon", &PassengerWalking::joycon)
      .field("speed", &PassengerWalking::speed)
      .method("changeposition", &PassengerWalking::changeposition);
}
