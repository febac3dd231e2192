#pragma once
// Driving input without any device: dead zones, steering that eases in, and the on-screen
// joystick and pedals that write the same axes as keys and controllers.
#include <map>
#include <vector>

#include "platform/gui.hpp"

namespace bg {

/// A stick value with the dead zone cut out and the rest stretched back to the full range.
float applyDeadZone(float v, float deadZone);

/// The "Vertical" and "Horizontal" axes, moving toward what the player asks at a limited rate,
/// so a tapped key nudges the wheel and a held one turns it fully.
class DriveAxes {
public:
  float steerRate = 2.5f;     // per second toward a steering target
  float steerReturn = 5.0f;   // per second back to centre when nothing steers
  float throttleRate = 4.0f;  // per second
  void update(float dt, float throttleTarget, float steerTarget);
  float vertical() const { return vertical_; }
  float horizontal() const { return horizontal_; }

private:
  float vertical_ = 0, horizontal_ = 0;
};

/// Where the on-screen joystick (bottom left) and the pedals (bottom right) sit on a screen.
struct TouchLayout {
  float stickX = 0, stickY = 0, stickRadius = 0;
  Rect gas, brake;
};
TouchLayout touchLayout(int w, int h);

/// What the touches on the controls ask for; pointers on a control are not taps on the game.
struct TouchReading {
  float throttle = 0, steer = 0;
  bool active = false;  // some pointer is on a control
  std::vector<long> consumed;
};
struct PointerState {
  float x = 0, y = 0;
};
TouchReading readTouch(const TouchLayout& l, const std::map<long, PointerState>& pointers);

/// The input that wins: the one pushed furthest from rest.
float strongest(std::initializer_list<float> values);

}  // namespace bg
