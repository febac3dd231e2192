/*
 * Drives the menu through named commands: Buttons() takes the string a control sends and opens a
 * panel, browses buses, buys one or steps back. The four mode garages share one set of functions,
 * and a table row tells them which controls, mode and ownership key to use. The chosen bus lives
 * in MenuManager::_index, outside the controller, so browsing a garage also selects the bus for
 * the level that LoadLevel() starts. start() must run first, since it loads the coins, fills in
 * the prices and decides which panel greets the player.
 */
#include "menu/MenuController.hpp"
#include "menu/SettingsScreen.hpp"

#include "ads/AdsManager.hpp"
#include "menu/MenuManager.hpp"
#include "platform/analytics.hpp"
#include "platform/app_services.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "platform/registry.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"
#include "state/pref_keys.hpp"

namespace {
// Dereferences the instance directly, so an AdsManager must exist before the menu starts.
AdsManager& ads() { return *AdsManager::Instance(); }
const GameMode& mode(const char* name) { return gameTable().mode(name); }
}  // namespace

/// One mode garage: its controls, its mode in the table (its two buses and commands), the price slot
/// and the ownership key.
struct MenuController::Garage {
  // Pointers to members rather than objects: the table is static and shared, and this->*g.panel
  // picks the field of whichever controller is running.
  bg::ObjRef MenuController::*panel;
  bg::ObjRef MenuController::*prevButton;
  bg::ObjRef MenuController::*nextButton;
  bg::ObjRef MenuController::*buyButton;
  bg::ObjRef MenuController::*pricePanel;
  bg::ObjRef MenuController::*noAmount;
  bg::Ref<bg::Text> MenuController::*priceText;
  bg::ObjRef MenuController::*levels;
  const char* mode;
  // Preference that holds 1 once the mode's second bus is bought.
  const char* ownershipKey;
  const char* browseText;
  const char* buyText;

  const GameMode& table() const { return gameTable().mode(mode); }
  // Both indices point into `buses`; second() also points into `busesPrice`.
  int first() const { return table().freeBus(); }
  int second() const { return table().boughtBus(); }
};

// Rows are filled by position, so their order must match the fields of Garage. The mode strings
// must be names the game table knows.
const MenuController::Garage MenuController::kGarages[4] = {
    {&MenuController::tmGaragePanel, &MenuController::tmPbutton, &MenuController::tmNbutton,
     &MenuController::tmBuyButton, &MenuController::tmPricePanel, &MenuController::tmNoAmount,
     &MenuController::tmpriceText, &MenuController::Levelselectionpanel, "training", keys::tm_bus, "tm bus ",
     " training mode ScoreAmount "},
    {&MenuController::bmGaragePanel, &MenuController::bmPbutton, &MenuController::bmNbutton,
     &MenuController::bmBuyButton, &MenuController::bmPricePanel, &MenuController::bmNoAmount,
     &MenuController::bmpriceText, &MenuController::Levelselectionpanelschoolbus, "school", keys::bm_bus, "bm bus ",
     "school mode ScoreAmount "},
    {&MenuController::amGaragePanel, &MenuController::amPbutton, &MenuController::amNbutton,
     &MenuController::amBuyButton, &MenuController::amPricePanel, &MenuController::amNoAmount,
     &MenuController::ampriceText, &MenuController::ambuLevels, "ambulance", keys::am_bus, "am bus ",
     "ambulance mode ScoreAmount "},
    {&MenuController::pmGaragePanel, &MenuController::pmPbutton, &MenuController::pmNbutton,
     &MenuController::pmBuyButton, &MenuController::pmPricePanel, &MenuController::pmNoAmount,
     &MenuController::pmpriceText, &MenuController::LevelSelectionPanelPassengerMode, "passenger", keys::pm_bus,
     "pm bus ", "passenger mode ScoreAmount "},
};

// ----- Start-up and frame ---------------------------------------------------------------------

