/*
 * Turns stick positions, driving targets and touches into throttle and steering values from -1 to
 * 1. readTouch tests each pointer against the geometry from touchLayout, so both must use the same
 * coordinates, and it merges steering through strongest. DriveAxes keeps its last output and moves
 * it a limited step per update.
 */
#include "platform/sdl/drive_input.hpp"

#include <algorithm>
#include <cmath>

namespace bg {

float applyDeadZone(float v, float deadZone) {
  const float a = std::fabs(v);
  if (a <= deadZone || deadZone >= 1) return 0;
  return std::copysign(std::min(1.0f, (a - deadZone) / (1 - deadZone)), v);
}

namespace {
float approach(float current, float target, float maxStep) {
  // Landing on the target once it is within one step keeps the value from swinging around it.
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
      // Gas beats brake in either pointer order: a throttle of 1 stays, and a later gas pointer
      // overwrites -1.
      r.throttle = r.throttle > 0 ? r.throttle : -1;
      r.consumed.push_back(id);
    }
  }
  r.active = !r.consumed.empty();
  return r;
}

float strongest(std::initializer_list<float> values) {
  float best = 0;
  for (float v : values)
    if (std::fabs(v) > std::fabs(best)) best = v;
  return best;
}

}  // namespace bg
