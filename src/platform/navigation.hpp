#pragma once
// Navigation-mesh agents: a destination, a speed, braking and the remaining path distance.
#include "platform/engine.hpp"

namespace bg {

class NavAgent : public Component {
public:
  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float stoppingDistance = 0.0f;
  bool autoBraking = true;

  /// Plans a path to the point; the agent then moves along it by itself.
  bool setDestination(const Vec3& target);
  Vec3 destination() const { return destination_; }
  bool hasDestination() const { return hasDestination_; }
  /// Distance left along the path (0 when there is none).
  float remainingDistance() const { return remaining_; }
  /// True while a path is still being computed.
  bool pathPending() const { return pending_; }

  // Navigation module side.
  void setPathState(float remaining, bool pending) {
    remaining_ = remaining;
    pending_ = pending;
  }
  std::uint64_t requestVersion() const { return requestVersion_; }

private:
  Vec3 destination_{0, 0, 0};
  bool hasDestination_ = false;
  float remaining_ = 0.0f;
  bool pending_ = false;
  std::uint64_t requestVersion_ = 0;
};

}  // namespace bg
