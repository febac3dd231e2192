/*
 * Binds the particle effect, glow, weather and showcase components to their scene names. Each
 * string repeats its class name, so renaming a class must not change the string.
 */
#include "gameplay/EffectsShowcase.hpp"
#include "gameplay/GameEffects.hpp"
#include "gameplay/register_gameplay.hpp"

void registerEffects(bg::Registry& reg) {
  bg::registerClass<ExhaustSmoke>(reg, "ExhaustSmoke");
  bg::registerClass<WheelDust>(reg, "WheelDust");
  bg::registerClass<CollisionSparks>(reg, "CollisionSparks");
  bg::registerClass<GateBurst>(reg, "GateBurst");
  bg::registerClass<LevelConfetti>(reg, "LevelConfetti");
  bg::registerClass<FlashingGlow>(reg, "FlashingGlow");
  bg::registerClass<Weather>(reg, "Weather");
  bg::registerClass<EffectsShowcase>(reg, "EffectsShowcase");
}
