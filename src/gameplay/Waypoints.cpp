#include "gameplay/Waypoints.hpp"

void Waypoints::update() {
  if (waypoints.empty()) return;
  const float d = glm::distance(object().position(), waypoints[num]->position());
  if (!go) return;
  if (d > minDist) {
    move();
    return;
  }
  const int count = static_cast<int>(waypoints.size());
  if (rand) {
    num = engine().random().range(0, count - 1);
  } else if (num + 1 < count) {
    num += 1;
  } else if (atonce) {
    atonce = false;
  }
}

void Waypoints::move() {
  bg::Object& self = object();
  self.lookAt(waypoints[num]->position(), bg::kUp);
  // Not clamped: a long step overshoots and the follower turns back on the next frame.
  self.setPosition(self.position() + self.forward() * speed * engine().time().deltaTime());
}
