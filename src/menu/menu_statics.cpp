/*
 * Holds the definitions of both menu managers' static instance references.
 */
#include "menu/MenuManager.hpp"
#include "menu/MenuManagerFestive.hpp"

bg::Ref<MenuManager> MenuManager::instance;
bg::Ref<MenuManagerFestive> MenuManagerFestive::instance;
