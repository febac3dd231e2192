/*
 * Adds the timeline, object switch and follow camera classes to the given registry under the names
 * that lookups use.
 */
#include "platform/register_platform.hpp"
#include "platform/follow_camera.hpp"
#include "platform/switch.hpp"
#include "platform/timeline.hpp"

namespace bg {

void registerCoreComponents(Registry& reg) {
  registerClass<Timeline>(reg, "Timeline");
  registerClass<ObjectSwitch>(reg, "ObjectSwitch");
  registerClass<FollowCamera>(reg, "FollowCamera");
}

}  // namespace bg
