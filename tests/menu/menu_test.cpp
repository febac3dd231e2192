// The main menu: start-up over the return flags, the mode garages, the shared garage, the back
// command, dialogs and pages, level launch, and the festive look's controller.
#include <gtest/gtest.h>

#include "menu/GameMusic.hpp"
#include "menu_support.hpp"
#include "platform/audio.hpp"

using menutest::MenuFixture;
using Obj = bg::ObjRef MenuController::*;
using Label = bg::Ref<bg::Text> MenuController::*;

namespace {

// ----- Start-up -------------------------------------------------------------------------------

struct StartCase {
  // Names the case in googletest's output, through PrintTo below.
  const char* what;
  // The static flags as the previous scene would leave them, set before the menu scene loads.
  bool train, school, ambu, pass, ms;
  // Stored progress, which decides the level selection that opens when ms is set: 3 opens the
  // first panel, 7 the school bus one and 12 neither.
  int levelsUnlocked;
  Obj garage;       // nullptr: the main menu shows
  int index;        // _index afterwards
  Obj levels;       // the level selection that opened by itself, or nullptr
  // The same flags after start-up. A request that was served is cleared, while one that has to
  // wait stays set for the next menu start.
  bool trainAfter, schoolAfter, ambuAfter, passAfter, msAfter;
  // Banners logged during start-up: two for the main menu, one for a garage, and one more if a
  // level selection opens. A finish with progress 3 gives 2 + 1 = 3, and with the school flag as
  // well 1 + 1 = 2.
  int banners;
};

// The rows with two mode flags fix the order in which they are served: training before passenger,
// school before ambulance. The ms request is independent of them, so the last row opens a garage
// and a level selection together.
const StartCase kStartCases[] = {
    {"no flag", false, false, false, false, false, 0, nullptr, 7, nullptr, false, false, false, false, false, 2},
    {"training", true, false, false, false, false, 0, &MenuController::tmGaragePanel, 0, nullptr, false, false, false, false, false, 1},
    {"school", false, true, false, false, false, 0, &MenuController::bmGaragePanel, 2, nullptr, false, false, false, false, false, 1},
    {"ambulance", false, false, true, false, false, 0, &MenuController::amGaragePanel, 4, nullptr, false, false, false, false, false, 1},
    {"passenger", false, false, false, true, false, 0, &MenuController::pmGaragePanel, 6, nullptr, false, false, false, false, false, 1},
    {"training and passenger: training first, passenger waits", true, false, false, true, false, 0,
     &MenuController::tmGaragePanel, 0, nullptr, false, false, false, true, false, 1},
    {"school and ambulance", false, true, true, false, false, 0, &MenuController::bmGaragePanel, 2, nullptr, false,
     false, true, false, false, 1},
    {"level selection after a finish, progress 3", false, false, false, false, true, 3, nullptr, 7,
     &MenuController::Levelselectionpanel, false, false, false, false, false, 3},
    {"level selection after a finish, progress 7", false, false, false, false, true, 7, nullptr, 7,
     &MenuController::Levelselectionpanelschoolbus, false, false, false, false, false, 3},
    {"progress 12 opens nothing and keeps the request", false, false, false, false, true, 12, nullptr, 7, nullptr,
     false, false, false, false, true, 2},
    {"school flag and a finish with progress 3", false, true, false, false, true, 3, &MenuController::bmGaragePanel, 2,
     &MenuController::Levelselectionpanel, false, false, false, false, false, 2},
};

// googletest finds this by argument-dependent lookup; without it, a failing parameter would be
// printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.what; }

class MenuStart : public MenuFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MenuStart, OpensWhatTheReturnFlagsAsk) {
  const StartCase& c = GetParam();
  GameManager::isNexttrain = c.train;
  GameManager::isNextschool = c.school;
  GameManager::isNextambu = c.ambu;
  GameManager::isNextPass = c.pass;
  Gamecontroller::ms = c.ms;
  prefs.setInt("ScoreAmount", 250);
  prefs.setInt("levelsUnlocked", c.levelsUnlocked);
  // Start-up itself must turn this 0 into the 1 expected below, whatever flags are set.
  prefs.setInt("bust2", 0);
  start();
  MenuController& m = menu();

  EXPECT_EQ(MenuManager::instance.get(), &m);
  EXPECT_EQ(m.moneyamount, 250);
  EXPECT_TRUE(logged("ScoreAmount 250"));
  EXPECT_TRUE(logged("levelsUnlocked" + std::to_string(c.levelsUnlocked)));
  EXPECT_EQ(m.NoOfLevelUnlocked, c.levelsUnlocked);
  EXPECT_EQ(prefs.getInt("bust2"), 1);
  EXPECT_EQ(m.Scorepoint->text, "250");
  EXPECT_EQ(MenuManager::_index, c.index);

