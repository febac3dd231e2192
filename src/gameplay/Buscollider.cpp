/*
 * Reports a trigger contact with an object tagged "hurdle" to the shared Gamecontroller as a
 * failed level and ignores contacts with other tags.
 */
#include "gameplay/Buscollider.hpp"

#include "gameplay/Gamecontroller.hpp"
#include "platform/log.hpp"

void Buscollider::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "hurdle") return;
  bg::log("gamefail");
  Gamecontroller::instance->Level_fail();
}
