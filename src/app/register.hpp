#pragma once
#include "platform/registry.hpp"

namespace bg {
/// The explicit list of every component type of the game and the platform.
void registerAll(Registry& reg);
}