  const Obj garages[] = {&MenuController::tmGaragePanel, &MenuController::bmGaragePanel,
                         &MenuController::amGaragePanel, &MenuController::pmGaragePanel};
  // With no garage expected, c.garage is a null member pointer that equals none of the four, so
  // the same line then demands that all of them are closed.
  for (Obj g : garages) EXPECT_EQ(on(m.*g), g == c.garage) << (m.*g)->name;
  if (c.garage) {
    EXPECT_TRUE(busOn(c.index));
    EXPECT_EQ(busesOn(), 2);  // the one shown and bus 7, which the scene leaves on
    EXPECT_FALSE(on(m.Pbutton));
    EXPECT_TRUE(on(m.Nbutton));
    EXPECT_FALSE(on(m.mainCAm));
    EXPECT_FALSE(on(m.Bgimage));
  } else {
    EXPECT_EQ(busesOn(), 1);
    EXPECT_TRUE(busOn(7));
    EXPECT_TRUE(on(m.mainCAm));
    EXPECT_TRUE(on(m.Bgimage));
    EXPECT_EQ(on(m.Mainmenupanel), c.levels == nullptr);  // a level selection takes its place
  }
  EXPECT_FALSE(on(m.ModePanel));

  const Obj levelPanels[] = {&MenuController::Levelselectionpanel, &MenuController::Levelselectionpanelschoolbus,
                             &MenuController::ambuLevels, &MenuController::LevelSelectionPanelPassengerMode};
  // As with the garages, a null c.levels requires every level panel to be closed.
  for (Obj p : levelPanels) EXPECT_EQ(on(m.*p), p == c.levels) << (m.*p)->name;

  EXPECT_EQ(GameManager::isNexttrain, c.trainAfter);
  EXPECT_EQ(GameManager::isNextschool, c.schoolAfter);
  EXPECT_EQ(GameManager::isNextambu, c.ambuAfter);
  EXPECT_EQ(GameManager::isNextPass, c.passAfter);
  EXPECT_EQ(Gamecontroller::ms, c.msAfter);
  EXPECT_EQ(bannersShown(), c.banners);
}

INSTANTIATE_TEST_SUITE_P(Flags, MenuStart, ::testing::ValuesIn(kStartCases));

TEST_F(MenuFixture, WaitingReturnFlagIsServedAtTheNextMenuStart) {
  // The flags are static and are reset only when the fixture is constructed, so the second start
  // below sees what the first one left. The first serves training and clears it, and the second
  // finds only the passenger flag.
  GameManager::isNexttrain = GameManager::isNextPass = true;
  start();
  EXPECT_TRUE(on(menu().tmGaragePanel));
  start();
  EXPECT_TRUE(on(menu().pmGaragePanel));
  EXPECT_FALSE(on(menu().tmGaragePanel));
  EXPECT_EQ(MenuManager::_index, 6);
  EXPECT_FALSE(GameManager::isNextPass);
}

// ----- Every frame ----------------------------------------------------------------------------

TEST_F(MenuFixture, CoinLabelsFollowTheHeldCoinsFromTheNextFrame) {
  prefs.setInt("ScoreAmount", 900);
  start();
  press("tm");
  press("tmBuy");
  MenuController& m = menu();
  // The purchase has already happened, but labels are refreshed once per frame, so the text still
  // shows the old amount. After one frame it is 900 - 500 = 400 on all five labels.
  EXPECT_EQ(m.tmScorePoint->text, "900");
  frames(1);
  for (Label l : {&MenuController::Scorepoint, &MenuController::tmScorePoint, &MenuController::bmScorePoint,
                  &MenuController::amScorePoint, &MenuController::pmScorePoint})
    EXPECT_EQ((m.*l)->text, "400");
}

TEST_F(MenuFixture, DisplayedBusTurnsOneDegreePerSecond) {
  // Has to precede start(), which turns the scene into text for loading; a later edit would not
  // reach the running controller.
  menuFields()["isBusSelectionActive"] = true;
  start();
  bg::Object* player = engine().findWithTag("Player");
  ASSERT_EQ(menu().playerBus.get(), player);
  const float before = player->eulerAngles().y;
  wait(3.0, 0.1);
  // Three seconds at one degree per second give 3 degrees. The tolerance absorbs a frame more or
  // less at either end of the wait.
  EXPECT_NEAR(player->eulerAngles().y - before, 3.0f, 0.15f);
}

