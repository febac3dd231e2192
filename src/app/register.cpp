#include "app/register.hpp"

#include "diag/register_diag.hpp"
#include "menu/register_menu.hpp"
#include "state/register_state.hpp"

namespace bg {

void registerAll(Registry& reg) {
  if (reg.find("Splash")) return;  // once per process
  registerState(reg);
  registerMenu(reg);
  registerDiag(reg);
}

}  // namespace bg
