#include "platform/input.hpp"

#include <algorithm>
#include <cmath>

namespace bg {

const char* deviceName(Device d) {
  switch (d) {
    case Device::Keyboard: return "keyboard";
    case Device::Mouse: return "mouse";
    case Device::Touch: return "touch";
    case Device::Controller: return "controller";
    case Device::None: break;
  }
  return "none";
}

namespace {
constexpr const char* kPadAxisNames[] = {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"};
// The index of one of the pad's own axes, or -1 for any other name.
int padAxisIndex(const std::string& name) {
  for (int i = 0; i < 6; ++i)
    if (name == kPadAxisNames[i]) return i;
  return -1;
}
}  // namespace

float Input::padAxis(const std::string& name) const {
  if (const int i = padAxisIndex(name); i >= 0) return padAxisValues_[i];
  auto it = padAxes_.find(name);
  return it == padAxes_.end() ? 0.0f : it->second;
}

void Input::queueKeyDown(const std::string& key) { push({Kind::KeyDown, key}); }
void Input::queueKeyUp(const std::string& key) { push({Kind::KeyUp, key}); }
void Input::queueKeyTap(const std::string& key) {
  push({Kind::KeyDown, key});
  later_.push_back({Kind::KeyUp, key});
}
void Input::queuePointerDown(long id, float x, float y, Device device) {
  push({Kind::PointerDown, {}, id, x, y, device});
}
void Input::queuePointerMove(long id, float x, float y) { push({Kind::PointerMove, {}, id, x, y}); }
void Input::queuePointerUp(long id, float x, float y) { push({Kind::PointerUp, {}, id, x, y}); }
void Input::queueButtonDown(const std::string& button) { push({Kind::ButtonDown, button}); }
void Input::queueButtonUp(const std::string& button) { push({Kind::ButtonUp, button}); }
void Input::queueButtonTap(const std::string& button) {
  push({Kind::ButtonDown, button});
  later_.push_back({Kind::ButtonUp, button});
}
void Input::queueWheel(float steps) { push({Kind::Wheel, {}, 0, 0, steps}); }

void Input::queuePadAxis(const std::string& axis, float value) {
  // A device never reports past its range; a script or a broken driver might.
  const float v = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  push({Kind::PadAxis, axis, 0, v});
}

void Input::queueReleaseAll() {
  for (const auto& k : realHeld_) queueKeyUp(k);
  for (const auto& b : buttonsHeld_) queueButtonUp(b);
  for (const auto& [id, p] : pointers_) queuePointerUp(id, p.x, p.y);
  for (int i = 0; i < 6; ++i)
    if (padAxisValues_[i] != 0) queuePadAxis(kPadAxisNames[i], 0);
  for (const auto& [name, v] : padAxes_)
    if (v != 0) queuePadAxis(name, 0);
}

void Input::mapKey(const std::string& key, bool down, bool up, bool held) {
  if (down) down_.insert(key);
  if (up) up_.insert(key);
  if (held && held_.insert(key).second) heldMapped_ = true;
}

void Input::beginFrame() {
  down_.clear();
  up_.clear();
  buttonsDown_.clear();
  buttonsUp_.clear();
  presses_.clear();
  releases_.clear();
  pointerEvents_.clear();
  wheel_ = 0;
  // The three buffers turn round instead of being moved over each other: each keeps what it has
  // grown to, so a pad axis queued every frame costs no allocation.
  applied_.swap(queue_);
  queue_.clear();
  queue_.swap(later_);
  bool heldChanged = false;
  for (auto& e : applied_) {
    switch (e.kind) {
      case Kind::KeyDown:
        // Auto-repeat and a second source holding the same key are not new presses.
        if (realHeld_.insert(e.name).second) {
          down_.insert(e.name);
          heldChanged = true;
        }
        lastDevice_ = Device::Keyboard;
        break;
      case Kind::KeyUp:
        if (realHeld_.erase(e.name)) {
          up_.insert(e.name);
          heldChanged = true;
        }
        break;
      case Kind::PointerDown: {
        pointers_[e.id] = PointerState{e.x, e.y, e.device};
        presses_.push_back(PointerPress{e.x, e.y, e.id, e.device, true});
        pointerEvents_.push_back(presses_.back());
        lastDevice_ = e.device;
        break;
      }
      case Kind::PointerMove:
        if (auto it = pointers_.find(e.id); it != pointers_.end()) {
          it->second.x = e.x;
          it->second.y = e.y;
        }
        break;
      case Kind::PointerUp:
        if (auto it = pointers_.find(e.id); it != pointers_.end()) {
          releases_.push_back(PointerPress{e.x, e.y, e.id, it->second.device, false});
          pointerEvents_.push_back(releases_.back());
          pointers_.erase(it);
        }
        break;
      case Kind::ButtonDown:
        if (buttonsHeld_.insert(e.name).second) buttonsDown_.insert(e.name);
        lastDevice_ = Device::Controller;
        break;
      case Kind::ButtonUp:
        if (buttonsHeld_.erase(e.name)) buttonsUp_.insert(e.name);
        break;
      case Kind::PadAxis:
        if (const int i = padAxisIndex(e.name); i >= 0) padAxisValues_[i] = e.x;
        else padAxes_[e.name] = e.x;
        break;
      case Kind::Wheel:
        wheel_ += e.y;
        lastDevice_ = Device::Mouse;
        break;
    }
  }
  // Copied only after a change: a key held down for a whole level is the same set every frame.
  if (heldChanged || heldMapped_) {
    held_ = realHeld_;
    heldMapped_ = false;
  }
}

}  // namespace bg
