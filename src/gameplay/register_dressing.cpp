/*
 * Binds the bus styling, text and rotation components to the names by which scenes refer to them.
 */
#include "gameplay/BusTweaking.hpp"
#include "gameplay/Rotation.hpp"
#include "gameplay/Textoffset.hpp"
#include "gameplay/TypeWriterEffect.hpp"
#include "gameplay/gameplaybustweak.hpp"
#include "gameplay/placeholders.hpp"
#include "gameplay/register_gameplay.hpp"

void registerDressing(bg::Registry& reg) {
  bg::registerClass<BusTweaking>(reg, "BusTweaking");
  bg::registerClass<gameplaybustweak>(reg, "gameplaybustweak");
  bg::registerClass<Textoffset>(reg, "Textoffset");
  bg::registerClass<Rotation>(reg, "Rotation");
  bg::registerClass<TypeWriterEffect>(reg, "TypeWriterEffect");
  // Unqualified, this is the empty global component from placeholders.hpp; registering it leaves
  // bg::Collider untouched.
  bg::registerClass<Collider>(reg, "Collider");
  bg::registerClass<moveUpanddow>(reg, "moveUpanddow");
}
