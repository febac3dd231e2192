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
  // lookAt, then a step along the forward axis, as one change of the pose: the world pose is not
  // worked out (and the physics not told) between the turn and the step. The turn leaves the world
  // position as it was, and the forward axis is the one the turned pose gives, the same arithmetic
  // as reading it back.
  const bg::Vec3 at = self.position();
  const bg::Vec3 d = target - at;
  if (glm::length(d) >= 1e-6f) self.setRotation(bg::lookRotation(d, bg::kUp));
  const bg::Object* parent = self.parent();
  const bg::Quat turned = parent ? glm::normalize(parent->rotation() * self.localRotation.get()) : self.localRotation.get();
  // Not clamped: a long step overshoots and the follower turns back on the next frame.
  self.setPosition(at + (turned * bg::kForward) * speed * engine().time().deltaTime());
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
