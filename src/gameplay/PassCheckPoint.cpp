/*
 * Casts a ray ahead of the object in each physics step, switches off the object whose collider it
 * hits, and logs that object's tag.
 */
#include "gameplay/PassCheckPoint.hpp"

#include "platform/log.hpp"
#include "platform/physics.hpp"

void PassCheckPoint::fixedUpdate() {
  const bg::Vec3 origin = object().position();
  bg::RaycastHit hit;
  if (!bg::Physics::raycast(origin, object().forward(), kProbeLength, hit) || !hit.collider) return;
  bg::Physics::drawLine(origin, hit.point, bg::Color(1, 0, 0, 1));
  bg::Object& found = hit.collider->object();
  found.setActive(false);
  bg::log("something here");
  bg::log(found.tag);
}
