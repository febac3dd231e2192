#pragma once
// Spins its object about its own z axis by a fixed angle each frame, whatever the frame's length.
#include "platform/engine.hpp"

class Rotation : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Rotation>& b);
  /// The object turns 5 x speed degrees per frame.
  int speed = 10;

  void update() override;

private:
  // The turn of one frame, worked out again only when speed is rewritten: the sines and cosines
  // of a fixed angle, asked for every frame, gave the same answer each time.
  int turnSpeed_ = 0;
  bool turnKnown_ = false;
  bg::Quat turn_{1, 0, 0, 0};
};
