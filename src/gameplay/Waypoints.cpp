#include "gameplay/Waypoints.hpp"
#include "platform/registry.hpp"

void Waypoints::update() {
  if (waypoints.empty() || !go) return;
  // Measured only when the follower may move.
  const float d = glm::distance(object().position(), waypoints[num]->position());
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

void Waypoints::describe(bg::ClassBuilder<Waypoints>& b) {
  b.field("waypoints", &Waypoints::waypoints)
      .field("num", &Waypoints::num)
      .field("minDist", &Waypoints::minDist)
      .field("speed", &Waypoints::speed)
      .field("rand", &Waypoints::rand)
      .field("go", &Waypoints::go)
      .field("atonce", &Waypoints::atonce)
      .method("move", &Waypoints::move);
}
