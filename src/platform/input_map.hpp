#pragma once
// What the devices mean to the game, in one place for every source (the window, scenarios, the
// autopilot): which keys and controller inputs drive the "Vertical" and "Horizontal" axes, the
// dead zones, the steering that eases in for keys, the on-screen joystick and pedals, and the
// controller buttons that stand for keys.
//
// Keys:        Up / W and Down / S drive "Vertical"; Right / D and Left / A drive "Horizontal".
// Controller:  left stick (x steers, y drives), right trigger drives, left trigger brakes, the
//              D-pad as the arrow keys do; B is the back key "Escape". A and Start are left to the
//              game as buttons (read them with Input::buttonDown).
// Actions:     "horn" (H / Y), "indicator_left" (Q / left shoulder), "indicator_right" (E / right
//              shoulder), "camera" (C / Back): the keys as the settings bind them.
// On screen:   the joystick steers and the pedals drive while the controls are shown.
//
// An axis is written only while an input that drives it is in use (and once more, with 0, when
// that input lets go), so a value the game sets itself (a cruise throttle) stays until the player
// drives that axis.
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gui.hpp"
#include "platform/input.hpp"

namespace bg {

/// Controller sticks ignore this much travel from centre; triggers ignore a little less.
constexpr float kStickDeadZone = 0.2f;
constexpr float kTriggerDeadZone = 0.05f;

/// A stick value with the dead zone cut out and the rest stretched back to the full range.
float applyDeadZone(float v, float deadZone);
/// The raw device value that reads as v once the dead zone is cut out (0 stays 0).
float beyondDeadZone(float v, float deadZone);

/// The input that wins: the one pushed furthest from rest.
float strongest(std::initializer_list<float> values);

/// Digital driving (keys, D-pad, pedals) moving toward what the player asks at a limited rate,
/// so a tapped key nudges the wheel and a held one turns it fully.
class DriveAxes {
public:
  float steerRate = 2.5f;     // per second toward a steering target
  float steerReturn = 5.0f;   // per second back to centre when nothing steers
  float throttleRate = 4.0f;  // per second
  void update(float dt, float throttleTarget, float steerTarget);
  float vertical() const { return vertical_; }
  float horizontal() const { return horizontal_; }
  /// Starts an axis from a value (the game's own) when the player takes it over.
  void setVertical(float v) { vertical_ = v; }
  void setHorizontal(float v) { horizontal_ = v; }

private:
  float vertical_ = 0, horizontal_ = 0;
};

/// Where the on-screen joystick (bottom left) and the pedals (bottom right) sit on a screen.
struct TouchLayout {
  float stickX = 0, stickY = 0, stickRadius = 0;
  Rect gas, brake;
  /// Whether a press at (x, y) lands on the joystick or a pedal.
  bool covers(float x, float y) const;
};
TouchLayout touchLayout(int w, int h);

/// What the pointers on the controls ask for; pointers on a control are not taps on the game.
struct TouchReading {
  float throttle = 0, steer = 0;
  bool active = false;  // some pointer is on a control
  std::vector<long> consumed;
};
TouchReading readTouch(const TouchLayout& l, const std::map<long, PointerState>& pointers);

/// The mapping from devices to the game's axes and keys, applied once per frame at the input
/// snapshot (the engine does it).
class InputMap {
public:
  /// Whether the on-screen joystick and pedals are shown (and so take the pointers on them).
  void setOnScreenControls(bool on) { onScreen_ = on; }
  bool onScreenControls() const { return onScreen_; }
  const TouchLayout& layout() const { return layout_; }
  const TouchReading& touchReading() const { return touch_; }
  /// Whether a press at (x, y) belongs to the shown on-screen controls rather than the UI.
  bool takesPress(float x, float y) const { return onScreen_ && layout_.covers(x, y); }

  /// Reads the snapshot's devices and writes the axes and mapped keys; dt in real seconds.
  void apply(Input& input, float dt, int screenW, int screenH);

  /// Whether the key or controller button of an action went down this frame.
  bool actionDown(const std::string& action) const { return actionsDown_.count(action) > 0; }
  /// The actions and the controller button that stands for each.
  static const std::map<std::string, std::string>& actionButtons();

private:
  struct Ownership {
    bool vertical = false, horizontal = false;
  };
  bool onScreen_ = false;
  int layoutW_ = -1, layoutH_ = -1;
  TouchLayout layout_;
  TouchReading touch_;
  DriveAxes digital_;
  Ownership owned_;
  std::set<std::string> actionsDown_;
};

}  // namespace bg
