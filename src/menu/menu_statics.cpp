#include "menu/MenuManager.hpp"
#include "menu/MenuManagerFestive.hpp"

int MenuManager::_index = 0;
int MenuManager::currentLevelIndex = 0;
bg::Ref<MenuManager> MenuManager::instance;
bg::Ref<MenuManagerFestive> MenuManagerFestive::instance;
