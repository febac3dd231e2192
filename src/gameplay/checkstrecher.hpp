#pragma once
// Where the nurse delivers the patient: the nurse arriving ends the staged scene and brings the
// drivable bus back.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class checkstrecher : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<checkstrecher>& b);
  bg::ObjRef playerbus;
  bg::ObjRef nurse;
  bg::ObjRef ambus;

  void onTriggerEnter(bg::Collider& other) override;
};
