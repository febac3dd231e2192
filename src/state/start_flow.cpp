#include "platform/analytics.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "state/LevelZero.hpp"
#include "state/Loadingscreen.hpp"
#include "state/Splash.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"
#include "state/pref_keys.hpp"

using namespace bg;

void Splash::start() { invoke("LoadMainLevel", 3.0f); }
void Splash::LoadMainLevel() { engine().loadScene(1); }

void Loadingscreen::start() { invoke("Nextlevel", 2.0f); }
void Loadingscreen::Nextlevel() { engine().loadScene(engine().activeSceneIndex() + 1); }

void LevelZero::start() {
  // Both volume settings go back to full whenever this scene starts.
  savePrefs([] {
    prefs().transaction([] {
      prefs().setFloat(keys::music, 1.0f);
      prefs().setFloat(keys::sound, 1.0f);
    });
  });
  const int done = prefs().getInt(keys::levelZero);
  log("LevelZero" + toText(done));
  if (done == 1) {
    MainGame->setActive(true);
    levelZero->setActive(false);
  } else {
    MainGame->setActive(false);
    levelZero->setActive(true);
  }
}

void LevelZero::_LevelZeroClick() {
  savePrefs([] { prefs().setInt(keys::levelZero, 1); });
  const GameTable& table = gameTable();
  MenuChoice::_index = table.firstRunBus;
  MenuChoice::currentLevelIndex = table.firstRunLevel;
  // The first-run level ends with "level_complete" like any other: its start is counted too.
  analytics().send("level_start", {{"level_index", table.firstRunLevel}});
  engine().loadScene("GamePlayScene01");
}