void MenuController::start() {
  becomeInstance();
  // A finished or failed level leaves the master volume at 0; the menu is heard again.
  bg::engine().masterVolume = 1.0f;
  // Working copy of the saved balance: update() draws it, and a purchase changes both.
  moneyamount = bg::prefs().getInt(keys::ScoreAmount);
  bg::log("ScoreAmount " + std::to_string(moneyamount));
  bg::savePrefs([] { bg::prefs().setInt(keys::bust2, 1); });
  Scorepoint->text = std::to_string(moneyamount);
  // A garage can open by itself below without its entry command: its price must be right already.
  for (const Garage& g : kGarages) showPrice(g);
  // Also resets the selection left from the last visit, before a returning mode may replace it
  // below.
  MenuManager::_index = gameTable().menuStartBus;
  // The last bus keeps the state the scene gives it.
  for (int i = 0; i < gameTable().busCount() - 1; ++i) buses.at(i)->setActive(false);

  // A level manager asks for the garage of the mode just played; only the first flag is served.
  struct Return {
    // Kept as a pointer so the flag that was served can be cleared afterwards.
    bool* flag;
    bg::ObjRef MenuController::*panel;
    int bus;
  };
  // The order is the priority. With the training and ambulance flags both set, the training garage
  // opens and the ambulance flag stays set for a later start.
  const Return returns[] = {{&NextMenu::isNexttrain, &MenuController::tmGaragePanel, mode("training").freeBus()},
                            {&NextMenu::isNextschool, &MenuController::bmGaragePanel, mode("school").freeBus()},
                            {&NextMenu::isNextambu, &MenuController::amGaragePanel, mode("ambulance").freeBus()},
                            {&NextMenu::isNextPass, &MenuController::pmGaragePanel, mode("passenger").freeBus()}};
  // Stays null when no mode asked for its garage, which leads to the plain main menu.
  const Return* served = nullptr;
  for (const auto& r : returns)
    if (*r.flag) {
      served = &r;
      break;
    }
  if (served) {
    (this->*served->panel)->setActive(true);
    // The selection must follow the opened garage; otherwise the bus shown and the bus driven
    // would differ.
    MenuManager::_index = served->bus;
    Pbutton->setActive(false);
    Nbutton->setActive(true);
    buses.at(MenuManager::_index)->setActive(true);
    ModePanel->setActive(false);
    mainCAm->setActive(false);
    Mainmenupanel->setActive(false);
    Bgimage->setActive(false);
    *served->flag = false;
  } else {
    Mainmenupanel->setActive(true);
    Bgimage->setActive(true);
    ModePanel->setActive(false);
    ads().HideOrvexBannerRectangle();
    ads().HideOrvexBannerTop();
    ads().ShowBannerTop();
  }

  NoOfLevelUnlocked = bg::prefs().getInt(keys::levelsUnlocked);
  bg::log("levelsUnlocked" + std::to_string(NoOfLevelUnlocked));
  // Opens the level list of the mode that contains the unlocked level, trying training before
  // school. tm() and Bm() clear the flag; if neither mode has the level, it stays set.
  if (NextMenu::ms) {
    if (mode("training").hasLevel(NoOfLevelUnlocked)) tm();
    else if (mode("school").hasLevel(NoOfLevelUnlocked)) Bm();
  }
  // Replaces the playerBus given by the scene. update() turns this object under the same
  // condition.
  if (isBusSelectionActive) playerBus = engine().findWithTag("Player");
  ads().ShowBannerTop();
}

// Returns early until start() has run, because start() does the first load of the coins itself.
void MenuController::onEnable() {
  // The other look may have spent coins or bought a bus while this one was switched off.
  if (!started()) return;
  moneyamount = bg::prefs().getInt(keys::ScoreAmount);
  // Only hides the offers of owned buses. An unowned bus gets its offer back from nextInGarage().
  for (const Garage& g : kGarages)
    if (bg::prefs().getInt(g.ownershipKey) == 1) {
      (this->*g.buyButton)->setActive(false);
      (this->*g.pricePanel)->setActive(false);
    }
}

