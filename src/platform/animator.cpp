#include "platform/animator.hpp"
#include "platform/registry.hpp"

#include <algorithm>

namespace bg {

void Animator::update() {
  const float dt = engine().time().deltaTime();
  if (getBool("walk")) phase += dt;
  const float step = transitionSeconds > 0 ? dt / transitionSeconds : 1.0f;
  for (auto& [name, p] : params_) p.amount = std::clamp(p.amount + (p.on ? step : -step), 0.0f, 1.0f);
}

void Animator::describe(ClassBuilder<Animator>& b) {
  b.field("walk", &Animator::walkAtStart);
}

}  // namespace bg
