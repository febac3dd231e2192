#include "gameplay/ResultPanel.hpp"

#include <cmath>
#include <string>

#include "gameplay/LevelFinish.hpp"
#include "gameplay/NextCheckPoint.hpp"
#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void ResultPanel::start() {
  // The reward of an earlier level in this run is not this level's.
  LevelFinish::score = 0;
  elapsed_ = 0.0f;
}

void ResultPanel::update() {
  if (!panel->activeInHierarchy()) {
    // Game time: a pause does not count against the player.
    elapsed_ += engine().time().deltaTime();
    return;
  }
  reward->text = "Reward: +" + std::to_string(LevelFinish::score) + " coins";
  checkpoints->text = "Checkpoints passed: " + std::to_string(NextCheckPoint::checkPointNumber);
  time->text = "Time: " + clock(elapsed_);
  coins->text = "Coins now: " + std::to_string(bg::prefs().getInt(keys::ScoreAmount));
}

std::string ResultPanel::clock(float seconds) {
  const long total = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  const long s = total % 60;
  return std::to_string(total / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void ResultPanel::describe(bg::ClassBuilder<ResultPanel>& b) {
  b.field("panel", &ResultPanel::panel)
      .field("reward", &ResultPanel::reward)
      .field("checkpoints", &ResultPanel::checkpoints)
      .field("time", &ResultPanel::time)
      .field("coins", &ResultPanel::coins);
}