TEST_F(MenuFixture, BackKeyLoadsTheMainMenuScene) {
  start();
  // The tap is only queued here and takes effect when the next frame runs.
  engine().input().queueKeyTap("Escape");
  frames(1);
  EXPECT_EQ(engine().activeSceneName(), "MainMenu");
}

// ----- Mode garages ---------------------------------------------------------------------------

struct Mode {
  // The command that enters the garage. It is kept apart from the prefix because the ambulance
  // garage is entered with "Am" while its other commands begin with "am".
  const char* entry;
  std::string prefix;
  // The mode's two bus indices and the price of the second bus, which is the one that can be
  // bought.
  int first, second, price;
  // Preference that holds ownership of the second bus; 1 means owned.
  const char* key;
  // Start of the line logged while browsing, to which the bus index is appended, as in "tm bus 1".
  const char* browseText;
  const char* buyText;
  Obj panel, prev, next, buy, pricePanel, noAmount, levels;
  Label priceText;
};

// The modes split the eight buses into neighbouring pairs: 0 and 1, 2 and 3, 4 and 5, 6 and 7. A
// new row has to follow the member order of Mode, since panels and buttons share one type and a
// swap would still compile.
const Mode kModes[] = {
    {"tm", "tm", 0, 1, 500, "tm_bus", "tm bus ", " training mode ScoreAmount ", &MenuController::tmGaragePanel,
     &MenuController::tmPbutton, &MenuController::tmNbutton, &MenuController::tmBuyButton,
     &MenuController::tmPricePanel, &MenuController::tmNoAmount, &MenuController::Levelselectionpanel,
     &MenuController::tmpriceText},
    {"bm", "bm", 2, 3, 800, "bm_bus", "bm bus ", "school mode ScoreAmount ", &MenuController::bmGaragePanel,
     &MenuController::bmPbutton, &MenuController::bmNbutton, &MenuController::bmBuyButton,
     &MenuController::bmPricePanel, &MenuController::bmNoAmount, &MenuController::Levelselectionpanelschoolbus,
     &MenuController::bmpriceText},
    {"Am", "am", 4, 5, 1200, "am_bus", "am bus ", "ambulance mode ScoreAmount ", &MenuController::amGaragePanel,
     &MenuController::amPbutton, &MenuController::amNbutton, &MenuController::amBuyButton,
     &MenuController::amPricePanel, &MenuController::amNoAmount, &MenuController::ambuLevels,
     &MenuController::ampriceText},
    {"pm", "pm", 6, 7, 1500, "pm_bus", "pm bus ", "passenger mode ScoreAmount ", &MenuController::pmGaragePanel,
     &MenuController::pmPbutton, &MenuController::pmNbutton, &MenuController::pmBuyButton,
     &MenuController::pmPricePanel, &MenuController::pmNoAmount, &MenuController::LevelSelectionPanelPassengerMode,
     &MenuController::pmpriceText},
};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.entry; }

class ModeGarage : public MenuFixture, public ::testing::WithParamInterface<Mode> {
protected:
  // googletest sets the parameter before it constructs the fixture, so GetParam() is already
  // usable in this initialiser.
  const Mode& g = GetParam();
  // Asks for the controller on each call, because a test that calls start() again would otherwise
  // look at the earlier scene's controller.
  bool ctl(Obj o) { return on(menu().*o); }
};

TEST_P(ModeGarage, EntryShowsFirstBusAndPriceAndLeavesControlsAlone) {
  start();
  press("Play");
  // Taken after Play, so that only the banner of the garage entry counts as the difference.
  const int banners = bannersShown();
  press(g.entry);
  MenuController& m = menu();
  EXPECT_TRUE(ctl(g.panel));
  EXPECT_EQ((m.*g.priceText)->text, "Just in $" + std::to_string(g.price));
  EXPECT_EQ(MenuManager::_index, g.first);
  EXPECT_TRUE(busOn(g.first));
  EXPECT_FALSE(on(m.ModePanel));
  EXPECT_FALSE(on(m.mainCAm));
  // The scene's start states of the mode's controls.
  EXPECT_FALSE(ctl(g.prev));
  EXPECT_TRUE(ctl(g.next));
  EXPECT_FALSE(ctl(g.buy));
  EXPECT_FALSE(ctl(g.pricePanel));
  EXPECT_EQ(bannersShown(), banners + 1);
}

