/*
 * Moves the object in two ways: a navigation agent heads for points[destPoint], and fixedUpdate
 * steps straight towards points[1].
 */
#include "gameplay/patrol.hpp"
#include "platform/registry.hpp"

void patrol::start() {
  agent = object().getComponent<bg::NavAgent>();
  // Without this the agent would slow down as it nears its destination.
  agent->autoBraking = false;
  GotoNextPoint();
}

void patrol::GotoNextPoint() {
  if (points.empty()) return;
  agent->setDestination(points[destPoint]->position());
}

void patrol::update() {
  // The remaining distance means little while a path is still being computed, so pathPending is
  // tested first.
  if (!agent->pathPending() && agent->remainingDistance() < kArriveDistance) GotoNextPoint();
}

void patrol::fixedUpdate() {
  // Index 1 is read below, so at least two points are needed.
  if (points.size() < 2) return;
  bg::Object& self = object();
  self.setPosition(bg::moveTowards(self.position(), points[1]->position(), speed * engine().time().deltaTime()));
}

void patrol::describe(bg::ClassBuilder<patrol>& b) {
  b.field("points", &patrol::points)
      .field("destPoint", &patrol::destPoint)
      .field("agent", &patrol::agent)
      .field("speed", &patrol::speed)
      .method("GotoNextPoint", &patrol::GotoNextPoint);
}
