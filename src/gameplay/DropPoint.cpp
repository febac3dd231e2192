/*
 * Ends a drive when an object tagged "Player" enters the trigger. start() reads the selected bus
 * from the preferences and resets the shared flag and the drop view; the trigger then sets the
 * flag, freezes that bus and swaps the views.
 */
#include "gameplay/DropPoint.hpp"

#include <stdexcept>

#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void DropPoint::start() {
  carIndex = bg::prefs().getInt(keys::SelectedCar);
  // The flag is static, so the start of one drop point clears it for all of them.
  Droped = false;
  DropCam->setActive(false);
}

void DropPoint::onTriggerEnter(bg::Collider& other) {
  if (other.object().tag != "Player") return;
  Droped = true;
  // The bus is looked up by the saved selection, not taken from the collider, so carIndex must be
  // a valid index into playerCars.
  bg::Object& bus = *playerCars[carIndex];
  auto* body = bus.getComponent<bg::Rigidbody>();
  if (!body) throw std::runtime_error("bus " + bus.path() + " has no Rigidbody");
  body->setConstraints(bg::FreezeAll);
  DropCam->setActive(true);
  mainCam->setActive(false);
  passengerDrop->setActive(true);
}

void DropPoint::describe(bg::ClassBuilder<DropPoint>& b) {
  b.field("DropCam", &DropPoint::DropCam)
      .field("mainCam", &DropPoint::mainCam)
      .field("passengerDrop", &DropPoint::passengerDrop)
      .staticField("Droped", &DropPoint::Droped)
      .field("playerCars", &DropPoint::playerCars)
      .field("carIndex", &DropPoint::carIndex);
}
