#include "gameplay/register_gameplay.hpp"

void registerDressing(bg::Registry& reg) { (void)reg; }