// The price shown is that of the mode's second bus, the one on sale. If second() is 1 and
// busesPrice holds 500 there, the label reads "Just in $500". The list needs an entry at each such
// index.
void MenuController::showPrice(const Garage& g) {
  (this->*g.priceText)->text = "Just in $" + std::to_string(busesPrice.at(g.second()));
}

void MenuController::update() {
  const std::string coins = std::to_string(moneyamount);
  // The labels are redrawn from moneyamount every frame, so code that changes the coins need not
  // touch them.
  Scorepoint->text = coins;
  amScorePoint->text = coins;
  bmScorePoint->text = coins;
  pmScorePoint->text = coins;
  tmScorePoint->text = coins;
  // Scaled by the frame time, so the turn adds up to one angle unit per second at any frame rate.
  if (isBusSelectionActive) playerBus->rotateSelf(bg::Vec3(0, engine().time().deltaTime(), 0));
  // While a key is being rebound, Escape cancels that and stays in the menu.
  if (engine().input().keyDown("Escape") && !SettingsScreen::capturingKey) engine().loadScene("MainMenu");
}

// ----- Command table --------------------------------------------------------------------------

void MenuController::Buttons(std::string name) {
  // Fixed names are compared first, so a mode command spelled like one of them would never reach
  // the garage table. A name that matches nothing is logged and otherwise ignored.
  bg::log("Value of Buttons String " + name);
  if (name == "Play") {
    ModePanel->setActive(true);
    Mainmenupanel->setActive(false);
    Bgimage->setActive(false);
    ads().HideOrvexBannerTop();
    ads().ShowBannerTop();
  } else if (name == "Back") {
    back();
  } else if (name == "Setting") {
    setting_panel->setActive(true);
    Mainmenupanel->setActive(false);
    ads().HideOrvexBannerTop();
    ads().ShowInterstitial();
    ads().ShowBannerTop();
    ads().ShowBannerRectangle();
  } else if (name == "okSetting") {
    Mainmenupanel->setActive(true);
    setting_panel->setActive(false);
    ads().HideOrvexBannerRectangle();
    ads().HideOrvexBannerTop();
  } else if (name == "Quit") {
    quit_panel->setActive(true);
    Mainmenupanel->setActive(false);
    ads().ShowBannerRectangle();
    ads().HideOrvexBannerTop();
    ads().ShowInterstitial();
    ads().ShowBannerTop();
  } else if (name == "No") {
    Mainmenupanel->setActive(true);
    quit_panel->setActive(false);
    ads().HideOrvexBannerRectangle();
    ads().HideOrvexBannerTop();
  } else if (name == "Yes") {
    bg::app().quit();
  } else if (name == "Privacy") {
    openUrl(privacyPolicyUrl);
  } else if (name == "RateUs") {
    openUrl(rateUsUrl);
  } else if (name == "MoreGames") {
    openUrl(moreGamesUrl);
  } else if (name == "Next") {
    sharedNext();
  } else if (name == "Prev") {
    sharedPrev();
  } else if (name == "NextMode") {
    sharedNextMode();
  } else if (name == "gBack") {
    // The shared garage closes the same way as a mode garage, just with its own panel.
    backFromGarage(geragePanel);
  } else {
    // Mode commands are the mode's prefix plus an action: "amNext" matches the row whose prefix is
    // "am" and browses the ambulance garage.
    for (const Garage& g : kGarages) {
      // The ambulance entry is spelled "Am" while its other commands begin with "am".
      const std::string& p = g.table().prefix;
      if (name == g.table().entry) enterGarage(g);
      else if (name == p + "Next") nextInGarage(g);
      else if (name == p + "Prev") prevInGarage(g);
      else if (name == p + "Buy") buyInGarage(g);
      else if (name == p + "NextMode") nextModeFromGarage(g);
      else if (name == p + "Back") backFromGarage(this->*g.panel);
      else continue;
      // Reached only after a match; a row without one continues to the next garage.
      return;
    }
  }
}

