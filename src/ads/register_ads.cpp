#include "ads/register_ads.hpp"

void registerAds(bg::Registry& reg) { (void)reg; }
