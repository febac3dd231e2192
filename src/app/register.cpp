#include "app/register.hpp"

#include "ads/register_ads.hpp"
#include "diag/register_diag.hpp"
#include "gameplay/register_gameplay.hpp"
#include "menu/SettingsScreen.hpp"
#include "menu/register_menu.hpp"
#include "platform/register_platform.hpp"
#include "state/register_state.hpp"
#include "theme/register_theme.hpp"

namespace bg {

void registerAll(Registry& reg) {
  if (reg.find("Splash")) return;  // once per process
  registerPhysicsComponents(reg);
  registerUiComponents(reg);
  registerFocusComponents(reg);
  registerRenderComponents(reg);
  registerCoreComponents(reg);
  registerState(reg);
  registerMenu(reg);
  registerSettingsScreen(reg);
  registerAds(reg);
  registerLevel(reg);
  registerMechanics(reg);
  registerDressing(reg);
  registerFeel(reg);
  registerTheme(reg);
  registerDiag(reg);
}

}  // namespace bg
