#pragma once
// A short scripted sequence: bound calls at fixed times (game time) after the object starts.
// Intros use it to call the fade component when they end.
#include "platform/engine.hpp"

namespace bg {

class Timeline : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Timeline>& b);
  List<float> times;      // seconds after start, one per call
  List<Binding> calls;    // what to run at each time
  void start() override;
  void update() override;
  float elapsed() const { return elapsed_; }

private:
  float elapsed_ = 0;
  std::size_t next_ = 0;
};

}  // namespace bg
