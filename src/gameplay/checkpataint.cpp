/*
 * Swaps by toggling the active state of three objects when a "playerr" collider enters;
 * checkstrecher sets its own three references the opposite way.
 */
#include "gameplay/checkpataint.hpp"
#include "platform/registry.hpp"

void checkpataint::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "playerr") return;
  playerbus->setActive(false);
  nurse->setActive(true);
  ambu->setActive(true);
}

void checkpataint::describe(bg::ClassBuilder<checkpataint>& b) {
  b.field("playerbus", &checkpataint::playerbus)
      .field("nurse", &checkpataint::nurse)
      .field("ambu", &checkpataint::ambu);
}
