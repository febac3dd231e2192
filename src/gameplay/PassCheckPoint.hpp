#pragma once
// A forward probe: every physics step it switches off whatever collider lies within 4 units ahead.
#include "platform/engine.hpp"

class PassCheckPoint : public bg::Component {
public:
  static constexpr float kProbeLength = 4.0f;

  void fixedUpdate() override;
};
