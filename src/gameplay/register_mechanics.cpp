#include "gameplay/register_gameplay.hpp"

void registerMechanics(bg::Registry& reg) { (void)reg; }
