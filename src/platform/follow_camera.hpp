#pragma once
// A camera rig that trails the active object of a tag (the bus): one camera object serves every
// bus of a level, whichever of them the level switches on. It never ends up behind a wall.
#include <string>

#include "platform/engine.hpp"

namespace bg {

class FollowCamera : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<FollowCamera>& b);
  std::string targetTag = "Player";
  Vec3 offset{0, 6, -14};  // in the target's frame: up and behind
  float lookHeight = 2.0f;  // the point looked at, above the target's origin
  float wallGap = 0.4f;     // how far short of a wall a pulled-in camera stops
  void lateUpdate() override;

  /// Where the camera goes on its line of sight from `from` (the looked-at point) to `wanted`:
  /// `wanted`, or just short of the first solid collider in between that is not part of `target`.
  Vec3 pullIn(const Object& target, const Vec3& from, const Vec3& wanted) const;
};

}  // namespace bg
