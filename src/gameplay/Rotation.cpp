#include "gameplay/Rotation.hpp"
#include "platform/registry.hpp"

void Rotation::update() { object().rotateSelf({0.0f, 0.0f, 5.0f * static_cast<float>(speed)}); }

void Rotation::describe(bg::ClassBuilder<Rotation>& b) {
  b.field("speed", &Rotation::speed);
}
