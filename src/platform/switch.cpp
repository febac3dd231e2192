/*
 * Registers the switch's one field and three methods by name, for scene data to use.
 */
#include "platform/switch.hpp"
#include "platform/registry.hpp"

namespace bg {

void ObjectSwitch::describe(ClassBuilder<ObjectSwitch>& b) {
  b.field("target", &ObjectSwitch::target)
      .method("SetActive", &ObjectSwitch::SetActive)
      .method("On", &ObjectSwitch::On)
      .method("Off", &ObjectSwitch::Off);
}

}  // namespace bg
