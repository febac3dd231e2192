#include "menu/MenuManager.hpp"

int MenuManager::_index = 0;
int MenuManager::currentLevelIndex = 0;
bg::Ref<MenuManager> MenuManager::instance;
