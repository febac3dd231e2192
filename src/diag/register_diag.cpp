#include "diag/register_diag.hpp"

#include "diag/FPSDisplay.hpp"

void registerDiag(bg::Registry& reg) {
  bg::ClassBuilder<FPSDisplay>(reg, "FPSDisplay").field("deltaTime", &FPSDisplay::deltaTime);
  bg::ClassBuilder<FPSToggle>(reg, "FPSToggle").staticField("shown", &FPSToggle::shown);
}
