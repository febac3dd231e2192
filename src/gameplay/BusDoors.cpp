/*
 * Slides a door leaf between its scene position and that position plus openOffset. The trigger
 * callbacks count the stop volumes around the bus, and update() turns that count, the speed and
 * the pick-up view into a wanted state that openness then follows at a steady rate. start() has to
 * run first, because it stores the shut position.
 */
#include "gameplay/BusDoors.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sound_fx.hpp"
#include "platform/registry.hpp"

namespace {
bool isStop(const std::string& tag) { return tag == "stop" || tag == "DPT"; }
}  // namespace

void BusDoors::start() {
  vehicle_ = object().getComponent<bg::VehicleController>();
  if (bg::Object* l = leaf.get()) shut_ = l->localPosition.get();
}

void BusDoors::onTriggerEnter(bg::Collider& other) {
  if (isStop(other.object().tag)) ++atStops_;
}

void BusDoors::onTriggerExit(bg::Collider& other) {
  // The floor at zero keeps an exit that had no counted entry from cancelling out the next stop.
  if (isStop(other.object().tag)) atStops_ = std::max(0, atStops_ - 1);
}

void BusDoors::update() {
  const bg::VehicleController* vc = vehicle_.get();
  // Without a vehicle controller the bus counts as standing, so the stop count alone decides.
  const bool standing = !vc || std::fabs(vc->speedKmh()) < 1.0f;
  const bg::Object* view = pickUpView.get();
  const bool want = (view && view->activeInHierarchy()) || (atStops_ > 0 && standing);
  if (want != opening_) {
    opening_ = want;
    bg::playSoundEffectAt("fx_door.wav", object().position(), 0.8f);
  }
  // At 0.6 s for the full travel, a frame of 0.03 s moves openness by 0.05; the floor of 0.05 s
  // prevents a division by zero.
  const float step = engine().time().deltaTime() / std::max(0.05f, openSeconds);
  openness = std::clamp(openness + (opening_ ? step : -step), 0.0f, 1.0f);
  if (bg::Object* l = leaf.get()) l->localPosition = shut_ + openOffset * openness;
}

void BusDoors::describe(bg::ClassBuilder<BusDoors>& b) {
  b.field("leaf", &BusDoors::leaf)
      .field("pickUpView", &BusDoors::pickUpView)
      .field("openOffset", &BusDoors::openOffset)
      .field("openSeconds", &BusDoors::openSeconds)
      .field("openness", &BusDoors::openness);
}
