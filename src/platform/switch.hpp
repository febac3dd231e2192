#pragma once
// Lets a scene control switch an object on or off by itself (closing a panel, for example).
#include "platform/engine.hpp"

namespace bg {

class ObjectSwitch : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<ObjectSwitch>& b);
  /// The object to switch; empty means this component's own object.
  ObjRef target;
  void SetActive(bool on) { (target ? target.objectRef() : object()).setActive(on); }
  void On() { SetActive(true); }
  void Off() { SetActive(false); }
};

}  // namespace bg
