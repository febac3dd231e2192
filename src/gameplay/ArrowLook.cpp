#include "gameplay/ArrowLook.hpp"
#include "platform/registry.hpp"

void ArrowLook::lateUpdate() {
  bg::Object* shown = engine().findWithTag("CheckPoint");
  target = shown;
  // With no checkpoint shown (route finished) the arrow keeps its last heading.
  if (shown) object().lookAt(shown->position(), bg::kUp);
}

void ArrowLook::describe(bg::ClassBuilder<ArrowLook>& b) {
  b.field("target", &ArrowLook::target);
}
