#pragma once
// Frame-rate overlay: a smoothed frame time and rate in red over the game.
#include <string>

#include "platform/engine.hpp"

class FPSDisplay : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<FPSDisplay>& b);
  float deltaTime = 0.0f;  // smoothed real frame duration, seconds

  void onEnable() override;
  void update() override;
  void onGui() override;
  /// The overlay's text for a smoothed duration.
  static std::string format(float smoothed);

private:
  int samples_ = 0;  // frames measured since the overlay came on
};

/// F10 switches the frame-rate overlay on the same object on and off; the scene places it off,
/// and the player's choice carries into the scenes loaded after it.
class FPSToggle : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<FPSToggle>& b);
  /// The overlay is wanted on (for the rest of the run).
  static bool shown;
  void start() override;
  void update() override;

private:
  void apply();
};