void MenuController::openUrl(const std::string& address) { bg::app().openUrl(address); }

// Hides the models only. MenuManager::_index keeps its value, so the selection survives.
void MenuController::allBusesOff() {
  for (auto& bus : buses) bus->setActive(false);
}

// ----- Mode garages ---------------------------------------------------------------------------

void MenuController::enterGarage(const Garage& g) {
  (this->*g.panel)->setActive(true);
  showPrice(g);
  // Entering starts from the free bus, whatever was selected before.
  MenuManager::_index = g.first();
  // Switches one bus on and none off; back() and backFromGarage() clear the others when the player
  // leaves.
  buses.at(g.first())->setActive(true);
  ModePanel->setActive(false);
  mainCAm->setActive(false);
  ads().HideOrvexBannerTop();
  ads().HideOrvexBannerRectangle();
  ads().ShowBannerTop();
}

void MenuController::nextInGarage(const Garage& g) {
  // A reference to the shared selection, so each change below is at once the bus the level will
  // use.
  int& index = MenuManager::_index;
  index += 1;
  // With first 0 and second 1, a step from 0 gives 1; another gives 2, which is pulled back to 1.
  if (index > g.first()) index = g.second();
  buses.at(g.first())->setActive(false);
  buses.at(g.second())->setActive(true);
  (this->*g.prevButton)->setActive(true);
  (this->*g.nextButton)->setActive(false);
  const int owned = bg::prefs().getInt(g.ownershipKey);
  bg::log(g.browseText + std::to_string(index));
  // Ownership is read from the preferences each time, so a bus bought a moment ago no longer shows
  // an offer.
  if (owned != 1) {
    (this->*g.buyButton)->setActive(true);
    (this->*g.pricePanel)->setActive(true);
  }
}

void MenuController::prevInGarage(const Garage& g) {
  int& index = MenuManager::_index;
  index -= 1;
  // The mirror case: with first 0 and second 1, a step from 1 gives 0, which is below second and
  // becomes first. A step from 0 gives -1 and also ends at 0.
  if (index < g.second()) index = g.first();
  bg::log(g.browseText + std::to_string(index));
  buses.at(g.second())->setActive(false);
  buses.at(g.first())->setActive(true);
  (this->*g.prevButton)->setActive(false);
  (this->*g.nextButton)->setActive(true);
  (this->*g.buyButton)->setActive(false);
  (this->*g.pricePanel)->setActive(false);
}

void MenuController::buyInGarage(const Garage& g) {
  bg::log(g.buyText + std::to_string(moneyamount));
  // Same list entry as showPrice() uses, so the price charged is the price displayed.
  const int price = busesPrice.at(g.second());
  // A player who holds exactly the price can buy the bus.
  if (moneyamount >= price) {
    // 700 coins and a price of 500 leave 200, and that balance is what gets saved below.
    moneyamount -= price;
    (this->*g.buyButton)->setActive(false);
    // Coins and ownership are one commit: a crash or a full disk never charges for nothing.
    const int balance = moneyamount;
    // The lambdas capture locals by reference, so they have to run before this function returns.
    bg::savePrefs([&] {
      bg::prefs().transaction([&] {
        bg::prefs().setInt(keys::ScoreAmount, balance);
        bg::prefs().setInt(g.ownershipKey, 1);
      });
    });
  } else {
    (this->*g.noAmount)->setActive(true);
  }
}

// Leaves the bus visible and selected, so the level picked from the list starts with the bus last
// browsed here.
void MenuController::nextModeFromGarage(const Garage& g) {
  (this->*g.panel)->setActive(false);
  (this->*g.levels)->setActive(true);
}

