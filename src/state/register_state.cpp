#include "state/register_state.hpp"

#include "state/LevelZero.hpp"
#include "state/Loadingscreen.hpp"
#include "state/NewMainMenu.hpp"
#include "state/SaveNotice.hpp"
#include "state/Splash.hpp"

void registerState(bg::Registry& reg) {
  using bg::ClassBuilder;
  ClassBuilder<Splash>(reg, "Splash").method("LoadMainLevel", &Splash::LoadMainLevel);
  ClassBuilder<Loadingscreen>(reg, "Loadingscreen").method("Nextlevel", &Loadingscreen::Nextlevel);
  ClassBuilder<LevelZero>(reg, "LevelZero")
      .field("levelZero", &LevelZero::levelZero)
      .field("MainGame", &LevelZero::MainGame)
      .method("_LevelZeroClick", &LevelZero::_LevelZeroClick);
  ClassBuilder<SaveNotice>(reg, "SaveNotice")
      .field("panel", &SaveNotice::panel)
      .field("message", &SaveNotice::message)
      .field("retrySeconds", &SaveNotice::retrySeconds);
  ClassBuilder<NewMainMenu>(reg, "NewMainMenu")
      .field("MenuPanel", &NewMainMenu::MenuPanel)
      .field("ModePanel", &NewMainMenu::ModePanel)
      .field("GaragaPanel", &NewMainMenu::GaragaPanel)
      .field("TrainingLevel", &NewMainMenu::TrainingLevel)
      .field("SchoolLevel", &NewMainMenu::SchoolLevel)
      .field("AmbulanceLevel", &NewMainMenu::AmbulanceLevel)
      .field("PassengerLevel", &NewMainMenu::PassengerLevel)
      .field("SilentLevel", &NewMainMenu::SilentLevel)
      .field("Vehicles", &NewMainMenu::Vehicles)
      .field("locked", &NewMainMenu::locked);
}
