#pragma once
// Parks the object it sits on (the bus) in a fixed pose when it enters a "stop" trigger.
#include "platform/animator.hpp"
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/registry.hpp"
#include "platform/ui.hpp"

class Stop : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Stop>& b);
  bg::Ref<bg::Animator> anim;

  static constexpr bg::Vec3 kParkPosition{3522.4f, 48.0f, 3598.3f};
  static constexpr bg::Vec3 kParkEuler{-1.11f, 447.775f, -0.075f};

  void start() override;
  void onTriggerEnter(bg::Collider& other) override;

private:
  friend void registerMechanics(bg::Registry& reg);
  bg::Ref<bg::Rigidbody> rb;
  bg::Ref<bg::Scrollbar> bar;
};
