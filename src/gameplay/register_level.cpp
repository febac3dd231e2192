/*
 * Binds the level flow components, from the managers and fade to the finish and result panel, to
 * their scene names. GameManager and GameManager1 are separate classes with separate entries.
 */
#include "gameplay/Buscollider.hpp"
#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "gameplay/LevelFinish.hpp"
#include "gameplay/ResultPanel.hpp"
#include "gameplay/fadeinout.hpp"
#include "gameplay/register_gameplay.hpp"

void registerLevel(bg::Registry& reg) {
  bg::registerClass<GameManager>(reg, "GameManager");
  bg::registerClass<GameManager1>(reg, "GameManager1");
  bg::registerClass<fadeinout>(reg, "fadeinout");
  bg::registerClass<ResultPanel>(reg, "ResultPanel");
  bg::registerClass<Gamecontroller>(reg, "Gamecontroller");
  bg::registerClass<LevelFinish>(reg, "LevelFinish");
  bg::registerClass<Buscollider>(reg, "Buscollider");
}
