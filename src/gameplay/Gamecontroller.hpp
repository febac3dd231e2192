#pragma once
// The level outcome controller: fail and complete panels, the reward and the next action.
#include "platform/engine.hpp"

class Gamecontroller : public bg::Component {
public:
  static bg::Ref<Gamecontroller> instance;
  /// Open a level selection by itself at the next menu start.
  static bool ms;
  void LevelComplete();
};
