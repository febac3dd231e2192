#pragma once
// A short scripted sequence: bound calls at fixed times (game time) after the object starts.
// Intros use it to call the fade component when they end.
#include "platform/engine.hpp"

namespace bg {

/// Runs its bound calls at fixed game times after its object starts, each once, in order.
class Timeline : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Timeline>& b);
  List<float> times;      ///< seconds after start, one per call
  List<Binding> calls;    ///< what to run at each time
  /// Starts the clock.
  void start() override;
  /// Runs the calls whose time has come.
  void update() override;
  /// Game seconds since start.
  float elapsed() const { return elapsed_; }

private:
  float elapsed_ = 0;
  std::size_t next_ = 0;
};

}  // namespace bg
