#pragma once
#include "platform/registry.hpp"

/// Level manager, sequences, fade and outcome components.
void registerLevel(bg::Registry& reg);
/// Checkpoints, stops, drop points, passengers and route followers.
void registerMechanics(bg::Registry& reg);
/// Bus livery and scene dressing components.
void registerDressing(bg::Registry& reg);
/// The game's particle effects, the weather and the effects showcase.
void registerEffects(bg::Registry& reg);
/// How the driven bus sounds and feels: engine and road sounds, horn and indicators, knocks.
void registerFeel(bg::Registry& reg);