TEST_P(ModeGarage, BrowsingStaysWithinTheModesTwoBuses) {
  start();
  press(g.entry);
  clearLog();
  // Browsing stops at both ends instead of wrapping. In the training garage the index goes 0,
  // stays 0 on Prev, becomes 1 on Next and stays 1 on the second Next.
  press(g.prefix + "Prev");  // already at the first bus
  EXPECT_EQ(MenuManager::_index, g.first);
  press(g.prefix + "Next");
  press(g.prefix + "Next");
  EXPECT_EQ(MenuManager::_index, g.second);
  EXPECT_FALSE(busOn(g.first));
  EXPECT_TRUE(busOn(g.second));
  EXPECT_TRUE(ctl(g.prev));
  EXPECT_FALSE(ctl(g.next));
  EXPECT_TRUE(ctl(g.buy));
  EXPECT_TRUE(ctl(g.pricePanel));
  EXPECT_TRUE(logged(g.browseText + std::to_string(g.second)));

  press(g.prefix + "Prev");
  EXPECT_EQ(MenuManager::_index, g.first);
  EXPECT_TRUE(busOn(g.first));
  EXPECT_FALSE(busOn(g.second) && g.second != 7);  // bus 7 may still be on from the scene
  EXPECT_FALSE(ctl(g.prev));
  EXPECT_TRUE(ctl(g.next));
  EXPECT_FALSE(ctl(g.buy));
  EXPECT_FALSE(ctl(g.pricePanel));
  EXPECT_TRUE(logged(g.browseText + std::to_string(g.first)));
}

TEST_P(ModeGarage, OnlyOwnershipValueOneHidesTheBuyControl) {
  // Ownership is an exact comparison with 1, not a test for non-zero: a stored 2 still leaves the
  // bus for sale.
  for (int stored : {1, 2}) {
    SCOPED_TRACE(stored);
    prefs.setInt(g.key, stored);
    start();
    press(g.entry);
    press(g.prefix + "Next");
    EXPECT_EQ(ctl(g.buy), stored != 1);
    EXPECT_EQ(ctl(g.pricePanel), stored != 1);
  }
}

TEST_P(ModeGarage, BuyNeedsAtLeastThePrice) {
  struct Purchase {
    int coins;
    bool bought;
  };
  // One coin either side of the price and the price itself. For the training bus, 499 coins buy
  // nothing, while 500 and 501 leave 0 and 1.
  for (Purchase p : {Purchase{g.price - 1, false}, Purchase{g.price, true}, Purchase{g.price + 1, true}}) {
    SCOPED_TRACE(p.coins);
    // Clears the ownership stored by the round before. Without it the third round would start with
    // the bus already owned and its buy control hidden.
    prefs = bg::MemoryPrefs();
    prefs.setInt("ScoreAmount", p.coins);
    start();
    press(g.entry);
    press(g.prefix + "Next");
    clearLog();
    press(g.prefix + "Buy");
    MenuController& m = menu();
    EXPECT_TRUE(logged(g.buyText + std::to_string(p.coins)));
    if (p.bought) {
      EXPECT_EQ(m.moneyamount, p.coins - g.price);
      EXPECT_EQ(prefs.getInt("ScoreAmount"), p.coins - g.price);
      EXPECT_EQ(prefs.getInt(g.key), 1);
      EXPECT_FALSE(ctl(g.buy));
      EXPECT_FALSE(ctl(g.noAmount));
      EXPECT_TRUE(ctl(g.pricePanel));  // the price panel is not touched
      // Leaving the bus and coming back makes the garage work out the controls again, which shows
      // that the purchase is remembered and the button was not just switched off once.
      press(g.prefix + "Prev");
      press(g.prefix + "Next");
      EXPECT_FALSE(ctl(g.buy));
    } else {
      EXPECT_EQ(m.moneyamount, p.coins);
      EXPECT_EQ(prefs.getInt("ScoreAmount"), p.coins);
      // A failed purchase must not create the key at all, not even with the value 0.
      EXPECT_FALSE(prefs.hasKey(g.key));
      EXPECT_TRUE(ctl(g.noAmount));
      EXPECT_TRUE(ctl(g.buy));
    }
  }
}

TEST_P(ModeGarage, NextModeOpensTheLevelsWithTheShownBusEvenWhenNotOwned) {
  start();
  press(g.entry);
  press(g.prefix + "Next");
  // No purchase was made and no coins were set, so moving on depends on the bus shown and not on
  // owning it.
  press(g.prefix + "NextMode");
  EXPECT_FALSE(ctl(g.panel));
  EXPECT_TRUE(ctl(g.levels));
  EXPECT_EQ(MenuManager::_index, g.second);
  EXPECT_TRUE(busOn(g.second));
}

