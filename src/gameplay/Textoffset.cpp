/*
 * Does all its work at start: one shift in the parent's space and one timed removal, with no
 * per-frame update.
 */
#include "gameplay/Textoffset.hpp"
#include "platform/registry.hpp"

void Textoffset::start() {
  object().localPosition += offset;
  engine().destroy(object(), static_cast<float>(timetodestroy));
}

void Textoffset::describe(bg::ClassBuilder<Textoffset>& b) {
  b.field("offset", &Textoffset::offset)
      .field("timetodestroy", &Textoffset::timetodestroy);
}
