#pragma once
#include "platform/registry.hpp"

/// Start-up and scene flow components.
void registerState(bg::Registry& reg);