TEST_P(ModeGarage, BackReturnsToTheMainMenuWithoutAds) {
  start();
  press("Play");
  press(g.entry);
  // Entering the garage closed this panel, so it is reopened by hand to show that Back closes it
  // as well.
  menu().ModePanel->setActive(true);
  const int banners = bannersShown();
  press(g.prefix + "Back");
  MenuController& m = menu();
  // Zero also covers bus 7, which the scene leaves on and which entering a garage does not switch
  // off.
  EXPECT_EQ(busesOn(), 0);
  EXPECT_FALSE(ctl(g.panel));
  EXPECT_TRUE(on(m.mainCAm));
  EXPECT_TRUE(on(m.Mainmenupanel));
  EXPECT_TRUE(on(m.Bgimage));
  EXPECT_FALSE(on(m.ModePanel));
  EXPECT_EQ(bannersShown(), banners);
}

TEST_P(ModeGarage, BackClosesTheSettingsBeforeTheModePanel) {
  start();
  press(g.entry);
  menu().setting_panel->setActive(true);
  menu().ModePanel->setActive(true);
  // One press closes one layer: with both panels open the settings go first, and the mode panel is
  // left for another press.
  press(g.prefix + "Back");
  EXPECT_FALSE(on(menu().setting_panel));
  EXPECT_TRUE(on(menu().ModePanel));
}

TEST_P(ModeGarage, ReenteringAfterBrowseKeepsTheEarlierControlStates) {
  start();
  press(g.entry);
  press(g.prefix + "Next");
  press(g.prefix + "Back");
  // Entry resets the index and the bus but does not touch the mode's controls. They therefore
  // still show the state of the second bus, although the first one is on display.
  press(g.entry);
  EXPECT_EQ(MenuManager::_index, g.first);
  EXPECT_TRUE(busOn(g.first));
  EXPECT_TRUE(ctl(g.prev));
  EXPECT_FALSE(ctl(g.next));
  EXPECT_TRUE(ctl(g.buy));
  EXPECT_TRUE(ctl(g.pricePanel));
}

// The entry command becomes the suffix of the test name, so it may hold only letters, digits and
// underscores and must be unique among the modes.
INSTANTIATE_TEST_SUITE_P(Modes, ModeGarage, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.entry); });

TEST_F(MenuFixture, AmbulanceEntryIsCapitalised) {
  start();
  press("am");
  EXPECT_FALSE(on(menu().amGaragePanel));
  // Still the index start-up chose: commands are case-sensitive, and "am" is only logged, as any
  // unknown command is.
  EXPECT_EQ(MenuManager::_index, 7);
  EXPECT_TRUE(logged("Value of Buttons String am"));
  press("Am");
  EXPECT_TRUE(on(menu().amGaragePanel));
  EXPECT_EQ(MenuManager::_index, 4);
}

// ----- Shared garage --------------------------------------------------------------------------

TEST_F(MenuFixture, SharedGarageWrapsAroundAllEightBuses) {
  start();
  MenuController& m = menu();
  // Set by hand to the last bus so that a single Next crosses the end. One bus on afterwards shows
  // that bus 7 was switched off in the process.
  MenuManager::_index = 7;
  press("Next");
  EXPECT_EQ(MenuManager::_index, 0);
  EXPECT_EQ(busesOn(), 1);
  EXPECT_TRUE(busOn(0));
  press("Prev");
  EXPECT_EQ(MenuManager::_index, 7);
  EXPECT_EQ(busesOn(), 1);
  EXPECT_TRUE(busOn(7));

  // Odd buses switch to the previous control, even ones back to next; others leave them.
  m.Pbutton->setActive(false);
  // Starting from bus 7, the first Next reaches bus 0 and keeps the next control, and bus 1 swaps
  // the two. At bus 2 the previous control is still on, and stepping back through 1 to 0 swaps
  // them again.
  m.Nbutton->setActive(true);
  press("Next");  // 0
  EXPECT_FALSE(on(m.Pbutton));
  press("Next");  // 1
  EXPECT_TRUE(on(m.Pbutton));
  EXPECT_FALSE(on(m.Nbutton));
  press("Next");  // 2
  EXPECT_TRUE(on(m.Pbutton));
  press("Prev");  // 1
  press("Prev");  // 0
  EXPECT_FALSE(on(m.Pbutton));
  EXPECT_TRUE(on(m.Nbutton));
}

