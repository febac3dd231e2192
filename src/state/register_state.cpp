/*
 * Registers the start-up and scene-flow components, each under a string equal to its class name;
 * renaming a class does not change that string.
 */
#include "state/register_state.hpp"

#include "state/LevelZero.hpp"
#include "state/Loadingscreen.hpp"
#include "state/NewMainMenu.hpp"
#include "state/SaveNotice.hpp"
#include "state/Splash.hpp"

void registerState(bg::Registry& reg) {
  bg::registerClass<Splash>(reg, "Splash");
  bg::registerClass<Loadingscreen>(reg, "Loadingscreen");
  bg::registerClass<LevelZero>(reg, "LevelZero");
  bg::registerClass<SaveNotice>(reg, "SaveNotice");
  bg::registerClass<NewMainMenu>(reg, "NewMainMenu");
}
