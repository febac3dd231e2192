#include "gameplay/BusTweaking.hpp"
#include "gameplay/Rotation.hpp"
#include "gameplay/Textoffset.hpp"
#include "gameplay/TypeWriterEffect.hpp"
#include "gameplay/gameplaybustweak.hpp"
#include "gameplay/placeholders.hpp"
#include "gameplay/register_gameplay.hpp"

void registerDressing(bg::Registry& reg) {
  using bg::ClassBuilder;
  ClassBuilder<BusTweaking>(reg, "BusTweaking")
      .field("MeshRenderer", &BusTweaking::MeshRenderer)
      .field("buses", &BusTweaking::buses);
  ClassBuilder<gameplaybustweak>(reg, "gameplaybustweak")
      .field("MeshRenderer", &gameplaybustweak::MeshRenderer)
      .field("buses", &gameplaybustweak::buses);
  ClassBuilder<Textoffset>(reg, "Textoffset")
      .field("offset", &Textoffset::offset)
      .field("timetodestroy", &Textoffset::timetodestroy);
  ClassBuilder<Rotation>(reg, "Rotation").field("speed", &Rotation::speed);
  ClassBuilder<TypeWriterEffect>(reg, "TypeWriterEffect")
      .field("delay", &TypeWriterEffect::delay)
      .field("fullText", &TypeWriterEffect::fullText)
      .field("currentText", &TypeWriterEffect::currentText);
  ClassBuilder<Collider>(reg, "Collider");
  ClassBuilder<moveUpanddow>(reg, "moveUpanddow");
}
