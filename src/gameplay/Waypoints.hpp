#pragma once
// Moves its object along a list of waypoints, in order (resting at the last) or at random.
#include "platform/engine.hpp"

class Waypoints : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Waypoints>& b);
  bg::List<bg::ObjRef> waypoints;
  int num = 0;
  float minDist = 0.0f;
  float speed = 0.0f;
  bool rand = false;
  bool go = true;
  /// Cleared on arriving at the last waypoint in ordered mode.
  bool atonce = true;

  void update() override;
  /// One unclamped step along the forward axis toward the current waypoint.
  void move();

private:
  // move() toward a waypoint's position the caller has already read.
  void moveToward(const bg::Vec3& target);
};
