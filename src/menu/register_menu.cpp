#include "menu/register_menu.hpp"

#include "menu/MenuManager.hpp"

void registerMenu(bg::Registry& reg) {
  bg::ClassBuilder<MenuManager>(reg, "MenuManager")
      .staticField("_index", &MenuManager::_index)
      .staticField("currentLevelIndex", &MenuManager::currentLevelIndex)
      .staticField("instance", &MenuManager::instance);
}
