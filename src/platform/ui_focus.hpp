#pragma once
// The control that keyboard and controller navigation has selected. Navigation moves it; tests
// and scenarios read it.
#include <memory>

#include "platform/engine.hpp"

namespace bg {

class UiFocus : public EngineModule {
public:
  /// The focused object, or nullptr when nothing has the focus (or it is gone).
  Object* focused() const { return focused_.lock().get(); }
  void focus(Object* o) { focused_ = o ? o->weak_from_this() : std::weak_ptr<Object>(); }
  void sceneUnloading(Engine&) override { focused_.reset(); }

private:
  std::weak_ptr<Object> focused_;
};

/// The engine's focus module, or nullptr when none is installed.
UiFocus* uiFocus(const Engine& engine);
/// The focused object of the engine's focus module, or nullptr.
Object* focusedElement(const Engine& engine);

}  // namespace bg
