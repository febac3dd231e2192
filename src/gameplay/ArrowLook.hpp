#pragma once
// The guide arrow: after every frame's updates it turns toward the active "CheckPoint" object.
#include "platform/engine.hpp"

class ArrowLook : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<ArrowLook>& b);
  bg::ObjRef target;

  void lateUpdate() override;

private:
  // The turn last made, and what it was made from: an arrow on a parked bus looking at the same
  // checkpoint would compute the very same rotation again every frame.
  bool turned_ = false;
  bg::Vec3 from_{0}, toward_{0};
  bg::Quat parentTurn_{1, 0, 0, 0}, local_{1, 0, 0, 0};
};
