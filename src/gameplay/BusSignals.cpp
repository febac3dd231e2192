/*
 * Turns input actions into one indicator state and blinks the matching lamps from a clock that
 * both sides share. update() works in order: it settles the state, advances the blink, then writes
 * both lamp groups from the result, so the lamps follow the state every frame. onDisable() clears
 * the state and darkens the lamps, since no update would do so afterwards.
 */
#include "gameplay/BusSignals.hpp"

#include "platform/sound_fx.hpp"
#include "platform/registry.hpp"

void BusSignals::showLamps(bool leftOn, bool rightOn) {
  if (bg::Object* l = leftLamps.get()) l->setActive(leftOn);
  if (bg::Object* r = rightLamps.get()) r->setActive(rightOn);
}

void BusSignals::onDisable() {
  indicator = 0;
  lampOn_ = false;
  showLamps(false, false);
}

void BusSignals::update() {
  // Only the bus the player has (the first one tagged as it is) answers the keys.
  if (engine().findWithTag(tagId_.of(object().tag)) != &object()) return;
  const bg::InputMap& map = engine().inputMap();
  if (map.actionDown("horn")) bg::playSoundEffect("fx_horn.wav");
  int want = indicator;
  // Pressing the side that is already on cancels it, while the other side takes over directly:
  // from -1, "indicator_right" gives 1. If both go down in one frame, the right test runs last and
  // decides.
  if (map.actionDown("indicator_left")) want = indicator == -1 ? 0 : -1;
  if (map.actionDown("indicator_right")) want = indicator == 1 ? 0 : 1;
  if (want != indicator) {
    indicator = want;
    // A fresh signal starts lit, as a relay does.
    blinkClock_ = 0.0f;
    lampOn_ = indicator != 0;
    if (indicator != 0) bg::playSoundEffect("fx_indicator.wav", 0.7f);
  }
  if (indicator != 0) {
    blinkClock_ += engine().time().deltaTime();
    if (blinkClock_ >= blinkSeconds) {
      // Subtracting the period keeps the overshoot, so the rhythm does not drift: with 0.4 s, a
      // clock at 0.41 carries 0.01 into the next phase.
      blinkClock_ -= blinkSeconds;
      lampOn_ = !lampOn_;
      bg::playSoundEffect("fx_indicator.wav", 0.7f);
    }
  }
  showLamps(indicator == -1 && lampOn_, indicator == 1 && lampOn_);
}

void BusSignals::describe(bg::ClassBuilder<BusSignals>& b) {
  b.field("leftLamps", &BusSignals::leftLamps)
      .field("rightLamps", &BusSignals::rightLamps)
      .field("blinkSeconds", &BusSignals::blinkSeconds)
      .field("indicator", &BusSignals::indicator);
}
