#pragma once
// The driven bus's horn and indicators: the "horn" action sounds the horn, "indicator_left" and
// "indicator_right" switch a side's indicator on (and the other off) or off again; an indicator
// that is on blinks its lamps and ticks with every change.
#include "platform/engine.hpp"

class BusSignals : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<BusSignals>& b);
  bg::ObjRef leftLamps;   // the lamps that blink for a left turn (switched on and off)
  bg::ObjRef rightLamps;
  float blinkSeconds = 0.4f;  // lamp on, then off, for this long each

  void update() override;
  void onDisable() override;

  /// The side whose indicator is on: -1 left, 1 right, 0 none.
  int indicator = 0;

private:
  bg::TagFollow tagId_;
  void showLamps(bool leftOn, bool rightOn);
  float blinkClock_ = 0.0f;
  bool lampOn_ = false;
};
