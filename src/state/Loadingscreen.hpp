#pragma once
// A timed hand-over: loads the scene after its own in the build list 2.0 s after start.
#include "platform/engine.hpp"

class Loadingscreen : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Loadingscreen>& b);
  void start() override;
  void Nextlevel();
};
