#include "platform/follow_camera.hpp"

namespace bg {

void FollowCamera::lateUpdate() {
  const Object* target = engine().findWithTag(targetTag);
  // Without a target (the bus switched off for a staged scene) the camera holds its last view.
  if (!target) return;
  const Vec3 at = target->position();
  Vec3 ahead = target->forward();
  ahead.y = 0;
  const float len = glm::length(ahead);
  ahead = len > 1e-4f ? ahead / len : Vec3(0, 0, 1);
  const Vec3 side = glm::cross(Vec3(0, 1, 0), ahead);
  object().setPosition(at + side * offset.x + Vec3(0, offset.y, 0) + ahead * offset.z);
  object().lookAt(at + Vec3(0, lookHeight, 0), Vec3(0, 1, 0));
}

}  // namespace bg
