/*
 * Registers the six menu component classes with the given registry, each under a text name equal
 * to its class name; a new menu component needs its own line here.
 */
#include "menu/register_menu.hpp"

#include "menu/GameMusic.hpp"
#include "menu/LevelBest.hpp"
#include "menu/MenuManager.hpp"
#include "menu/MenuManagerFestive.hpp"
#include "menu/Musiccontroller.hpp"
#include "menu/SettingsScreen.hpp"

void registerMenu(bg::Registry& reg) {
  bg::registerClass<MenuManager>(reg, "MenuManager");
  bg::registerClass<MenuManagerFestive>(reg, "MenuManagerFestive");
  bg::registerClass<Musiccontroller>(reg, "Musiccontroller");
  bg::registerClass<LevelBest>(reg, "LevelBest");
  bg::registerClass<GameMusic>(reg, "GameMusic");
  bg::registerClass<SettingsScreen>(reg, "SettingsScreen");
}
