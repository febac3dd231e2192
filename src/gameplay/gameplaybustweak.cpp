#include "gameplay/gameplaybustweak.hpp"

#include "menu/MenuManager.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"

void gameplaybustweak::start() {
  const std::string& scene = engine().activeSceneName();
  if (scene != "GamePlayScene" || MenuManager::_index != 3) return;
  bg::log("Level Name" + scene);
  for (auto& r : MeshRenderer) r->setVisible(false);
  for (auto& b : buses) b->setActive(false);
}

void gameplaybustweak::describe(bg::ClassBuilder<gameplaybustweak>& b) {
  b.field("MeshRenderer", &gameplaybustweak::MeshRenderer)
      .field("buses", &gameplaybustweak::buses);
}
