/*
 * Keeps one Overlay for the whole process, built on first use.
 */
#include "platform/overlay.hpp"

namespace bg {

Overlay& overlay() {
  static Overlay o;
  return o;
}

}  // namespace bg
