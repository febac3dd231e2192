#include "gameplay/Rotation.hpp"

void Rotation::update() { object().rotateSelf({0.0f, 0.0f, 5.0f * static_cast<float>(speed)}); }
