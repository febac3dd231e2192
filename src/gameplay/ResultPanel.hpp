#pragma once
// What the level-complete panel tells the player: the reward just paid, the checkpoints passed,
// the time the level took, the coins the player holds now, and up to three stars (one for
// finishing, one for a time within par, one for a drive without a crash). The level's best time
// and stars are kept for the level buttons.
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class ResultPanel : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<ResultPanel>& b);
  bg::ObjRef panel;  // the level-complete panel; the figures are filled in while it shows
  bg::Ref<bg::Text> reward;
  bg::Ref<bg::Text> checkpoints;
  bg::Ref<bg::Text> time;
  bg::Ref<bg::Text> coins;
  bg::Ref<bg::Text> stars;  // optional
  bg::Ref<bg::Text> best;   // optional
  float parSeconds = 60.0f;           // par for a level with no checkpoints...
  float parPerCheckpoint = 25.0f;     // ...and this much more for each checkpoint passed

  void start() override;
  void update() override;

  /// "m:ss" for a duration in seconds (rounded down to the second).
  static std::string clock(float seconds);
  /// Stars for a completed level: 1, +1 within par, +1 without a crash.
  static int starsFor(float seconds, float par, int crashes);

private:
  void record(int stars);
  float elapsed_ = 0.0f;  // game time of the level until its panel showed
  bool recorded_ = false;
};
