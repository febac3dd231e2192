#include "gameplay/checkpataint.hpp"

void checkpataint::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "playerr") return;
  playerbus->setActive(false);
  nurse->setActive(true);
  ambu->setActive(true);
}
