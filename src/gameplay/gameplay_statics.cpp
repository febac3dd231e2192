/*
 * Gives the static members of several gameplay classes their single definition and starting value.
 * Being static, they keep their values across scene loads until code rewrites them.
 */
#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"

bg::Ref<GameManager> GameManager::gm;
bool GameManager::ms = false;

bg::Ref<GameManager1> GameManager1::gm;
bool GameManager1::ms = false;
bool GameManager1::isNexttrain = false;
bool GameManager1::isNextschool = false;
bool GameManager1::isNextambu = false;
bool GameManager1::isNextPass = false;

bg::Ref<Gamecontroller> Gamecontroller::instance;

#include "gameplay/LevelFinish.hpp"
#include "gameplay/fadeinout.hpp"

bg::Ref<fadeinout> fadeinout::instance;
bool LevelFinish::pass = false;
// ResultPanel::start() zeroes this for each level, and the panel prints it as the reward.
int LevelFinish::score = 0;
