#pragma once
// Frame-rate overlay: the frame time and rate of about the last second in red over the game.
#include <cstddef>
#include <deque>
#include <string>

#include "platform/engine.hpp"

class FPSDisplay : public bg::Component {
public:
  float deltaTime = 0.0f;  // mean real frame duration over about the last second

  void update() override;
  void onGui() override;
  /// The overlay's text for a smoothed duration.
  static std::string format(float smoothed);

private:
  static constexpr double kWindowSeconds = 1.0;
  static constexpr std::size_t kMinFrames = 10;
  std::deque<double> recent_;  // real durations of the last frames, the newest last
  double recentSum_ = 0;
};

/// F10 switches the frame-rate overlay on the same object on and off; the scene places it off,
/// and the player's choice carries into the scenes loaded after it.
class FPSToggle : public bg::Component {
public:
  /// The overlay is wanted on (for the rest of the run).
  static bool shown;
  void start() override;
  void update() override;

private:
  void apply();
};