TEST_F(MenuFixture, SharedGarageNextModeOpensTheLevelsOfTheShownBus) {
  // The level panel has to follow the bus that is switched on, because the test changes only the
  // buses and never sets _index.
  struct Case {
    int bus;  // -1: none
    Obj levels;
    bool wingsHidden;
  };
  const Case cases[] = {{0, &MenuController::Levelselectionpanel, false},
                        {1, &MenuController::Levelselectionpanel, false},
                        {2, &MenuController::Levelselectionpanelschoolbus, false},
                        {3, &MenuController::Levelselectionpanelschoolbus, true},
                        {4, &MenuController::ambuLevels, false},
                        {5, &MenuController::ambuLevels, false},
                        {6, &MenuController::LevelSelectionPanelPassengerMode, false},
                        {7, &MenuController::LevelSelectionPanelPassengerMode, false},
                        {-1, nullptr, false}};
  const Obj levelPanels[] = {&MenuController::Levelselectionpanel, &MenuController::Levelselectionpanelschoolbus,
                             &MenuController::ambuLevels, &MenuController::LevelSelectionPanelPassengerMode};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bus);
    // Reloading for each case brings back the wings that bus 3 hides and closes the level panel
    // opened by the case before.
    start();
    MenuController& m = menu();
    // The scene leaves bus 7 on, which would otherwise be a second candidate in each case.
    for (auto& b : m.buses) b->setActive(false);
    if (c.bus >= 0) m.buses.at(c.bus)->setActive(true);
    m.geragePanel->setActive(true);
    const int banners = bannersShown();
    press("NextMode");
    for (Obj p : levelPanels) EXPECT_EQ(on(m.*p), p == c.levels) << (m.*p)->name;
    for (auto& w : m.wings) EXPECT_EQ(w->visible(), !c.wingsHidden);
    // The garage closes and a banner is shown even when no bus is on and no level panel opens.
    EXPECT_FALSE(on(m.geragePanel));
    EXPECT_EQ(bannersShown(), banners + 1);
  }
}

TEST_F(MenuFixture, SharedGarageBackIsTheModeGarageBack) {
  start();
  menu().geragePanel->setActive(true);
  menu().ModePanel->setActive(true);
  press("gBack");
  EXPECT_FALSE(on(menu().geragePanel));
  EXPECT_FALSE(on(menu().ModePanel));
  EXPECT_TRUE(on(menu().Mainmenupanel));
  EXPECT_EQ(busesOn(), 0);
}

// ----- Back -----------------------------------------------------------------------------------

TEST_F(MenuFixture, BackClosesTheFirstOpenPanel) {
  struct Case {
    Obj open;
    bool toModePanel;  // a level selection goes back to the mode choice
  };
  // In the ModePanel row the panel is itself the one being closed, so it must end up off, while
  // the four level rows must turn it on.
  const Case cases[] = {{&MenuController::setting_panel, false},
                        {&MenuController::ModePanel, false},
                        {&MenuController::Levelselectionpanel, true},
                        {&MenuController::Levelselectionpanelschoolbus, true},
                        {&MenuController::ambuLevels, true},
                        {&MenuController::LevelSelectionPanelPassengerMode, true}};
  for (const Case& c : cases) {
    start();
    MenuController& m = menu();
    SCOPED_TRACE((m.*c.open)->name);
    // These are set to the opposite of what Back should produce, so a passing check means Back
    // changed them. Level rows must bring back the camera and swap the two controls; the other
    // rows must bring back the main menu and its background.
    m.Mainmenupanel->setActive(false);
    m.Bgimage->setActive(false);
    m.mainCAm->setActive(false);
    m.Pbutton->setActive(true);
    m.Nbutton->setActive(false);
    (m.*c.open)->setActive(true);
    const int banners = bannersShown();
    press("Back");
    EXPECT_EQ(busesOn(), 0);
    EXPECT_FALSE(on(m.*c.open));
    EXPECT_EQ(on(m.ModePanel), c.toModePanel);
    EXPECT_EQ(on(m.mainCAm), c.toModePanel);
    EXPECT_EQ(on(m.Pbutton), !c.toModePanel);
    EXPECT_EQ(on(m.Nbutton), c.toModePanel);
    EXPECT_EQ(on(m.Mainmenupanel), !c.toModePanel);
    EXPECT_EQ(on(m.Bgimage), !c.toModePanel);
    EXPECT_EQ(bannersShown(), banners + 1);
  }
}

TEST_F(MenuFixture, BackWithNothingOpenOnlySwitchesTheBusesOff) {
  start();
  MenuController& m = menu();
  const int banners = bannersShown();
  press("Back");
  EXPECT_EQ(busesOn(), 0);
  EXPECT_TRUE(on(m.Mainmenupanel));
  EXPECT_FALSE(on(m.ModePanel));
  // A banner accompanies the closing of a panel, so a press that closes nothing must not add one.
  EXPECT_EQ(bannersShown(), banners);
}

