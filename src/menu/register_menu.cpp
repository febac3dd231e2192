#include "menu/register_menu.hpp"

#include "menu/GameMusic.hpp"
#include "menu/LevelBest.hpp"
#include "menu/MenuManager.hpp"
#include "menu/MenuManagerFestive.hpp"
#include "menu/Musiccontroller.hpp"

namespace {

// Both looks' controllers carry the same fields and commands under their own class names.
template <class T> void menuController(bg::ClassBuilder<T>& b) {
  b.field("NoOfLevelUnlocked", &T::NoOfLevelUnlocked)
      .field("ModePanel", &T::ModePanel)
      .field("Bgimage", &T::Bgimage)
      .field("Mainmenupanel", &T::Mainmenupanel)
      .field("Levelselectionpanel", &T::Levelselectionpanel)
      .field("LevelSelectionPanelPassengerMode", &T::LevelSelectionPanelPassengerMode)
      .field("Levelselectionpanelschoolbus", &T::Levelselectionpanelschoolbus)
      .field("quit_panel", &T::quit_panel)
      .field("setting_panel", &T::setting_panel)
      .field("playerBus", &T::playerBus)
      .field("ambuLevels", &T::ambuLevels)
      .field("isBusSelectionActive", &T::isBusSelectionActive)
      .field("geragePanel", &T::geragePanel)
      .field("buses", &T::buses)
      .field("wings", &T::wings)
      .field("busesPrice", &T::busesPrice)
      .field("mainCAm", &T::mainCAm)
      .field("Nbutton", &T::Nbutton)
      .field("Pbutton", &T::Pbutton)
      .field("Scorepoint", &T::Scorepoint)
      .field("moneyamount", &T::moneyamount)
      .field("buyy2", &T::buyy2)
      .field("isbus2sold", &T::isbus2sold)
      .field("levelno", &T::levelno)
      .field("levelButtons", &T::levelButtons)
      .field("loadingScreen", &T::loadingScreen)
      .field("gCam", &T::gCam)
      .field("Nbuttonbus", &T::Nbuttonbus);
#define BG_MODE_GARAGE(m)                          \
  b.field(#m "GaragePanel", &T::m##GaragePanel)    \
      .field(#m "Pbutton", &T::m##Pbutton)         \
      .field(#m "Nbutton", &T::m##Nbutton)         \
      .field(#m "BuyButton", &T::m##BuyButton)     \
      .field(#m "PricePanel", &T::m##PricePanel)   \
      .field(#m "NoAmount", &T::m##NoAmount)       \
      .field(#m "ScorePoint", &T::m##ScorePoint)   \
      .field(#m "priceText", &T::m##priceText);
  BG_MODE_GARAGE(tm)
  BG_MODE_GARAGE(bm)
  BG_MODE_GARAGE(am)
  BG_MODE_GARAGE(pm)
#undef BG_MODE_GARAGE
  b.field("privacyPolicyUrl", &T::privacyPolicyUrl)
      .field("rateUsUrl", &T::rateUsUrl)
      .field("moreGamesUrl", &T::moreGamesUrl)
      .method("Buttons", &T::Buttons)
      .method("LoadLevel", &T::LoadLevel)
      .method("tm", &T::tm)
      .method("Bm", &T::Bm)
      .method("buy1", &T::buy1);
}

}  // namespace

void registerMenu(bg::Registry& reg) {
  {
    bg::ClassBuilder<MenuManager> b(reg, "MenuManager");
    menuController(b);
    b.staticField("_index", &MenuManager::_index)
        .staticField("currentLevelIndex", &MenuManager::currentLevelIndex)
        .staticField("instance", &MenuManager::instance);
  }
  {
    bg::ClassBuilder<MenuManagerFestive> b(reg, "MenuManagerFestive");
    menuController(b);
    b.staticField("instance", &MenuManagerFestive::instance);
  }
  bg::ClassBuilder<Musiccontroller>(reg, "Musiccontroller")
      .field("audioSrc", &Musiccontroller::audioSrc)
      .field("musicSlider", &Musiccontroller::musicSlider)
      .field("soundSlider", &Musiccontroller::soundSlider)
      .field("musicSliderF", &Musiccontroller::musicSliderF)
      .field("soundSliderF", &Musiccontroller::soundSliderF)
      .field("musicVolume", &Musiccontroller::musicVolume)
      .field("soundVolume", &Musiccontroller::soundVolume)
      .method("ValueChangeCheck", &Musiccontroller::ValueChangeCheck)
      .method("SoundChangeCheck", &Musiccontroller::SoundChangeCheck)
      .method("ValueChangeCheckf", &Musiccontroller::ValueChangeCheckf)
      .method("SoundChangeCheckf", &Musiccontroller::SoundChangeCheckf)
      .method("SetVolume", &Musiccontroller::SetVolume);
  bg::ClassBuilder<LevelBest>(reg, "LevelBest").field("level", &LevelBest::level).field("label", &LevelBest::label);
  bg::ClassBuilder<GameMusic>(reg, "GameMusic")
      .field("music", &GameMusic::music)
      .field("clipstoPlay", &GameMusic::clipstoPlay);
}
