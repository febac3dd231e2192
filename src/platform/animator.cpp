/*
 * Moves each flag's amount linearly toward 0 or 1 per update, and advances phase while "walk" is
 * on.
 */
#include "platform/animator.hpp"
#include "platform/registry.hpp"

#include <algorithm>

namespace bg {

void Animator::update() {
  const float dt = engine().time().deltaTime();
  if (params_.size() != paramsSeen_) {
    static const std::string kWalk = "walk";
    paramsSeen_ = params_.size();
    const auto it = params_.find(kWalk);
    walk_ = it == params_.end() ? nullptr : &it->second;
  }
  if (walk_ && walk_->on) phase += dt;
  // With 0.8 seconds, a 0.2 second frame moves amounts by 0.25; a duration of zero or less jumps
  // at once.
  const float step = transitionSeconds > 0 ? dt / transitionSeconds : 1.0f;
  for (auto& [name, p] : params_) p.amount = std::clamp(p.amount + (p.on ? step : -step), 0.0f, 1.0f);
}

void Animator::describe(ClassBuilder<Animator>& b) {
  b.field("walk", &Animator::walkAtStart);
}

}  // namespace bg
