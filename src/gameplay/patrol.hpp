#pragma once
// A navigation-agent walker sent to the first of its points, while the physics step also moves
// it straight toward the second.
#include "platform/engine.hpp"
#include "platform/navigation.hpp"
#include "platform/registry.hpp"

class patrol : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<patrol>& b);
  bg::List<bg::ObjRef> points;
  float speed = 9.0f;

  static constexpr float kArriveDistance = 0.5f;

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void GotoNextPoint();

private:
  friend void registerMechanics(bg::Registry& reg);
  /// Never advanced: the destination is always the first point.
  int destPoint = 0;
  bg::Ref<bg::NavAgent> agent;
};
