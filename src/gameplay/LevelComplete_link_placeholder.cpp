// Link placeholder only: the outcome controller's own definition of LevelComplete replaces this
// weak one as soon as it is built; delete this file then.
#include "gameplay/Gamecontroller.hpp"

__attribute__((weak)) void Gamecontroller::LevelComplete() {}
