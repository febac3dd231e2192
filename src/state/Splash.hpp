#pragma once
// The splash scene: hands over to the scene with build index 1 after 3.0 s of game time.
#include "platform/engine.hpp"

class Splash : public bg::Component {
public:
  void start() override;
  void LoadMainLevel();
};
