/*
 * Binds the components for the bus's sounds, signals, doors, crash feedback and the minimap to the
 * names under which scenes place them.
 */
#include "gameplay/BusDoors.hpp"
#include "gameplay/BusSignals.hpp"
#include "gameplay/BusSounds.hpp"
#include "gameplay/CrashFeedback.hpp"
#include "gameplay/Minimap.hpp"
#include "gameplay/register_gameplay.hpp"
#include "platform/registry.hpp"

void registerFeel(bg::Registry& reg) {
  bg::registerClass<BusSounds>(reg, "BusSounds");
  bg::registerClass<BusSignals>(reg, "BusSignals");
  bg::registerClass<CrashFeedback>(reg, "CrashFeedback");
  bg::registerClass<BusDoors>(reg, "BusDoors");
  bg::registerClass<Minimap>(reg, "Minimap");
}
