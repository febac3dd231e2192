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
/// The device's name for logs and records ("keyboard", ...).
const char* deviceName(Device d);

/// A pointer that went down or up: pixels, origin at the top-left corner.
struct PointerPress {
  /// Where, in pixels.
  float x = 0, y = 0;
  /// Which pointer: kMousePointer or a finger id.
  long id = 0;
  /// The device it came from.
  Device device = Device::Mouse;
  bool down = true;  ///< false for a release
};

/// A pointer held down now.
struct PointerState {
  /// Where it is now, in pixels.
  float x = 0, y = 0;
  /// The device it belongs to.
  Device device = Device::Mouse;
};

/// The controller axes a pad has, for reading them without a name lookup.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };

/// Pointer id of the mouse; touches use their finger ids (never negative).
constexpr long kMousePointer = -1;

/// The frame's input: what the snapshot promoted, plus the game axes. One per engine.
class Input {
public:
  // ----- Reading the frame ------------------------------------------------------------------
  /// Keys that went down this frame ("Escape", "Space", "Return", "Up", "F1", "A", ...).
  bool keyDown(const std::string& key) const { return down_.count(key) > 0; }
  /// Keys held down now (including those that went down this frame).
  bool keyHeld(const std::string& key) const { return held_.count(key) > 0; }
  /// Keys that came up this frame.
  bool keyUp(const std::string& key) const { return up_.count(key) > 0; }
  /// Whether any key or controller button went down this frame.
  bool anyDown() const { return !down_.empty() || !buttonsDown_.empty(); }

  /// Pointer presses (down) and releases (up) of this frame, in the order they happened.
  const std::vector<PointerPress>& presses() const { return presses_; }
  /// Pointer releases of this frame, in order.
  const std::vector<PointerPress>& releases() const { return releases_; }
  /// Presses and releases together, in the order they happened.
  const std::vector<PointerPress>& pointerEvents() const { return pointerEvents_; }
  /// Pointers held down now, by id, at their latest positions.
  const std::map<long, PointerState>& pointers() const { return pointers_; }

  /// Controller buttons ("a", "b", "x", "y", "start", "back", "up", "down", "left", "right",
  /// "leftshoulder", "rightshoulder"), as keys are.
  bool buttonDown(const std::string& b) const { return buttonsDown_.count(b) > 0; }
  /// Controller buttons held down now.
  bool buttonHeld(const std::string& b) const { return buttonsHeld_.count(b) > 0; }
  /// Controller buttons that came up this frame.
  bool buttonUp(const std::string& b) const { return buttonsUp_.count(b) > 0; }
  /// A controller axis ("leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"),
  /// -1..1 as the device gives it (no dead zone); 0 when never moved.
  float padAxis(const std::string& name) const;
  /// The same for one of the pad's own axes, without looking up a name.
  float padAxis(PadAxis a) const { return padAxisValues_[static_cast<std::size_t>(a)]; }
  /// Whether any key or controller button is held now: while none is, nothing bound to one can be.
  bool anyHeld() const { return !held_.empty() || !buttonsHeld_.empty(); }
  /// Whether any controller button went down, came up or is held this frame.
  bool anyButtons() const { return !buttonsHeld_.empty() || !buttonsUp_.empty() || !buttonsDown_.empty(); }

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
  /// Sets a game axis; the game may drive one itself (the autopilot, a scripted intro).
  void setAxis(const std::string& name, float v) { axes_[name] = v; }
  /// Every game axis set so far.
  const std::map<std::string, float>& axes() const { return axes_; }

  // ----- Sources: raw events for the next snapshot --------------------------------------------
  /// A key goes down at the next snapshot (held until its key-up).
  void queueKeyDown(const std::string& key);
  /// A key comes up at the next snapshot.
  void queueKeyUp(const std::string& key);
  /// Down at the next snapshot and up at the one after: a key tapped once.
  void queueKeyTap(const std::string& key);
  /// A pointer goes down at (x, y) at the next snapshot.
  void queuePointerDown(long id, float x, float y, Device device);
  /// A held pointer moves to (x, y) at the next snapshot.
  void queuePointerMove(long id, float x, float y);
  /// A pointer comes up at (x, y) at the next snapshot.
  void queuePointerUp(long id, float x, float y);
  /// A controller button goes down at the next snapshot.
  void queueButtonDown(const std::string& button);
  /// A controller button comes up at the next snapshot.
  void queueButtonUp(const std::string& button);
  /// Down at the next snapshot and up at the one after: a button pressed once.
  void queueButtonTap(const std::string& button);
  /// A controller axis takes value (-1..1) at the next snapshot.
  void queuePadAxis(const std::string& axis, float value);
  /// The mouse wheel turns by steps at the next snapshot.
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
  /// One raw event: what kind, which key, button or axis, which pointer and where.
  struct Event {
    /// What happened.
    Kind kind;
    /// The key, button or axis name.
    std::string name;
    /// The pointer id.
    long id = 0;
    /// Pointer position, or the axis value in x.
    float x = 0, y = 0;
    /// The pointer's device.
    Device device = Device::None;
  };
  /// The raw events the last snapshot applied, in order: what a session recorder writes down.
  const std::vector<Event>& applied() const { return applied_; }

private:
  void push(Event e) { queue_.push_back(std::move(e)); }

  std::vector<Event> queue_, later_, applied_;
  std::set<std::string> down_, held_, up_, realHeld_;
  std::set<std::string> buttonsDown_, buttonsHeld_, buttonsUp_;
  // The pad's own axes by PadAxis, read by the input map every frame; other names in the map.
  float padAxisValues_[6] = {};
  std::map<std::string, float> padAxes_;
  // held_ holds keys that another input stood for (mapKey) this frame: copied afresh next frame.
  bool heldMapped_ = false;
  std::vector<PointerPress> presses_, releases_, pointerEvents_;
  std::map<long, PointerState> pointers_;
  std::map<std::string, float> axes_;
  Device lastDevice_ = Device::None;
  float wheel_ = 0;
};

}  // namespace bg
