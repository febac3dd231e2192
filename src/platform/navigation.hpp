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
  /// Top walking speed in m/s.
  float speed = 3.5f;
  /// How fast it reaches that speed, in m/s per second.
  float acceleration = 8.0f;
  /// How fast it turns toward its path, in degrees per second.
  float angularSpeed = 120.0f;
  /// Its radius, which keeps it off walls and other agents.
  float radius = 0.5f;
  /// Its height, for the mesh's headroom.
  float height = 2.0f;
  /// It stops this far short of the destination.
  float stoppingDistance = 0.0f;
  /// Slows down before the destination instead of running through it.
  bool autoBraking = true;

  /// Plans a path to the point; the agent then moves along it by itself.
  bool setDestination(const Vec3& target);
  /// The point last asked for.
  Vec3 destination() const { return destination_; }
  /// Whether any destination was asked for.
  bool hasDestination() const { return hasDestination_; }
  /// Distance left along the path (0 when there is none).
  float remainingDistance() const { return remaining_; }
  /// True while a path is still being computed.
  bool pathPending() const { return pending_; }

  // Navigation module side.
  /// The navigation module's report of the path after planning or a step.
  void setPathState(float remaining, bool pending) {
    remaining_ = remaining;
    pending_ = pending;
  }
  /// Grows with each setDestination, so the module plans again only after one.
  std::uint64_t requestVersion() const { return requestVersion_; }
  /// Joins live() while enabled on an active object; leaves it on disable, removal or destruction.
  void onEnable() override { live().add(this); }
  void onDisable() override { live().remove(this); }
  void onDestroy() override { live().remove(this); }
  ~NavAgent() override { live().remove(this); }
  /// Agents the navigation module moves: enabled on active objects.
  static LiveSet<NavAgent>& live();
  /// Set by live() on joining, so the module tells a new agent from a removed one at the same address.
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
