#pragma once
// Controller rumble: the game asks, the window's controllers that can rumble do; the rest (a
// keyboard, a controller without motors, a headless run) leave it at a record of the request.
#include <functional>

namespace bg {

/// The last rumble asked for and how many were asked in this run.
struct RumbleRequest {
  float strength = 0.0f;  // 0..1
  float seconds = 0.0f;
  long count = 0;
};

/// Asks every controller to rumble at strength 0..1 for seconds.
void rumble(float strength, float seconds);
const RumbleRequest& lastRumble();
/// The device side (the window): called with each request; empty = requests are only recorded.
void installRumble(std::function<void(float strength, float seconds)> sink);

}  // namespace bg
