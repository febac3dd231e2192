#include "platform/register_platform.hpp"
#include "platform/follow_camera.hpp"
#include "platform/switch.hpp"
#include "platform/timeline.hpp"

namespace bg {

void registerCoreComponents(Registry& reg) {
  ClassBuilder<Timeline>(reg, "Timeline", true).field("times", &Timeline::times).field("calls", &Timeline::calls);
  ClassBuilder<ObjectSwitch>(reg, "ObjectSwitch", true)
      .field("target", &ObjectSwitch::target)
      .method("SetActive", &ObjectSwitch::SetActive)
      .method("On", &ObjectSwitch::On)
      .method("Off", &ObjectSwitch::Off);
  ClassBuilder<FollowCamera>(reg, "FollowCamera", true)
      .field("targetTag", &FollowCamera::targetTag)
      .field("offset", &FollowCamera::offset)
      .field("lookHeight", &FollowCamera::lookHeight)
      .field("seat", &FollowCamera::seat)
      .field("topHeight", &FollowCamera::topHeight)
      .field("shaking", &FollowCamera::shaking)
      .field("leftMirror", &FollowCamera::leftMirror)
      .field("rightMirror", &FollowCamera::rightMirror)
      .field("mirrorPoint", &FollowCamera::mirrorPoint);
}

}  // namespace bg
