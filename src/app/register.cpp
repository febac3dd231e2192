#include "app/register.hpp"

#include "app/content_dir.hpp"

#include "ads/register_ads.hpp"
#include "diag/register_diag.hpp"
#include "gameplay/register_gameplay.hpp"
#include "menu/register_menu.hpp"
#include "platform/register_platform.hpp"
#include "state/game_table.hpp"
#include "state/register_state.hpp"
#include "theme/register_theme.hpp"

namespace bg {

void registerAll(Registry& reg) {
  // The components read the numbering of modes, buses and levels from the content folder; the
  // program names the file at start-up, tests and benchmarks get the one of their content folder.
  if (gameTableFile().empty()) setGameTableFile(contentDir() + "/" + kGameTableFileName);
  if (reg.find("Splash")) return;  // once per process
  registerPhysicsComponents(reg);
  registerUiComponents(reg);
  registerFocusComponents(reg);
  registerRenderComponents(reg);
  registerCoreComponents(reg);
  registerState(reg);
  registerMenu(reg);
  registerAds(reg);
  registerLevel(reg);
  registerMechanics(reg);
  registerDressing(reg);
  registerEffects(reg);
  registerFeel(reg);
  registerTheme(reg);
  registerDiag(reg);
}

}  // namespace bg
