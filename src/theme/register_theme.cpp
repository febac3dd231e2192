#include "theme/register_theme.hpp"

void registerTheme(bg::Registry& reg) { (void)reg; }