// Leaves a garage straight for the main menu, whichever panel it was given.
void MenuController::backFromGarage(bg::ObjRef& panel) {
  allBusesOff();
  panel->setActive(false);
  mainCAm->setActive(true);
  Mainmenupanel->setActive(true);
  Bgimage->setActive(true);
  // Closes at most one leftover panel, settings before modes, so neither overlaps the main menu.
  if (setting_panel->activeSelf()) setting_panel->setActive(false);
  else if (ModePanel->activeSelf()) ModePanel->setActive(false);
}

// ----- Shared garage --------------------------------------------------------------------------

void MenuController::sharedNext() {
  int& index = MenuManager::_index;
  // Must come before the index changes, or the old bus would stay visible beside the new one.
  buses.at(index)->setActive(false);
  index += 1;
  // Wraps round: with eight buses, a step from 7 gives 8 and becomes 0.
  if (index > static_cast<int>(buses.size()) - 1) index = 0;
  buses.at(index)->setActive(true);
  // On a mode's second bus the shared garage offers the way back to its first.
  const int m = gameTable().modeIndexOfBus(index);
  // A negative m means the bus belongs to no mode; testing it first keeps the cast from producing
  // a huge index. In that case the arrows stay as they were.
  if (m >= 0 && gameTable().modes()[static_cast<std::size_t>(m)].boughtBus() == index) {
    Pbutton->setActive(true);
    Nbutton->setActive(false);
  }
}

void MenuController::sharedPrev() {
  int& index = MenuManager::_index;
  buses.at(index)->setActive(false);
  index -= 1;
  // Wraps the other way: with eight buses, a step from 0 gives -1 and becomes 7.
  if (index < 0) index = static_cast<int>(buses.size()) - 1;
  buses.at(index)->setActive(true);
  const int m = gameTable().modeIndexOfBus(index);
  // Counterpart of sharedNext(): on a mode's free bus the arrows offer only the way forward.
  if (m >= 0 && gameTable().modes()[static_cast<std::size_t>(m)].freeBus() == index) {
    Pbutton->setActive(false);
    Nbutton->setActive(true);
  }
}

void MenuController::sharedNextMode() {
  // Goes by the bus that is visible, not by MenuManager::_index; -1 means none is.
  int shown = -1;
  // Bounded by both the scene's list and the table, so a shorter list is not read past its end.
  // The first active bus wins.
  for (int i = 0; i < static_cast<int>(buses.size()) && i < gameTable().busCount(); ++i)
    if (buses.at(i)->activeSelf()) {
      shown = i;
      break;
    }
  if (mode("training").hasBus(shown)) {
    Levelselectionpanel->setActive(true);
  } else if (mode("school").hasBus(shown)) {
    Levelselectionpanelschoolbus->setActive(true);
    // The school's second bus carries the stop-sign wings.
    if (buses.at(mode("school").boughtBus())->activeSelf())
      for (auto& wing : wings) wing->setVisible(false);
  } else if (mode("ambulance").hasBus(shown)) {
    ambuLevels->setActive(true);
  } else if (mode("passenger").hasBus(shown)) {
    LevelSelectionPanelPassengerMode->setActive(true);
  }
  // The garage closes even when the visible bus matched no mode and no level list opened.
  geragePanel->setActive(false);
  ads().HideOrvexBannerTop();
  ads().HideOrvexBannerRectangle();
  ads().ShowBannerTop();
  ads().ShowBannerRectangle();
}

// ----- Back -----------------------------------------------------------------------------------

