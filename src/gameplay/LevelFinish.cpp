/*
 * Turns what the bus touches into an outcome for Gamecontroller. The "Finish" trigger completes
 * the level inside the trigger call, while the two hand-over finishes pay at once and leave
 * completion to a timed call. payReward checks the tag against the current level's mode, but
 * completion goes ahead whatever it decides.
 */
#include "gameplay/LevelFinish.hpp"

#include "gameplay/Gamecontroller.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "platform/sound_fx.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void LevelFinish::start() {
  rb = object().getComponent<bg::Rigidbody>();
  // pass is static and outlives this component, so each start clears the result of the play
  // before.
  pass = false;
}

// An unknown level, the tag of another mode or a second payment leaves score and the coins
// untouched. Level index 0 pays 100 and index 4 pays 100 * 5 = 500.
void LevelFinish::payReward(const std::string& finishTag) {
  const int L = MenuChoice::currentLevelIndex;
  // Only the finish of the level's own mode pays, and only once.
  const GameMode* mode = gameTable().modeOfLevel(L);
  if (!mode || mode->finishTag != finishTag || paid_) return;
  // Coins are the player's: the reward is added to them, never stored in their place.
  score = 100 * (L + 1);
  bg::savePrefs([&] { bg::prefs().setInt(keys::ScoreAmount, bg::prefs().getInt(keys::ScoreAmount, 0) + score); });
  paid_ = true;
  // An interface sound: the level around it has just gone quiet.
  bg::playSoundEffect("fx_coin.wav", 1.0f, true);
}

void LevelFinish::handOverAndComplete(bg::ObjRef& shown) {
  shown->setActive(true);
  ambulance->setActive(false);
  rb->setKinematic(true);
  // The bus is held for 1 s and then released; completion follows 5 s after that, at 6 s. The
  // names match the methods listed in describe.
  invoke("delaykinematicfalse", 1.0f);
  invoke("Delayy", 6.0f);
}

void LevelFinish::onTriggerEnter(bg::Collider& other) {
  const std::string& tag = other.object().tag;
  if (tag == "Finish") {
    pass = true;
    rb->setKinematic(true);
    Gamecontroller::instance->LevelComplete();
    payReward(tag);
  }
  if (tag == "Finish2") {
    payReward(tag);
    handOverAndComplete(passanger);
  }
  if (tag == "Finish3") {
    payReward(tag);
    handOverAndComplete(nurse);
  }
}

void LevelFinish::onCollisionEnter(const bg::Collision& collision) {
  if (collision.gameObject && collision.gameObject->tag == "Failed") Gamecontroller::instance->Level_fail();
}

void LevelFinish::delaykinematicfalse() {
  rb->setKinematic(false);
  bg::log("kin false");
}

void LevelFinish::Delayy() { Gamecontroller::instance->LevelComplete(); }

void LevelFinish::describe(bg::ClassBuilder<LevelFinish>& b) {
  b.field("rb", &LevelFinish::rb)
      .field("nurse", &LevelFinish::nurse)
      .field("ambulance", &LevelFinish::ambulance)
      .field("passanger", &LevelFinish::passanger)
      .method("delaykinematicfalse", &LevelFinish::delaykinematicfalse)
      .method("Delayy", &LevelFinish::Delayy)
      .staticField("pass", &LevelFinish::pass)
      .staticField("score", &LevelFinish::score);
}
