/*
 * Makes each bound call once its time has passed on the scaled game clock; calls and times pair up
 * by index, and the shorter list ends the sequence.
 */
#include "platform/timeline.hpp"

#include "platform/log.hpp"
#include "platform/registry.hpp"

namespace bg {

void Timeline::start() {
  elapsed_ = 0;
  next_ = 0;
}

void Timeline::update() {
  elapsed_ += engine().time().deltaTime();
  // A loop, so one long frame runs everything due, in list order.
  while (next_ < calls.size() && next_ < times.size() && elapsed_ + 1e-6f >= times[next_]) {
    const Binding& b = calls[next_++];
    Object* target = b.target.get();
    if (!target) continue;
    for (const auto& c : target->components()) {
      if (c->className() != b.className) continue;
      Component* comp = c.get();
      engine().guarded(comp, b.method.c_str(), [&] { Registry::callMethod(*comp, b.method, b.argument); });
      break;
    }
  }
}

void Timeline::describe(ClassBuilder<Timeline>& b) {
  b.field("times", &Timeline::times).field("calls", &Timeline::calls);
}

}  // namespace bg
