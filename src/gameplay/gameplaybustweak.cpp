/*
 * Makes one check at start, comparing the active scene and the selected bus with the school mode's
 * entry in the game table, and leaves everything as it is unless both match.
 */
#include "gameplay/gameplaybustweak.hpp"

#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"

void gameplaybustweak::start() {
  const std::string& scene = engine().activeSceneName();
  // Only the school's second bus carries the wings this hides.
  if (scene != "GamePlayScene" || MenuChoice::_index != gameTable().mode("school").boughtBus()) return;
  bg::log("Level Name" + scene);
  // Mesh parts only stop being drawn, whereas the buses below are deactivated as whole objects.
  for (auto& r : MeshRenderer) r->setVisible(false);
  for (auto& b : buses) b->setActive(false);
}

void gameplaybustweak::describe(bg::ClassBuilder<gameplaybustweak>& b) {
  b.field("MeshRenderer", &gameplaybustweak::MeshRenderer)
      .field("buses", &gameplaybustweak::buses);
}
