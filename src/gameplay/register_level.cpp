#include "gameplay/register_gameplay.hpp"

void registerLevel(bg::Registry& reg) { (void)reg; }
