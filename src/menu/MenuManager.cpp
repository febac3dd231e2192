/*
 * Exposes the inherited menu fields for the normal look, plus the static bus and level selection
 * and its instance.
 */
#include "menu/MenuManager.hpp"

#include "platform/registry.hpp"

bg::Ref<MenuManager> MenuManager::instance;

void MenuManager::describe(bg::ClassBuilder<MenuManager>& b) {
  b.inherit<MenuController>()
      .staticField("_index", &MenuManager::_index)
      .staticField("currentLevelIndex", &MenuManager::currentLevelIndex)
      .staticField("instance", &MenuManager::instance);
}
