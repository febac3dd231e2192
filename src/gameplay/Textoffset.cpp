#include "gameplay/Textoffset.hpp"

void Textoffset::start() {
  object().localPosition += offset;
  engine().destroy(object(), static_cast<float>(timetodestroy));
}
