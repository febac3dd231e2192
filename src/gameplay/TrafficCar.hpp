#pragma once
// A car of the town's traffic: drives its Waypoints route round and round, and holds it (the
// route's go flag) while a bus stands in its way: ahead in its lane, or crossing in front of it
// at a junction, where the bus has the way.
#include "platform/engine.hpp"
#include "platform/registry.hpp"

class Waypoints;

class TrafficCar : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<TrafficCar>& b);
  /// How far ahead (metres, from the car's centre to the bus's) the car keeps clear of a bus.
  float keepClear = 15.0f;
  /// Half the width of the band ahead that counts as the car's way.
  float laneHalfWidth = 3.0f;
  /// The car pulls away after a random wait of up to this many seconds: cars keep their lanes,
  /// the moments they set off differ from run to run (with the game's seed).
  float startDelay = 0.0f;
  /// Whether the car is waiting for a bus this frame.
  bool waiting = false;

  void start() override;
  void update() override;

private:
  bool busInTheWay() const;
  bg::Ref<Waypoints> route;
  double leaveAt_ = 0;
};
