#pragma once
// Input as plain data for one frame. Every source (the window, scenarios, the autopilot) queues
// raw events here: keys by name, pointers at pixel positions, controller buttons and axes. The
// engine promotes them at the frame's input snapshot, so all of them read the same way.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bg {

/// The kinds of device a player can use; None until the first input arrives.
enum class Device { None, Keyboard, Mouse, Touch, Controller };
const char* deviceName(Device d);

/// A pointer that went down or up: pixels, origin at the top-left corner.
struct PointerPress {
  float x = 0, y = 0;
  long id = 0;
  Device device = Device::Mouse;
  bool down = true;  // false for a release
};

/// A pointer held down now.
struct PointerState {
  float x = 0, y = 0;
  Device device = Device::Mouse;
};

/// Pointer id of the mouse; touches use their finger ids (never negative).
constexpr long kMousePointer = -1;

class Input {
public:
  // ----- Reading the frame ------------------------------------------------------------------
  /// Keys that went down this frame ("Escape", "Space", "Return", "Up", "F1", "A", ...).
  bool keyDown(const std::string& key) const { return down_.count(key) > 0; }
  /// Keys held down now (including those that went down this frame).
  bool keyHeld(const std::string& key) const { return held_.count(key) > 0; }
  /// Keys that came up this frame.
  bool keyUp(const std::string& key) const { return up_.count(key) > 0; }

  /// Pointer presses (down) and releases (up) of this frame, in the order they happened.
  const std::vector<PointerPress>& presses() const { return presses_; }
  const std::vector<PointerPress>& releases() const { return releases_; }
  /// Presses and releases together, in the order they happened.
  const std::vector<PointerPress>& pointerEvents() const { return pointerEvents_; }
  /// Pointers held down now, by id, at their latest positions.
  const std::map<long, PointerState>& pointers() const { return pointers_; }

  /// Controller buttons ("a", "b", "x", "y", "start", "back", "up", "down", "left", "right",
  /// "leftshoulder", "rightshoulder"), as keys are.
  bool buttonDown(const std::string& b) const { return buttonsDown_.count(b) > 0; }
  bool buttonHeld(const std::string& b) const { return buttonsHeld_.count(b) > 0; }
  bool buttonUp(const std::string& b) const { return buttonsUp_.count(b) > 0; }
  /// A controller axis ("leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"),
  /// -1..1 as the device gives it (no dead zone); 0 when never moved.
  float padAxis(const std::string& name) const;

  /// Mouse wheel steps turned this frame: positive away from the player (scroll up).
  float wheel() const { return wheel_; }
  /// The kind of device the player used last (a key, a press, a controller button or a stick
  /// pushed past its dead zone).
  Device lastDevice() const { return lastDevice_; }

  /// Named game axis ("Vertical", "Horizontal"): written by the input map from the devices
  /// that drive it, or by the game itself; 0 when never set.
  float axis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
  }
  void setAxis(const std::string& name, float v) { axes_[name] = v; }
  const std::map<std::string, float>& axes() const { return axes_; }

  // ----- Sources: raw events for the next snapshot --------------------------------------------
  void queueKeyDown(const std::string& key);
  void queueKeyUp(const std::string& key);
  /// Down at the next snapshot and up at the one after: a key tapped once.
  void queueKeyTap(const std::string& key);
  void queuePointerDown(long id, float x, float y, Device device);
  void queuePointerMove(long id, float x, float y);
  void queuePointerUp(long id, float x, float y);
  void queueButtonDown(const std::string& button);
  void queueButtonUp(const std::string& button);
  /// Down at the next snapshot and up at the one after: a button pressed once.
  void queueButtonTap(const std::string& button);
  void queuePadAxis(const std::string& axis, float value);
  void queueWheel(float steps);
  /// Everything held comes up and every stick centres: the window lost the focus, so no key-up
  /// or release will follow for what was held.
  void queueReleaseAll();

  /// The device a source says the player is using (the input map also sets it for sticks).
  void noteDevice(Device d) { lastDevice_ = d; }

  /// Raw events queued but not yet promoted (tests and hosts that must wait for a quiet queue).
  bool pending() const { return !queue_.empty() || !later_.empty(); }

  /// The input snapshot: applies the queued events in order. Keys and buttons that go down and
  /// up in the same snapshot count as both down and up this frame.
  void beginFrame();

  /// The UI used the key that went down this frame: the game's own reading of it sees nothing.
  void consumeKey(const std::string& key) { down_.erase(key); }

  /// A key that another input stands for this frame (a controller's back button is the back key).
  void mapKey(const std::string& key, bool down, bool up, bool held);

  /// A raw event as a source queued it (x holds an axis value).
  enum class Kind : std::uint8_t { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, ButtonDown, ButtonUp, PadAxis, Wheel };
  struct Event {
    Kind kind;
    std::string name;
    long id = 0;
    float x = 0, y = 0;
    Device device = Device::None;
  };
  /// The raw events the last snapshot applied, in order: what a session recorder writes down.
  const std::vector<Event>& applied() const { return applied_; }

private:
  void push(Event e) { queue_.push_back(std::move(e)); }

  std::vector<Event> queue_, later_, applied_;
  std::set<std::string> down_, held_, up_, realHeld_;
  std::set<std::string> buttonsDown_, buttonsHeld_, buttonsUp_;
  std::map<std::string, float> padAxes_;
  std::vector<PointerPress> presses_, releases_, pointerEvents_;
  std::map<long, PointerState> pointers_;
  std::map<std::string, float> axes_;
  Device lastDevice_ = Device::None;
  float wheel_ = 0;
};

}  // namespace bg
