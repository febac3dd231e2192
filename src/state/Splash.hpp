#pragma once
// The splash scene: hands over to the scene with build index 1 after 3.0 s of game time.
#include "platform/engine.hpp"

class Splash : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Splash>& b);
  void start() override;
  void LoadMainLevel();
};
