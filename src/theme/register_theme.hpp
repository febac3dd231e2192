#pragma once
#include "platform/registry.hpp"

/// Theme switchers and the save file writer.
void registerTheme(bg::Registry& reg);
