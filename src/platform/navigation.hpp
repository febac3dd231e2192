#pragma once
// Navigation-mesh agents: a destination, a speed, braking and the remaining path distance.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

namespace bg {

/// An agent on the navigation mesh: it walks to its destination by itself, around obstacles.
class NavAgent : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<NavAgent>& b);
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
  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~NavAgent() override { live().remove(this); }
  static LiveSet<NavAgent>& live();
  std::uint64_t liveSerial = 0;

private:
  Vec3 destination_{0, 0, 0};
  bool hasDestination_ = false;
  float remaining_ = 0.0f;
  bool pending_ = false;
  std::uint64_t requestVersion_ = 0;
};

}  // namespace bg

namespace bg {

/// Marks walkable ground for the navigation mesh. The mesh is built when a scene loads from the
/// static, solid box colliders on objects that carry a NavSurface (or have one on a parent); every
/// other static solid collider is an obstacle whose footprint is cut out of the walkable area.
/// A scene without any NavSurface has no mesh: its agents walk straight to their destinations.
class NavSurface : public Component {};

}  // namespace bg
