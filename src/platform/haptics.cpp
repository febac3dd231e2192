/*
 * Clamps a request to strength 0..1 and at most 2 seconds, drops it if either is zero, and
 * otherwise records it before calling the sink, if one is installed.
 */
#include "platform/haptics.hpp"

#include <algorithm>

namespace bg {

namespace {
RumbleRequest g_last;
std::function<void(float, float)> g_sink;
}  // namespace

void rumble(float strength, float seconds) {
  strength = std::clamp(strength, 0.0f, 1.0f);
  seconds = std::clamp(seconds, 0.0f, 2.0f);
  if (!(strength > 0.0f) || !(seconds > 0.0f)) return;
  g_last.strength = strength;
  g_last.seconds = seconds;
  ++g_last.count;
  if (g_sink) g_sink(strength, seconds);
}

const RumbleRequest& lastRumble() { return g_last; }

void installRumble(std::function<void(float, float)> sink) { g_sink = std::move(sink); }

}  // namespace bg
