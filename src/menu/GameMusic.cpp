/*
 * Picks the level's track from the bus chosen in the menu and plays it at the saved music volume.
 */
#include "menu/GameMusic.hpp"

#include "menu/MenuManager.hpp"
#include "platform/prefs.hpp"
#include "state/game_table.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void GameMusic::start() {
  const bool ambulance = gameTable().mode("ambulance").hasBus(MenuManager::_index);
  // The list needs two clips, the ambulance track first.
  music->clip = clipstoPlay.at(ambulance ? 0 : 1);
  music->play();
  music->volume = bg::prefs().getFloat(keys::music);
}

void GameMusic::describe(bg::ClassBuilder<GameMusic>& b) {
  b.field("music", &GameMusic::music)
      .field("clipstoPlay", &GameMusic::clipstoPlay);
}
