#include "platform/navigation.hpp"

namespace bg {

LiveSet<NavAgent>& NavAgent::live() {
  static LiveSet<NavAgent> set;
  return set;
}

bool NavAgent::setDestination(const Vec3& target) {
  destination_ = target;
  hasDestination_ = true;
  pending_ = true;  // until the navigation module has planned the path
  ++requestVersion_;
  return true;
}

}  // namespace bg
