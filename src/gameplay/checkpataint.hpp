#pragma once
// The patient's place in an ambulance level: the bus's checkpoint collider arriving swaps the
// drivable bus out for the staged nurse-and-ambulance scene.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class checkpataint : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<checkpataint>& b);
  bg::ObjRef playerbus;
  bg::ObjRef nurse;
  bg::ObjRef ambu;

  void onTriggerEnter(bg::Collider& other) override;
};
