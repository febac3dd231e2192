/*
 * Reverses the swap made by checkpataint, reacting only to a collider tagged "nurse", so the bus
 * entering this trigger changes nothing.
 */
#include "gameplay/checkstrecher.hpp"
#include "platform/registry.hpp"

void checkstrecher::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "nurse") return;
  playerbus->setActive(true);
  nurse->setActive(false);
  ambus->setActive(false);
}

void checkstrecher::describe(bg::ClassBuilder<checkstrecher>& b) {
  b.field("playerbus", &checkstrecher::playerbus)
      .field("nurse", &checkstrecher::nurse)
      .field("ambus", &checkstrecher::ambus);
}
