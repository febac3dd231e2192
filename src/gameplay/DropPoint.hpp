#pragma once
// The drop-off trigger: the bus entering it freezes, the drop view replaces the main view and the
// drop passengers are released through the shared Droped flag.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class DropPoint : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<DropPoint>& b);
  bg::ObjRef DropCam;
  bg::ObjRef mainCam;
  bg::ObjRef passengerDrop;
  /// One flag for every drop point and drop passenger; true at program start.
  static bool Droped;
  bg::List<bg::ObjRef> playerCars;
  int carIndex = 0;

  void start() override;
  void onTriggerEnter(bg::Collider& other) override;
};
