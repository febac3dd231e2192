#include "gameplay/Stop.hpp"

void Stop::start() {
  rb = object().getComponent<bg::Rigidbody>();
  anim = object().getComponent<bg::Animator>();
  bar = object().getComponentInChildren<bg::Scrollbar>();
}

void Stop::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "stop") return;
  // A fixed world pose, not one relative to the stop trigger.
  object().setPosition(kParkPosition);
  object().setRotation(bg::eulerToQuat(kParkEuler));
  rb->setKinematic(true);
  bar->value = 0.5f;
}
