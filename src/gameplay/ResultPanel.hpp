#pragma once
// What the level-complete panel tells the player: the reward just paid, the checkpoints passed,
// the time the level took and the coins the player holds now.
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

  void start() override;
  void update() override;

  /// "m:ss" for a duration in seconds (rounded down to the second).
  static std::string clock(float seconds);

private:
  float elapsed_ = 0.0f;  // game time of the level until its panel showed
};
