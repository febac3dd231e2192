#pragma once
// A timed hand-over: loads the scene after its own in the build list 2.0 s after start.
#include "platform/engine.hpp"

class Loadingscreen : public bg::Component {
public:
  void start() override;
  void Nextlevel();
};
