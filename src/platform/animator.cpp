#include "platform/animator.hpp"

namespace bg {

void Animator::update() {
  if (getBool("walk")) phase += engine().time().deltaTime();
}

}  // namespace bg
