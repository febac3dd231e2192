#pragma once
// A short-lived object (a floating text): shifted once by an offset, removed after its lifetime.
#include "platform/engine.hpp"

class Textoffset : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Textoffset>& b);
  bg::Vec3 offset{30, 15, 0};
  /// Seconds of game time from start until the object is removed.
  int timetodestroy = 1;

  void start() override;
};
