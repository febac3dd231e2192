#pragma once
// On the bus: entering an obstacle trigger fails the level.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class Buscollider : public bg::Component {
 public:
  void onTriggerEnter(bg::Collider& other) override;
};
