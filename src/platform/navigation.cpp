/*
 * Records where an agent should go and keeps the shared set of live agents; a request stays
 * pending until setPathState reports on it.
 */
#include "platform/navigation.hpp"
#include "platform/registry.hpp"

namespace bg {

LiveSet<NavAgent>& NavAgent::live() {
  static LiveSet<NavAgent> set;
  return set;
}

bool NavAgent::setDestination(const Vec3& target) {
  destination_ = target;
  hasDestination_ = true;
  pending_ = true;  // until the navigation module has planned the path
  // Grows even for an unchanged target, so a repeated request still shows.
  ++requestVersion_;
  return true;
}

void NavAgent::describe(ClassBuilder<NavAgent>& b) {
  b.field("speed", &NavAgent::speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("radius", &NavAgent::radius)
      .field("height", &NavAgent::height)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("autoBraking", &NavAgent::autoBraking);
}

}  // namespace bg
