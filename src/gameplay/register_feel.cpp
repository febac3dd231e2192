#include "gameplay/BusSignals.hpp"
#include "gameplay/BusSounds.hpp"
#include "gameplay/CrashFeedback.hpp"
#include "gameplay/Minimap.hpp"
#include "gameplay/register_gameplay.hpp"

void registerFeel(bg::Registry& reg) {
  using bg::ClassBuilder;
  ClassBuilder<BusSounds>(reg, "BusSounds")
      .field("revSpeedKmh", &BusSounds::revSpeedKmh)
      .field("squealSpeedKmh", &BusSounds::squealSpeedKmh)
      .field("squealSteer", &BusSounds::squealSteer);
  ClassBuilder<BusSignals>(reg, "BusSignals")
      .field("leftLamps", &BusSignals::leftLamps)
      .field("rightLamps", &BusSignals::rightLamps)
      .field("blinkSeconds", &BusSignals::blinkSeconds)
      .field("indicator", &BusSignals::indicator);
  ClassBuilder<CrashFeedback>(reg, "CrashFeedback")
      .field("crashImpulse", &CrashFeedback::crashImpulse)
      .field("scrapeImpulse", &CrashFeedback::scrapeImpulse)
      .field("fullImpulse", &CrashFeedback::fullImpulse)
      .field("kerbJolt", &CrashFeedback::kerbJolt)
      .field("noteSeconds", &CrashFeedback::noteSeconds)
      .field("lastImpulse", &CrashFeedback::lastImpulse)
      .field("lastWasCrash", &CrashFeedback::lastWasCrash)
      .staticField("crashes", &CrashFeedback::crashes);
  ClassBuilder<Minimap>(reg, "Minimap")
      .field("targetTag", &Minimap::targetTag)
      .field("streetMaterial", &Minimap::streetMaterial)
      .field("rangeMetres", &Minimap::rangeMetres)
      .field("controls", &Minimap::controls);
}
