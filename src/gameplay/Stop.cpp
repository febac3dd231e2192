/*
 * Looks up the components once at start, then uses them when the trigger fires to freeze the body
 * and centre the scrollbar.
 */
#include "gameplay/Stop.hpp"
#include "platform/registry.hpp"

void Stop::start() {
  rb = object().getComponent<bg::Rigidbody>();
  anim = object().getComponent<bg::Animator>();
  bar = object().getComponentInChildren<bg::Scrollbar>();
}

void Stop::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "stop") return;
  // A fixed world pose, not one relative to the stop trigger.
  object().setPosition(kParkPosition);
  // The yaw of 447.775 is a full turn plus 87.775 degrees, so it gives the same heading.
  object().setRotation(bg::eulerToQuat(kParkEuler));
  rb->setKinematic(true);
  bar->value = 0.5f;
}

void Stop::describe(bg::ClassBuilder<Stop>& b) {
  b.field("rb", &Stop::rb).field("anim", &Stop::anim).field("bar", &Stop::bar);
}
