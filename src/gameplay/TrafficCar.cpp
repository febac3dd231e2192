#include "gameplay/TrafficCar.hpp"

#include <cmath>

#include "gameplay/Waypoints.hpp"
#include "platform/vehicle.hpp"
#include "platform/registry.hpp"

void TrafficCar::start() {
  route = object().getComponent<Waypoints>();
  leaveAt_ = engine().time().time() + (startDelay > 0 ? engine().random().range(0.0f, startDelay) : 0.0f);
}

bool TrafficCar::busInTheWay() const {
  const bg::Object& self = object();
  const bg::Vec3 p = self.position();
  bg::Vec3 f = self.forward();
  f.y = 0;
  const float fl = std::sqrt(f.x * f.x + f.z * f.z);
  if (fl < 1e-6f) return false;
  f /= fl;
  // The few live vehicle controllers are the buses; no walk of the scene.
  for (auto* vc : bg::VehicleController::live().items()) {
    if (!vc->isActiveAndEnabled()) continue;
    const bg::Vec3 b = vc->object().position();
    const float dx = b.x - p.x, dz = b.z - p.z;
    const float ahead = dx * f.x + dz * f.z;
    const float side = std::fabs(dx * f.z - dz * f.x);
    // A bus is long: ahead in the lane counts from its centre plus half its length; crossing in
    // front, anything within a cone that widens with the distance.
    if (ahead > 0.0f && ahead < keepClear + 5.5f && side < laneHalfWidth) return true;
    if (ahead > 2.0f && ahead < keepClear && side < 0.9f * ahead) return true;
  }
  return false;
}

void TrafficCar::update() {
  // One check of the handle a frame: the route lives on this car's own object.
  Waypoints* r = route.get();
  if (!r || r->waypoints.empty()) return;
  waiting = busInTheWay();
  r->go = !waiting && engine().time().time() >= leaveAt_;
  // Round and round: at the last point the route starts over instead of resting there.
  const int last = static_cast<int>(r->waypoints.size()) - 1;
  if (r->num == last && !r->rand && glm::distance(object().position(), r->waypoints[last]->position()) <= r->minDist)
    r->num = 0;
}

void TrafficCar::describe(bg::ClassBuilder<TrafficCar>& b) {
  b.field("keepClear", &TrafficCar::keepClear)
      .field("laneHalfWidth", &TrafficCar::laneHalfWidth)
      .field("startDelay", &TrafficCar::startDelay)
      .field("waiting", &TrafficCar::waiting);
}
