#pragma once
// The guide arrow: after every frame's updates it turns toward the active "CheckPoint" object.
#include "platform/engine.hpp"

class ArrowLook : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<ArrowLook>& b);
  bg::ObjRef target;

  void lateUpdate() override;
};
