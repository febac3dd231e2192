#pragma once
// Input as plain data for one frame: keys that went down, pointer taps and named axes.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bg {

struct PointerPress {
  float x, y;  // pixels, origin at the top-left corner
};

class Input {
public:
  /// Keys that went down this frame ("Escape", "Space", "Return", "F1", "A", ...).
  bool keyDown(const std::string& key) const { return down_.count(key) > 0; }
  /// Named input axis ("Vertical", "Horizontal"); 0 when never set.
  float axis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
  }
  void setAxis(const std::string& name, float v) { axes_[name] = v; }
  const std::map<std::string, float>& axes() const { return axes_; }
  const std::vector<PointerPress>& presses() const { return pressesNow_; }

  // Host side: queue events for the next frame, then the engine promotes them.
  void queueKey(const std::string& key) { nextDown_.insert(key); }
  void queuePress(PointerPress p) { nextPresses_.push_back(p); }
  void beginFrame() {
    down_.swap(nextDown_);
    nextDown_.clear();
    pressesNow_.swap(nextPresses_);
    nextPresses_.clear();
  }

private:
  std::set<std::string> down_, nextDown_;
  std::vector<PointerPress> pressesNow_, nextPresses_;
  std::map<std::string, float> axes_;
};

}  // namespace bg
