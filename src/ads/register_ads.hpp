#pragma once
#include "platform/registry.hpp"

/// Ad manager, ad start-up and ad test panel.
void registerAds(bg::Registry& reg);
