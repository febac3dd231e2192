/*
 * Applies a cached turn every frame; the default speed of 10 makes it 50 degrees.
 */
#include "gameplay/Rotation.hpp"
#include "platform/registry.hpp"

void Rotation::update() {
  // The flag forces the first build even when speed is 0, which equals turnSpeed_'s initial value.
  if (!turnKnown_ || turnSpeed_ != speed) {
    turnSpeed_ = speed;
    turnKnown_ = true;
    turn_ = bg::eulerToQuat({0.0f, 0.0f, 5.0f * static_cast<float>(speed)});
  }
  object().rotateSelf(turn_);
}

void Rotation::describe(bg::ClassBuilder<Rotation>& b) {
  b.field("speed", &Rotation::speed);
}
