/*
 * Enters the frame-rate overlay and its F10 switch in the caller's registry under their class
 * names.
 */
#include "diag/register_diag.hpp"

#include "diag/FPSDisplay.hpp"

void registerDiag(bg::Registry& reg) {
  bg::registerClass<FPSDisplay>(reg, "FPSDisplay");
  bg::registerClass<FPSToggle>(reg, "FPSToggle");
}
