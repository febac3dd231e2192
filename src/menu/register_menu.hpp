#pragma once
#include "platform/registry.hpp"

/// Main menu, festive menu and music components.
void registerMenu(bg::Registry& reg);
