#pragma once
#include "platform/registry.hpp"

/// Diagnostics components.
void registerDiag(bg::Registry& reg);
