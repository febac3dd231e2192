/*
 * Runs a passenger in two modes chosen by _isPicking. While picking, update looks up the pick-up
 * point and keeps it in cube, which onTriggerEnter takes as the parent when the passenger boards
 * and is switched off. Boarding clears _isPicking, so a later update follows the drop branch,
 * which waits for DropPoint::Droped before walking. Both branches move through approach.
 */
#include "gameplay/PassengerMovement.hpp"

#include <stdexcept>

#include "gameplay/DropPoint.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"

void PassengerMovement::start() {
  // Resumes the whole game clock, not only this passenger: a level starting from a paused
  // screen must run.
  engine().time().timeScale = 1.0f;
  targetPoint.reset();
  dropTarget.reset();
  cube.reset();
}

// The caller measures distance before the move. The turn factor is dt * 100, so a frame of 0.005 s
// turns half way to the goal; at a movingSpeed of 2 that frame walks 0.01 units.
void PassengerMovement::approach(const bg::Vec3& goal, float distance) {
  if (distance <= kArriveDistance) return;
  const float dt = engine().time().deltaTime();
  bg::Object& self = object();
  const bg::Vec3 here = self.position();
  self.setRotation(bg::slerpClamped(self.rotation(), bg::lookRotation(goal - here, bg::kUp), dt * kTurnRate));
  self.setPosition(bg::moveTowards(here, goal, movingSpeed * dt));
}

void PassengerMovement::update() {
  if (_isPicking) {
    static const bg::TagId kPickUpPoint{"TP"};
    bg::Object* tp = engine().findWithTag(kPickUpPoint);
    if (!tp) return;
    targetPoint = tp;
    cube = tp;
    bg::log(bg::toText(reached));
    // Nothing sets reached: a waiting passenger stands until the pick-up point reaches it.
    if (!reached) return;
    Passenger->setBool("walk", true);
    approach(tp->position(), glm::distance(object().position(), tp->position()));
    return;
  }

  // Copied from the shared flag on each pass through this branch, so a scene value of _isDroped
  // does not last.
  _isDroped = DropPoint::Droped;
  static const bg::TagId kDropPoint{"DPT"};
  bg::Object* dpt = engine().findWithTag(kDropPoint);
  if (!dpt) return;
  dropTarget = dpt;
  if (!_isDroped) return;
  Passenger->setBool("walk", true);
  const bg::Vec3 goal = dpt->position();
  const float d = glm::distance(object().position(), goal);
  approach(goal, d);
  // Measured before the move; exactly 1.0 neither walks nor arrives.
  if (d < kArriveDistance) bg::log("missionComplete");
}

void PassengerMovement::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "TP" || !_isPicking) return;
  bg::Object& self = object();
  // Needs cube, which update fills once it has found the pick-up point.
  self.setParent(&cube.need(), true);
  auto* body = self.getComponent<bg::Rigidbody>();
  if (!body) throw std::runtime_error("passenger " + self.path() + " has no Rigidbody");
  // Kinematic, so that forces and gravity do not move the body away from its new parent.
  body->setKinematic(true);
  self.setActive(false);
  _isPicking = false;
}

void PassengerMovement::describe(bg::ClassBuilder<PassengerMovement>& b) {
  b.field("Passenger", &PassengerMovement::Passenger)
      .field("movingSpeed", &PassengerMovement::movingSpeed)
      .field("_isPicking", &PassengerMovement::_isPicking)
      .field("targetPoint", &PassengerMovement::targetPoint)
      .field("dropTarget", &PassengerMovement::dropTarget)
      .field("reached", &PassengerMovement::reached)
      .field("cube", &PassengerMovement::cube)
      .field("_isDroped", &PassengerMovement::_isDroped);
}