TEST_F(MenuFixture, BackLeavesTheSharedControlsWhenTheBusIndexIsOutOfRange) {
  start();
  MenuController& m = menu();
  m.Levelselectionpanel->setActive(true);
  m.Pbutton->setActive(true);
  m.Nbutton->setActive(false);
  // The buses are numbered 0 to 7, so 8 is the first index past the end. Back still returns to the
  // mode choice, but the two controls stay as set above, where an index of 7 would swap them.
  MenuManager::_index = 8;
  press("Back");
  EXPECT_TRUE(on(m.ModePanel));
  EXPECT_TRUE(on(m.Pbutton));
  EXPECT_FALSE(on(m.Nbutton));
}

// ----- Dialogs and pages ----------------------------------------------------------------------

TEST_F(MenuFixture, DialogsSwapWithTheMainMenu) {
  start();
  MenuController& m = menu();
  // Shows that Play hides the main menu before the dialogs are tried; closing a dialog below must
  // bring it back.
  press("Play");
  EXPECT_TRUE(on(m.ModePanel));
  EXPECT_FALSE(on(m.Mainmenupanel));
  EXPECT_FALSE(on(m.Bgimage));
  struct Dialog {
    const char *open, *close;
    Obj panel;
  };
  for (Dialog d : {Dialog{"Setting", "okSetting", &MenuController::setting_panel},
                   Dialog{"Quit", "No", &MenuController::quit_panel}}) {
    SCOPED_TRACE(d.open);
    press(d.open);
    EXPECT_TRUE(on(m.*d.panel));
    EXPECT_FALSE(on(m.Mainmenupanel));
    press(d.close);
    EXPECT_FALSE(on(m.*d.panel));
    EXPECT_TRUE(on(m.Mainmenupanel));
  }
  // Opening the quit dialog and answering No must not request an exit; only Yes does.
  EXPECT_FALSE(app.quitRequested());
  press("Yes");
  EXPECT_TRUE(app.quitRequested());
}

TEST_F(MenuFixture, PagesOpenTheConfiguredAddresses) {
  start();
  press("Privacy");
  press("RateUs");
  press("MoreGames");
  EXPECT_EQ(app.urls(), (std::vector<std::string>{"https://example.com/privacy", "https://example.com/store/busgame",
                                                 "https://example.com/store/maker"}));
}

TEST_F(MenuFixture, UnknownCommandOnlyLogs) {
  start();
  clearLog();
  // The first two differ from real commands in one letter's case. Comparing the whole log shows
  // that each press writes its one line and nothing more, so no banner was requested either.
  for (const char* name : {"play", "Nextmode", ""}) press(name);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Value of Buttons String play", "Value of Buttons String Nextmode",
                                                  "Value of Buttons String "}));
  EXPECT_TRUE(on(menu().Mainmenupanel));
  EXPECT_EQ(MenuManager::_index, 7);
}

// ----- Level selection and launch -------------------------------------------------------------

TEST_F(MenuFixture, LoadLevelRecordsTheChoiceAndLoadsTheGameplayScene) {
  start();
  press("tm");
  press("tmNext");
  press("tmNextMode");
  // Banners are counted from the log, so clearing it here leaves only the one that LoadLevel
  // shows.
  clearLog();
  menu().LoadLevel(7);
  EXPECT_EQ(prefs.getInt("SelectedLevel"), 7);
  EXPECT_EQ(MenuManager::currentLevelIndex, 7);
  // Launching a level keeps the bus chosen in the garage; the gameplay scene reads it from this
  // static.
  EXPECT_EQ(MenuManager::_index, 1);
  ASSERT_EQ(analytics.events.size(), 1u);
  EXPECT_EQ(analytics.events[0].name, "level_start");
  EXPECT_EQ(analytics.events[0].params, (bg::EventParams{{"level_index", 7}}));
  EXPECT_TRUE(logged("Selected Level \t7\n\tCurrent Level7"));
  EXPECT_EQ(bannersShown(), 1);
  EXPECT_EQ(engine().activeSceneName(), "MenuTest");  // the load waits for the end of the frame
  frames(1);
  EXPECT_EQ(engine().activeSceneName(), "GamePlayScene");
}

