#pragma once
// Lets a scene control switch an object on or off by itself (closing a panel, for example).
#include "platform/engine.hpp"

namespace bg {

/// Switches an object on or off from a bound control; the object may be its own.
class ObjectSwitch : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<ObjectSwitch>& b);
  /// The object to switch; empty means this component's own object.
  ObjRef target;
  /// Switches the target (or this object) on or off.
  void SetActive(bool on) { (target ? target.objectRef() : object()).setActive(on); }
  /// Switches it on.
  void On() { SetActive(true); }
  /// Switches it off.
  void Off() { SetActive(false); }
};

}  // namespace bg
