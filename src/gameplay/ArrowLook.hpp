#pragma once
// The guide arrow: after every frame's updates it turns toward the active "CheckPoint" object.
#include "platform/engine.hpp"

class ArrowLook : public bg::Component {
public:
  bg::ObjRef target;

  void lateUpdate() override;
};