void MenuController::back() {
  // Runs on every call, even when no panel turns out to be open.
  allBusesOff();
  bool closed = true;
  // One layer per press: settings, then the mode panel, then an open level list. The first one
  // found active is the only one closed.
  if (setting_panel->activeSelf()) {
    setting_panel->setActive(false);
    Mainmenupanel->setActive(true);
    Bgimage->setActive(true);
  } else if (ModePanel->activeSelf()) {
    ModePanel->setActive(false);
    Mainmenupanel->setActive(true);
    Bgimage->setActive(true);
  } else {
    bg::ObjRef* levelPanels[] = {&Levelselectionpanel, &Levelselectionpanelschoolbus, &ambuLevels,
                                 &LevelSelectionPanelPassengerMode};
    // Stays null when no level list is showing, which leaves the panels and banners alone.
    bg::ObjRef* open = nullptr;
    for (auto* p : levelPanels)
      if ((*p)->activeSelf()) {
        open = p;
        break;
      }
    if (open) {
      (*open)->setActive(false);
      // A level list leads back to the choice of mode, not to the main menu.
      ModePanel->setActive(true);
      mainCAm->setActive(true);
      // All buses are off by now, so the shared arrows return to their starting state, with only
      // the forward one shown.
      if (MenuManager::_index >= 0 && MenuManager::_index < gameTable().busCount()) {
        Pbutton->setActive(false);
        Nbutton->setActive(true);
      }
    } else {
      closed = false;
    }
  }
  if (!closed) return;
  ads().HideOrvexBannerTop();
  ads().HideOrvexBannerRectangle();
  ads().ShowBannerTop();
}

// ----- Level selection and launch -------------------------------------------------------------

void MenuController::LoadLevel(int index) {
  // The level is saved and also put in the static before the scene loads, so gameplay can find it
  // either way.
  bg::savePrefs([&] { bg::prefs().setInt(keys::SelectedLevel, index); });
  MenuManager::currentLevelIndex = index;
  // The lines after this use only ads, analytics and static state, none of this controller's
  // fields.
  engine().loadScene("GamePlayScene");
  ads().ShowBannerTop();
  ads().HideOrvexBannerRectangle();
  ads().ShowInterstitial();
  bg::analytics().send("level_start", {{"level_index", index}});
  bg::log("Selected Level \t" + std::to_string(index) + "\n\tCurrent Level" +
          std::to_string(MenuManager::currentLevelIndex));
}

void MenuController::tm() {
  Levelselectionpanel->setActive(true);
  Mainmenupanel->setActive(false);
  // Clears the request that start() acts on, so the next visit to the menu does not open this list
  // again.
  NextMenu::ms = false;
  ads().HideOrvexBannerTop();
  ads().ShowBannerTop();
  ads().ShowBannerRectangle();
}

// The school counterpart of tm(), clearing the same flag.
void MenuController::Bm() {
  Levelselectionpanelschoolbus->setActive(true);
  Mainmenupanel->setActive(false);
  NextMenu::ms = false;
  ads().HideOrvexBannerTop();
  ads().ShowBannerTop();
  ads().ShowBannerRectangle();
}

void MenuController::buy1() {
  // Nothing is bought here, so no coins are taken.
  isbus2sold = bg::prefs().getInt(keys::bust2);
  // start() stores 1 under this key, which is the value tested here.
  if (isbus2sold == 1) buyy2->setActive(false);
}

void MenuController::describe(bg::ClassBuilder<MenuController>& b) {
  using T = MenuController;
  // The strings are the names scene files use. A member may be renamed in C++, but changing its
  // string cuts off the values scenes assign to it.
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
  // Each mode's garage carries the same controls under the mode's prefix.
#define BG_MODE_GARAGE(m)                          \
  b.field(#m "GaragePanel", &T::m##GaragePanel)    \
      .field(#m "Pbutton", &T::m##Pbutton)         \
      .field(#m "Nbutton", &T::m##Nbutton)         \
      .field(#m "BuyButton", &T::m##BuyButton)     \
      .field(#m "PricePanel", &T::m##PricePanel)   \
      .field(#m "NoAmount", &T::m##NoAmount)       \
      .field(#m "ScorePoint", &T::m##ScorePoint)   \
      .field(#m "priceText", &T::m##priceText);
  // Pastes the prefix into both name and member: tm yields "tmGaragePanel" with &T::tmGaragePanel.
  // The macro relies on the local b and T and brings its own semicolon.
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