TEST_F(MenuFixture, LevelButtonLaunchesItsLevel) {
  start();
  // The method opens the level selection that holds the button, whereas the command "tm" opens the
  // training garage.
  menu().tm();
  tap(*menu().Levelselectionpanel->findChild("Level2"));
  frames(1);
  EXPECT_EQ(prefs.getInt("SelectedLevel"), 2);
  EXPECT_EQ(MenuManager::currentLevelIndex, 2);
  EXPECT_EQ(engine().activeSceneName(), "GamePlayScene");
}

TEST_F(MenuFixture, LevelSelectionsOpenDirectlyAndClearTheFinishRequest) {
  struct Case {
    // Member functions are called directly here, since the commands for these modes lead to their
    // garages instead.
    void (MenuController::*open)();
    Obj panel;
  };
  for (Case c : {Case{&MenuController::tm, &MenuController::Levelselectionpanel},
                 Case{&MenuController::Bm, &MenuController::Levelselectionpanelschoolbus}}) {
    for (bool ms : {false, true}) {
      start();
      // Set after start(), because start-up can serve this request and clear it before open is
      // reached.
      Gamecontroller::ms = ms;
      MenuController& m = menu();
      (m.*c.open)();
      EXPECT_TRUE(on(m.*c.panel));
      EXPECT_FALSE(on(m.Mainmenupanel));
      EXPECT_FALSE(Gamecontroller::ms);
    }
  }
}

TEST_F(MenuFixture, SingleBuyControlHidesItselfAndTakesNoCoins) {
  prefs.setInt("ScoreAmount", 600);
  start();
  MenuController& m = menu();
  m.buy1();
  // The sale is only marked on the controller. The coins stay at 600 after a frame, and the
  // training bus bought below leaves 600 - 500 = 100, so buy1 took nothing in secret.
  EXPECT_EQ(m.isbus2sold, 1);
  EXPECT_FALSE(on(m.buyy2));
  frames(1);
  EXPECT_EQ(m.Scorepoint->text, "600");
  // A later purchase stores what the player really had, less the price.
  press("tm");
  press("tmBuy");
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 100);
}

// ----- Festive look ---------------------------------------------------------------------------

class FestiveMenu : public MenuFixture {
protected:
  // Runs after the base constructor has loaded the normal scene and before start(), so every start
  // in these tests uses the festive one.
  FestiveMenu() { scene = menutest::readScene("menu_festive_test.json"); }
};

TEST_F(FestiveMenu, HandsItsChoiceOnThroughTheSharedSelection) {
  start();
  ASSERT_TRUE(MenuManagerFestive::instance);
  // The two controllers must not coexist, because the fixture's menu() picks whichever instance is
  // set.
  EXPECT_FALSE(MenuManager::instance);
  EXPECT_EQ(MenuManager::_index, 7);
  press("Am");
  press("amNext");
  press("amNextMode");
  menu().LoadLevel(12);
  // The festive controller writes to MenuManager's statics: Am selects bus 4 and amNext moves on
  // to 5. This is how the choice outlives the menu scene.
  EXPECT_EQ(MenuManager::_index, 5);
  EXPECT_EQ(MenuManager::currentLevelIndex, 12);
  EXPECT_EQ(prefs.getInt("SelectedLevel"), 12);
  EXPECT_TRUE(logged("Selected Level \t12\n\tCurrent Level12"));

  // The bus picks the ambulance track in the gameplay scene.
  frames(1);
  ASSERT_EQ(engine().activeSceneName(), "GamePlayScene");
  // A minimal scene takes the place of the loaded one and holds just the music player with two
  // clips. With _index at 5, an ambulance bus, the first clip has to be chosen over the second.
  engine().loadSceneJson(bg::Json::parse(R"({"objects": [{"name": "Music", "components": [
      {"class": "AudioSource"},
      {"class": "GameMusic", "fields": {"music": "/Music", "clipstoPlay": ["ambulance.wav", "drive.wav"]}}]}]})"),
                         "Level");
  frames(1);
  EXPECT_EQ(at("/Music").getComponent<bg::AudioSource>()->clip.name, "ambulance.wav");
}

TEST_F(FestiveMenu, ReturnFlagAndBackKeyAsInTheNormalLook) {
  // Set before start(), like the flags of the normal look, and expected to be served and cleared
  // in the same way.
  GameManager::isNextPass = true;
  start();
  EXPECT_TRUE(on(menu().pmGaragePanel));
  EXPECT_EQ(MenuManager::_index, 6);
  EXPECT_FALSE(GameManager::isNextPass);
  engine().input().queueKeyTap("Escape");
  frames(1);
  EXPECT_EQ(engine().activeSceneName(), "MainMenu");
}

}  // namespace
