#include "gameplay/Waypoints.hpp"
#include "platform/registry.hpp"

void Waypoints::update() {
  if (waypoints.empty() || !go) return;
  // Measured only when the follower may move.
  const bg::Vec3 target = waypoints[num]->position();
  const float d = glm::distance(object().position(), target);
  if (d > minDist) {
    moveToward(target);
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

void Waypoints::move() { moveToward(waypoints[num]->position()); }

void Waypoints::moveToward(const bg::Vec3& target) {
  bg::Object& self = object();
  self.lookAt(target, bg::kUp);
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
