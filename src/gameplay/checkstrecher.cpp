#include "gameplay/checkstrecher.hpp"

void checkstrecher::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "nurse") return;
  playerbus->setActive(true);
  nurse->setActive(false);
  ambus->setActive(false);
}
