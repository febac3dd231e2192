#include "platform/ui_focus.hpp"

namespace bg {

UiFocus* uiFocus(const Engine& engine) {
  for (auto* m : engine.modules())
    if (auto* f = dynamic_cast<UiFocus*>(m)) return f;
  return nullptr;
}

Object* focusedElement(const Engine& engine) {
  UiFocus* f = uiFocus(engine);
  return f ? f->focused() : nullptr;
}

}  // namespace bg
