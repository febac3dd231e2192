/*
 * Counts level time while the panel is hidden, then turns it into stars and text once the panel
 * shows. The first frame with the panel showing stores the results, and it does so before the best
 * figures are read, so a new record appears at once. Later frames only refill the labels.
 */
#include "gameplay/ResultPanel.hpp"

#include <cmath>
#include <string>

#include "gameplay/CrashFeedback.hpp"
#include "gameplay/LevelFinish.hpp"
#include "gameplay/NextCheckPoint.hpp"
#include "state/cross_scene.hpp"
#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void ResultPanel::start() {
  // The reward and the knocks of an earlier level in this run are not this level's.
  LevelFinish::score = 0;
  CrashFeedback::crashes = 0;
  elapsed_ = 0.0f;
  recorded_ = false;
}

// A time exactly on par still earns its star. For example, 130 seconds against a par of 135 with
// two crashes gives 1 + 1 + 0 = 2.
int ResultPanel::starsFor(float seconds, float par, int crashes) {
  return 1 + (seconds <= par ? 1 : 0) + (crashes == 0 ? 1 : 0);
}

// Time and stars are compared separately, so the two stored bests may come from different runs.
// The hasKey test lets the first finish in, when there is no earlier time to beat.
void ResultPanel::record(int earned) {
  const int L = MenuChoice::currentLevelIndex;
  if (L < 0 || L > 19) return;
  const std::string timeKey = keys::bestTime(L), starsKey = keys::bestStars(L);
  bg::savePrefs([&] {
    bg::PreferenceStore& p = bg::prefs();
    if (!p.hasKey(timeKey) || elapsed_ < p.getFloat(timeKey)) p.setFloat(timeKey, elapsed_);
    if (earned > p.getInt(starsKey)) p.setInt(starsKey, earned);
  });
}

void ResultPanel::update() {
  if (!panel->activeInHierarchy()) {
    // Game time: a pause does not count against the player.
    elapsed_ += engine().time().deltaTime();
    return;
  }
  const int passed = NextCheckPoint::checkPointNumber;
  // With the default fields, three checkpoints give a par of 60 + 25 * 3 = 135 seconds.
  const int earned = starsFor(elapsed_, parSeconds + parPerCheckpoint * static_cast<float>(passed), CrashFeedback::crashes);
  // update() keeps running while the panel shows, so this flag limits the saving to once per
  // start().
  if (!recorded_) {
    recorded_ = true;
    record(earned);
  }
  reward->text = "Reward: +" + std::to_string(LevelFinish::score) + " coins";
  checkpoints->text = "Checkpoints passed: " + std::to_string(passed);
  time->text = "Time: " + clock(elapsed_);
  coins->text = "Coins now: " + std::to_string(bg::prefs().getInt(keys::ScoreAmount));
  if (bg::Text* s = stars.get()) s->text = "Stars: " + std::to_string(earned) + " of 3";
  if (bg::Text* b = best.get()) {
    const int L = MenuChoice::currentLevelIndex;
    b->text = "Best: " + clock(bg::prefs().getFloat(keys::bestTime(L))) + ", " +
              std::to_string(bg::prefs().getInt(keys::bestStars(L))) + " of 3";
  }
}

// 125.9 seconds becomes 125, then "2:05". Zero and negative input give "0:00", and minutes run on
// past 59, so 3600 gives "60:00".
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
      .field("coins", &ResultPanel::coins)
      .field("stars", &ResultPanel::stars)
      .field("best", &ResultPanel::best)
      .field("parSeconds", &ResultPanel::parSeconds)
      .field("parPerCheckpoint", &ResultPanel::parPerCheckpoint);
}
