#include "gameplay/NextCheckPoint.hpp"

#include <string>

#include "platform/prefs.hpp"
#include "platform/sound_fx.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void NextCheckPoint::onTriggerEnter(bg::Collider& other) {
  // Only the bus's dedicated checkpoint collider counts, not its body ("Player").
  if (other.object().tag != "playerr") return;
  no += kReward;
  checkPointNumber += 1;
  text->text = std::to_string(no);
  // Coins belong to the player: a checkpoint adds its reward instead of replacing the balance
  // with the running checkpoint total.
  bg::savePrefs([] { bg::prefs().setInt(keys::ScoreAmount, bg::prefs().getInt(keys::ScoreAmount) + kReward); });
  bg::playSoundEffect("fx_coin.wav", 1.0f, true);
  engine().instantiate(textprefab, object().position(), bg::eulerToQuat(bg::Vec3(0, 90, 0)));
  object().setActive(false);
}

void NextCheckPoint::describe(bg::ClassBuilder<NextCheckPoint>& b) {
  b.staticField("checkPointNumber", &NextCheckPoint::checkPointNumber)
      .field("text", &NextCheckPoint::text)
      .staticField("no", &NextCheckPoint::no)
      .field("textprefab", &NextCheckPoint::textprefab);
}
