#include "platform/input_map.hpp"

#include <algorithm>
#include <cmath>

#include "platform/settings_service.hpp"

namespace bg {

float applyDeadZone(float v, float deadZone) {
  const float a = std::fabs(v);
  if (!(a > deadZone) || deadZone >= 1) return 0;
  return std::copysign(std::min(1.0f, (a - deadZone) / (1 - deadZone)), v);
}

float beyondDeadZone(float v, float deadZone) {
  if (v == 0 || !std::isfinite(v)) return 0;
  const float a = std::min(1.0f, std::fabs(v));
  // A hair past the edge, so float rounding never lands a small value inside the dead zone.
  return std::copysign(std::min(1.0f, deadZone + (1 - deadZone) * a + 1e-6f), v);
}

float strongest(std::initializer_list<float> values) {
  float best = 0;
  for (float v : values)
    if (std::fabs(v) > std::fabs(best)) best = v;
  return best;
}

namespace {
float approach(float current, float target, float maxStep) {
  if (std::fabs(target - current) <= maxStep) return target;
  return current + std::copysign(maxStep, target - current);
}
}  // namespace

void DriveAxes::update(float dt, float throttleTarget, float steerTarget) {
  throttleTarget = std::clamp(throttleTarget, -1.0f, 1.0f);
  steerTarget = std::clamp(steerTarget, -1.0f, 1.0f);
  vertical_ = approach(vertical_, throttleTarget, throttleRate * dt);
  // Letting go or turning back is quicker than turning in, as a wheel springs back.
  const bool easingOut = std::fabs(steerTarget) < std::fabs(horizontal_) || steerTarget * horizontal_ < 0;
  horizontal_ = approach(horizontal_, steerTarget, (easingOut ? steerReturn : steerRate) * dt);
}

bool TouchLayout::covers(float x, float y) const {
  const float dx = x - stickX, dy = y - stickY;
  return dx * dx + dy * dy <= stickRadius * stickRadius || gas.contains(x, y) || brake.contains(x, y);
}

TouchLayout touchLayout(int w, int h) {
  TouchLayout l;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float unit = std::min(W, H);
  l.stickRadius = unit * 0.14f;
  l.stickX = l.stickRadius * 1.4f;
  l.stickY = H - l.stickRadius * 1.4f;
  const float pw = unit * 0.12f, ph = unit * 0.24f, margin = unit * 0.05f;
  l.gas = Rect{W - margin - pw, H - margin - ph, pw, ph};
  l.brake = Rect{l.gas.x - margin - pw, H - margin - ph * 0.75f, pw, ph * 0.75f};
  return l;
}

TouchReading readTouch(const TouchLayout& l, const std::map<long, PointerState>& pointers) {
  TouchReading r;
  for (const auto& [id, p] : pointers) {
    const float dx = p.x - l.stickX, dy = p.y - l.stickY;
    // The stick keeps a finger that slides a little past its rim.
    if (dx * dx + dy * dy <= (l.stickRadius * 1.3f) * (l.stickRadius * 1.3f)) {
      r.steer = strongest({r.steer, std::clamp(dx / l.stickRadius, -1.0f, 1.0f)});
      r.consumed.push_back(id);
    } else if (l.gas.contains(p.x, p.y)) {
      r.throttle = 1;
      r.consumed.push_back(id);
    } else if (l.brake.contains(p.x, p.y)) {
      r.throttle = r.throttle > 0 ? r.throttle : -1;
      r.consumed.push_back(id);
    }
  }
  r.active = !r.consumed.empty();
  return r;
}

const std::map<std::string, std::string>& InputMap::actionButtons() {
  static const std::map<std::string, std::string> buttons = {
      {"horn", "y"}, {"indicator_left", "leftshoulder"}, {"indicator_right", "rightshoulder"}, {"camera", "back"}};
  return buttons;
}

void InputMap::apply(Input& in, float dt, int screenW, int screenH) {
  if (screenW != layoutW_ || screenH != layoutH_) {
    layoutW_ = screenW;
    layoutH_ = screenH;
    layout_ = touchLayout(screenW, screenH);
  }

  // B is the back key (Back changes the camera view, as C does).
  // Names made once, and asked only when some button is in play: this runs every frame.
  static const std::string kB = "b", kEscape = "Escape";
  if (in.anyButtons() && (in.buttonDown(kB) || in.buttonUp(kB) || in.buttonHeld(kB)))
    in.mapKey(kEscape, in.buttonDown(kB), in.buttonUp(kB), in.buttonHeld(kB));

  // Pointers on the shown on-screen controls drive; elsewhere they are taps (the UI's).
  if (onScreen_) touch_ = readTouch(layout_, in.pointers());
  else if (touch_.active || touch_.throttle != 0 || touch_.steer != 0) touch_ = TouchReading{};

  // The player's keys, dead zone and inverted axes (the defaults when no settings are installed).
  static const Settings kDefaults;
  const SettingsService* settings = settingsService();
  const Settings& s = settings ? settings->current() : kDefaults;
  // The names of each driving action's two key bindings and its button are made once: a name
  // string built per action per frame cost more than the rest of the mapping.
  struct DriveInput {
    std::string action, alt, button;
  };
  static const DriveInput kAccelerate{"accelerate", "accelerate_alt", "up"};
  static const DriveInput kReverse{"reverse", "reverse_alt", "down"};
  static const DriveInput kSteerRight{"steer_right", "steer_right_alt", "right"};
  static const DriveInput kSteerLeft{"steer_left", "steer_left_alt", "left"};
  // While no key or button is held, none that drives can be: no binding to look up.
  const bool anyHeld = in.anyHeld();
  auto bound = [&](const DriveInput& d) {
    if (!anyHeld) return 0.0f;
    for (const std::string* a : {&d.action, &d.alt})
      if (auto it = s.keys.find(*a); it != s.keys.end() && in.keyHeld(it->second)) return 1.0f;
    return in.buttonHeld(d.button) ? 1.0f : 0.0f;
  };
  const float keyThrottle = bound(kAccelerate) - bound(kReverse);
  const float keySteer = bound(kSteerRight) - bound(kSteerLeft);
  // The names of each action's two key bindings are made once: this runs every frame.
  struct ActionInput {
    std::string action, alt, button;
  };
  static const std::vector<ActionInput> actionInputs = [] {
    std::vector<ActionInput> v;
    for (const auto& [action, button] : actionButtons()) v.push_back({action, action + "_alt", button});
    return v;
  }();
  actionsDown_.clear();
  // Most frames nothing went down, and so no action can have.
  if (in.anyDown()) {
    for (const ActionInput& a : actionInputs) {
      bool down = in.buttonDown(a.button);
      for (const std::string* name : {&a.action, &a.alt}) {
        if (down) break;
        if (auto it = s.keys.find(*name); it != s.keys.end() && in.keyDown(it->second)) down = true;
      }
      if (down) actionsDown_.insert(a.action);
    }
  }
  // Pedals are on or off, as keys are; the on-screen stick is graded, as a controller's is.
  const float digitalThrottle = strongest({keyThrottle, touch_.throttle});
  const float steerSign = s.invertSteering ? -1.0f : 1.0f;
  const float throttleSign = s.invertThrottle ? -1.0f : 1.0f;
  const float padSteer = steerSign * applyDeadZone(in.padAxis(PadAxis::LeftX), s.deadZone);
  const float padThrottle = strongest({applyDeadZone(in.padAxis(PadAxis::TriggerRight), kTriggerDeadZone) -
                                           applyDeadZone(in.padAxis(PadAxis::TriggerLeft), kTriggerDeadZone),
                                       -throttleSign * applyDeadZone(in.padAxis(PadAxis::LeftY), s.deadZone)});
  const float analogSteer = strongest({padSteer, touch_.steer});
  if (padSteer != 0 || padThrottle != 0) in.noteDevice(Device::Controller);

  // Taking over an axis starts its easing from the value the game left there.
  static const std::string kVertical = "Vertical", kHorizontal = "Horizontal";
  if (!owned_.vertical && digitalThrottle != 0) digital_.setVertical(std::clamp(in.axis(kVertical), -1.0f, 1.0f));
  if (!owned_.horizontal && keySteer != 0) digital_.setHorizontal(std::clamp(in.axis(kHorizontal), -1.0f, 1.0f));
  digital_.update(dt, digitalThrottle, keySteer);

  auto write = [&](const std::string& name, bool& owned, bool driven, float eased, float analog) {
    if (driven || eased != 0) {
      owned = true;
      in.setAxis(name, strongest({eased, analog}));
    } else if (owned) {
      owned = false;
      in.setAxis(name, 0.0f);  // the player let go
    }
  };
  write(kVertical, owned_.vertical, digitalThrottle != 0 || padThrottle != 0, digital_.vertical(), padThrottle);
  write(kHorizontal, owned_.horizontal, keySteer != 0 || analogSteer != 0, digital_.horizontal(), analogSteer);
}

}  // namespace bg
