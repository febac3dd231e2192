#include "platform/follow_camera.hpp"

#include <algorithm>

#include "platform/physics.hpp"
#include "platform/settings_service.hpp"
#include "platform/registry.hpp"

namespace bg {

namespace {

bool partOf(const Object* o, const Object& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

}  // namespace

Vec3 FollowCamera::pullIn(const Object& target, const Vec3& from, const Vec3& wanted) const {
  if (!Physics::world()) return wanted;
  const Vec3 line = wanted - from;
  const float full = glm::length(line);
  if (full < 1e-3f) return wanted;
  const Vec3 dir = line / full;
  // The line starts inside the target's own colliders: hits on them are stepped over.
  float start = 0.0f;
  for (int i = 0; i < 8; ++i) {
    RaycastHit hit;
    if (!Physics::raycast(from + dir * start, dir, full - start, hit)) return wanted;
    const float at = start + hit.distance;
    if (!hit.collider || !partOf(&hit.collider->gameObject(), target)) {
      // Stop short of the wall so the near plane does not cut into it.
      return from + dir * std::max(0.0f, at - wallGap);
    }
    start = at + 0.05f;
    if (start >= full) return wanted;
  }
  return wanted;
}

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
  const Vec3 look = at + Vec3(0, lookHeight, 0);
  // The player's camera view moves the camera in or out along the scene's offset.
  const SettingsService* settings = settingsService();
  const Vec3 o = offset * (settings ? cameraViewDistance(settings->current().cameraView) : 1.0f);
  const Vec3 wanted = at + side * o.x + Vec3(0, o.y, 0) + ahead * o.z;
  // A building between the bus and the camera's place: the camera comes in along its line of sight.
  object().setPosition(pullIn(*target, look, wanted));
  object().lookAt(look, Vec3(0, 1, 0));
}

void FollowCamera::describe(ClassBuilder<FollowCamera>& b) {
  b.field("targetTag", &FollowCamera::targetTag)
      .field("offset", &FollowCamera::offset)
      .field("lookHeight", &FollowCamera::lookHeight);
}

}  // namespace bg
