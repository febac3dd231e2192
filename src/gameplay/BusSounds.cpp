#include "gameplay/BusSounds.hpp"

#include <algorithm>
#include <cmath>
#include "platform/registry.hpp"

namespace {
const char* const kEngineLoops[4] = {"engine_idle.wav", "engine_low.wav", "engine_mid.wav", "engine_high.wav"};
constexpr float kHardStopFromKmh = 20.0f;  // a stop from at least this speed...
constexpr float kHardStopWithin = 4.0f;    // ...within this many seconds lets the brakes hiss
}  // namespace

float BusSounds::revPosition(float speedKmh, float drive, float revSpeedKmh) {
  const float r = std::clamp(std::fabs(speedKmh) / std::max(1.0f, revSpeedKmh), 0.0f, 1.0f);
  // The gearbox keeps the revs up early; throttle at a standstill revs it a little.
  const float p = 3.0f * std::pow(r, 0.8f) + 0.4f * std::fabs(drive) * (1.0f - r);
  return std::clamp(p, 0.0f, 3.0f);
}

float BusSounds::loopShare(int i, float position) {
  return std::sqrt(std::max(0.0f, 1.0f - std::fabs(position - static_cast<float>(i))));
}

void BusSounds::start() {
  vehicle_ = object().getComponent<bg::VehicleController>();
  for (int i = 0; i < 4; ++i) engine_[i].attach(object(), kEngineLoops[i]);
  beeper_.attach(object(), "reverse_beep.wav");
  squeal_.attach(object(), "tyre_squeal.wav");
}

bool BusSounds::driven() const {
  // Parked buses of the scene (the depot's) stay quiet: only the bus the player has is heard.
  return engine().findWithTag(tagId_.of(object().tag)) == &object();
}

void BusSounds::silence() {
  for (auto& l : engine_) l.set(0);
  beeper_.set(0);
  squeal_.set(0);
}

void BusSounds::onDisable() { silence(); }

void BusSounds::update() {
  const bg::VehicleController* vc = vehicle_.get();
  if (!vc || !driven()) {
    silence();
    return;
  }
  const float speed = vc->speedKmh(), drive = vc->appliedDrive(), steer = vc->appliedSteer();
  const float pos = revPosition(speed, drive, revSpeedKmh);
  // Load: the engine is louder pulling than coasting.
  const float loud = 0.45f + 0.4f * std::clamp(std::fabs(drive), 0.0f, 1.0f) + 0.15f * pos / 3.0f;
  for (int i = 0; i < 4; ++i) engine_[i].set(loud * loopShare(i, pos));

  const bool reversing = speed < -1.0f || (drive < -0.1f && speed < 1.0f);
  beeper_.set(reversing ? 0.6f : 0.0f);

  const float over = std::fabs(speed) - squealSpeedKmh;
  const float lock = std::fabs(steer) - squealSteer;
  squeal_.set(over > 0 && lock > 0 ? std::min(1.0f, 0.4f + over / 30.0f + lock) : 0.0f);

  const auto now = static_cast<float>(engine().time().time());
  if (std::fabs(speed) >= kHardStopFromKmh) fastSince_ = now;
  if (fastSince_ >= 0 && std::fabs(speed) < 2.0f) {
    if (now - fastSince_ <= kHardStopWithin) bg::playSoundEffect("brake_hiss.wav", 0.8f);
    fastSince_ = -1.0f;
  }
}

void BusSounds::describe(bg::ClassBuilder<BusSounds>& b) {
  b.field("revSpeedKmh", &BusSounds::revSpeedKmh)
      .field("squealSpeedKmh", &BusSounds::squealSpeedKmh)
      .field("squealSteer", &BusSounds::squealSteer);
}
