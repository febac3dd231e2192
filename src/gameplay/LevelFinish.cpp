#include "gameplay/LevelFinish.hpp"

#include "gameplay/Gamecontroller.hpp"
#include "menu/MenuManager.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "platform/sound_fx.hpp"
#include "state/pref_keys.hpp"

void LevelFinish::start() {
  rb = object().getComponent<bg::Rigidbody>();
  pass = false;
}

void LevelFinish::payReward(int firstLevel, int lastLevel) {
  const int L = MenuManager::currentLevelIndex;
  if (L < firstLevel || L > lastLevel || paid_) return;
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
  invoke("delaykinematicfalse", 1.0f);
  invoke("Delayy", 6.0f);
}

void LevelFinish::onTriggerEnter(bg::Collider& other) {
  const std::string& tag = other.object().tag;
  if (tag == "Finish") {
    pass = true;
    rb->setKinematic(true);
    Gamecontroller::instance->LevelComplete();
    payReward(0, 9);
  }
  if (tag == "Finish2") {
    payReward(10, 14);
    handOverAndComplete(passanger);
  }
  if (tag == "Finish3") {
    payReward(15, 19);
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
