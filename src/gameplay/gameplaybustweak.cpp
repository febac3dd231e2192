#include "gameplay/gameplaybustweak.hpp"

#include "menu/MenuManager.hpp"
#include "platform/log.hpp"

void gameplaybustweak::start() {
  const std::string& scene = engine().activeSceneName();
  if (scene != "GamePlayScene" || MenuManager::_index != 3) return;
  bg::log("Level Name" + scene);
  for (auto& r : MeshRenderer) r->setVisible(false);
  for (auto& b : buses) b->setActive(false);
}
