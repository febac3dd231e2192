#pragma once
// The first-run gate: shows its prompt until the player has started the first-run level once.
#include "platform/engine.hpp"

class LevelZero : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<LevelZero>& b);
  bg::ObjRef levelZero;  // the first-run prompt
  bg::ObjRef MainGame;   // the scene's normal content

  void start() override;
  void _LevelZeroClick();
};
