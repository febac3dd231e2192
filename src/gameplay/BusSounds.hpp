#pragma once
// What the driven bus sounds like: its diesel (idle, load and revs from the speed and the
// throttle, four engine loops cross-faded), the beeper while it reverses, the air brakes letting
// go at a hard stop and the tyres on a sharp turn at speed. All on the Sound volume.
#include <array>

#include "platform/engine.hpp"
#include "platform/sound_fx.hpp"
#include "platform/vehicle.hpp"

class BusSounds : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<BusSounds>& b);
  float revSpeedKmh = 60.0f;  // the speed at which the engine reaches its highest loop
  float squealSpeedKmh = 30.0f;
  float squealSteer = 0.6f;  // share of full lock above which the tyres squeal at speed

  void start() override;
  void update() override;
  void onDisable() override;

  /// Where between the loops the engine sits for a speed and a throttle: 0 (idle) .. 3 (highest).
  static float revPosition(float speedKmh, float drive, float revSpeedKmh);
  /// The share of loop i (0..3) heard at a rev position (equal-power cross-fade).
  static float loopShare(int i, float position);

private:
  mutable bg::TagFollow tagId_;
  bool driven() const;
  void silence();
  bg::Ref<bg::VehicleController> vehicle_;
  std::array<bg::EffectLoop, 4> engine_;
  bg::EffectLoop beeper_, squeal_;
  float fastSince_ = -1.0f;  // game time when the bus was last at 20 km/h or more
};
