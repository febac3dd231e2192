#pragma once
// The driven bus's passenger door: it slides open while the bus stands at a stop or a drop point,
// or while a passenger is being picked up (the pick-up view is on), and closes when the bus may
// move on; it sounds as it opens and closes.
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/vehicle.hpp"

class BusDoors : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<BusDoors>& b);
  bg::ObjRef leaf;          // the door panel that slides
  bg::ObjRef pickUpView;    // on while a passenger walks to the bus
  bg::Vec3 openOffset{0.12f, 0.0f, -1.1f};  // the open leaf's move, in the bus's frame
  float openSeconds = 0.6f;

  void start() override;
  void update() override;
  void onTriggerEnter(bg::Collider& other) override;
  void onTriggerExit(bg::Collider& other) override;

  /// 0 shut .. 1 open.
  float openness = 0.0f;

private:
  bg::Ref<bg::VehicleController> vehicle_;
  bg::Vec3 shut_{0, 0, 0};
  int atStops_ = 0;  // stop and drop-point volumes the bus is in
  bool opening_ = false;
};
