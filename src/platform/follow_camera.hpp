#pragma once
// A camera rig that trails the active object of a tag (the bus): one camera object serves every
// bus of a level, whichever of them the level switches on.
#include <string>

#include "platform/engine.hpp"

namespace bg {

class FollowCamera : public Component {
public:
  std::string targetTag = "Player";
  Vec3 offset{0, 6, -14};  // in the target's frame: up and behind
  float lookHeight = 2.0f;  // the point looked at, above the target's origin
  void lateUpdate() override;
};

}  // namespace bg
