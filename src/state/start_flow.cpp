/*
 * Runs the timed scene hand-overs and the first-run gate. The timed components schedule one of
 * their own methods by name in start(), and describe() registers that method under the same text,
 * so the two strings must change together. The gate reads a stored flag to choose between its
 * prompt and the scene's content; its click handler sets the flag, fills MenuChoice and loads the
 * gameplay scene.
 */
#include "platform/analytics.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "state/LevelZero.hpp"
#include "state/NewMainMenu.hpp"
#include "state/Loadingscreen.hpp"
#include "state/Splash.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

using namespace bg;

void Splash::start() { invoke("LoadMainLevel", 3.0f); }
void Splash::LoadMainLevel() { engine().loadScene(1); }

void Loadingscreen::start() { invoke("Nextlevel", 2.0f); }
// The target follows from the active scene's place in the build list: from index 2 this loads
// index 3.
void Loadingscreen::Nextlevel() { engine().loadScene(engine().activeSceneIndex() + 1); }

void LevelZero::start() {
  // Both volume settings go back to full whenever this scene starts.
  savePrefs([] {
    prefs().transaction([] {
      prefs().setFloat(keys::music, 1.0f);
      prefs().setFloat(keys::sound, 1.0f);
    });
  });
  // An absent key reads as 0, so a first launch takes the else branch and sees the prompt, as does
  // any stored value other than 1.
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
  // Set before the load so that the gameplay scene finds its bus and level; these are static
  // members and outlive the objects of this scene.
  MenuChoice::_index = table.firstRunBus;
  MenuChoice::currentLevelIndex = table.firstRunLevel;
  // The first-run level ends with "level_complete" like any other: its start is counted too.
  analytics().send("level_start", {{"level_index", table.firstRunLevel}});
  engine().loadScene("GamePlayScene01");
}

void Splash::describe(bg::ClassBuilder<Splash>& b) {
  b.method("LoadMainLevel", &Splash::LoadMainLevel);
}

void Loadingscreen::describe(bg::ClassBuilder<Loadingscreen>& b) {
  b.method("Nextlevel", &Loadingscreen::Nextlevel);
}

void LevelZero::describe(bg::ClassBuilder<LevelZero>& b) {
  b.field("levelZero", &LevelZero::levelZero)
      .field("MainGame", &LevelZero::MainGame)
      .method("_LevelZeroClick", &LevelZero::_LevelZeroClick);
}

void NewMainMenu::describe(bg::ClassBuilder<NewMainMenu>& b) {
  b.field("MenuPanel", &NewMainMenu::MenuPanel)
      .field("ModePanel", &NewMainMenu::ModePanel)
      .field("GaragaPanel", &NewMainMenu::GaragaPanel)
      .field("TrainingLevel", &NewMainMenu::TrainingLevel)
      .field("SchoolLevel", &NewMainMenu::SchoolLevel)
      .field("AmbulanceLevel", &NewMainMenu::AmbulanceLevel)
      .field("PassengerLevel", &NewMainMenu::PassengerLevel)
      .field("SilentLevel", &NewMainMenu::SilentLevel)
      .field("Vehicles", &NewMainMenu::Vehicles)
      .field("locked", &NewMainMenu::locked);
}
