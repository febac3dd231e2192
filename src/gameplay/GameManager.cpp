/*
 * Carries a gameplay scene from the menu's choice of level and bus through to the return to the
 * menu, with one set of template bodies compiled for two scene classes. start reads the choice and
 * setUpRow either begins an intro or gives control at once. An intro ends in After_Anim or one of
 * the numbered hand-over methods, which switch the main camera on and move the tagged player to
 * the level's pose. Once both press flags are set, update schedules the tap prompt, and Tap or
 * StartBtn releases the bus. The level is held twice: currentLevel comes from MenuChoice,
 * SelectedLevelNO from the preferences.
 */
#include "gameplay/GameManager.hpp"

#include "ads/AdsManager.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/physics.hpp"
#include "platform/prefs.hpp"
#include "platform/registry.hpp"
#include "state/cross_scene.hpp"
#include "state/game_table.hpp"
#include "state/pref_keys.hpp"

namespace {

void on(const bg::ObjRef& o) { o->setActive(true); }
void off(const bg::ObjRef& o) { o->setActive(false); }

// Looks the bus up by tag on each call instead of keeping a reference, because the set-up and
// Lvl9Start change which bus object is on. A missing tag raises a named error here rather than a
// null dereference at the caller.
bg::Object& player() {
  bg::Object* p = bg::engine().findWithTag("Player");
  if (!p) throw bg::ReferenceError("no object tagged Player");
  return *p;
}

bg::Rigidbody& playerBody() {
  bg::Object& p = player();
  auto* rb = p.getComponent<bg::Rigidbody>();
  if (!rb) throw bg::ReferenceError("the object tagged Player has no Rigidbody");
  return *rb;
}

const GameMode& mode(const char* name) { return gameTable().mode(name); }

// The training levels after the first start at the garage whatever bus was chosen, and only they can
// skip their intro.
bool laterTrainingLevel(int level) {
  // With firstLevel 0 and lastLevel 4 this holds for levels 1 to 4; level 0 fails the strict
  // comparison and is handled by the bus-specific conditions in setUpRow.
  const GameMode& training = mode("training");
  return level > training.firstLevel && level <= training.lastLevel;
}

}  // namespace

// The order matters: the level and bus are copied from MenuChoice before setUpRow reads them, and
// the player's body and the vehicle animations are looked up after setUpRow has switched the bus
// objects.
template <class Self>
void LevelManager<Self>::start() {
  Self::gm = &self();
  bg::engine().masterVolume = 1.0f;
  SelectedLevelNO = bg::prefs().getInt(keys::SelectedLevel, 0);
  off(MainBusCam);
  currentLevel = MenuChoice::currentLevelIndex;
  currentbus = MenuChoice::_index;
  if constexpr (!Self::kIsCopy)
    bg::log("\t\t\t\t\t garage bus\t" + bg::toText(currentbus) + "\t garage level\t " + bg::toText(currentLevel));
  setUpRow();
  // The index equal to levelCount is a legal choice that setUpRow handles, but it has no entry of
  // its own in Levels, so the upper bound is strict.
  if (currentLevel >= 0 && currentLevel < gameTable().levelCount()) on(Levels[currentLevel]);
  // Writes the stored value back, or 0 when there is none, so the key exists from the first start
  // on; a 1 left by Tap is kept.
  bg::savePrefs([] { bg::prefs().setInt(keys::Level, bg::prefs().getInt(keys::Level, 0)); });
  // The list is rebuilt from the scene at each start, so entries given in the scene file are
  // dropped. StartBtn and Restart later walk this same list.
  aPA.items.clear();
  for (auto* a : bg::engine().findObjectsOfType<bg::VehicleAnimation>()) aPA.items.emplace_back(a);
  // GameManager1 holds the bus still until StartBtn clears the kinematic switch; GameManager
  // leaves the body as the scene set it.
  if constexpr (Self::kIsCopy) playerBody().setKinematic(true);
  for (auto& a : aPA) a->setEnabled(false);
  AdsManager* ad = AdsManager::Instance();
  ad->HideOrvexBannerTop();
  ad->HideOrvexBannerRectangle();
  ad->ShowBannerTop();
}

// Picks the one opening that fits the level and bus. The conditions are tried from top to bottom
// and the first match wins, so a later training level takes the first branch with whatever bus,
// and the bought bus reaches the second branch only on the first training level.
template <class Self>
void LevelManager<Self>::setUpRow() {
  const int L = currentLevel, B = currentbus;
  const GameTable& table = gameTable();
  const GameMode& training = table.mode("training");
  const GameMode& school = table.mode("school");
  const GameMode& ambulance = table.mode("ambulance");
  const GameMode& passenger = table.mode("passenger");
  // Turns a level index into the child index of its intro: with firstLevel 5, level 7 gives child
  // 2. A level below firstLevel would wrap to a huge unsigned value, so callers test hasLevel
  // first or pass the mode's own lastLevel.
  const auto introOf = [](const GameMode& m, int level) { return static_cast<std::size_t>(level - m.firstLevel); };
  if ((B == training.freeBus() && L == training.firstLevel) || laterTrainingLevel(L)) {
    if constexpr (Self::kIsCopy) {
      bg::log("BUS INDEX IS " + bg::toText(B));
      bg::log("Buse1");
      if (laterTrainingLevel(L)) on(skip);
      on(gerage_Scene);
      off(jetcontoller);
      on(BusesGamePlay[training.freeBus()]);
      off(busStop);
    } else {
      // Skip acts only in the later training levels, so it is shown only there.
      if (laterTrainingLevel(L)) on(skip);
      on(gerage_Scene);
      // B can be whichever bus was chosen in the menu here, so garageBuses needs an entry for each
      // selectable bus, while the driven bus below is fixed to the free one.
      on(self().garageBuses[B]);
      off(jetcontoller);
      // After_Anim or closepanel switches this layout on again when the garage intro is over.
      off(self().controlgui);
      // The training intro always drives the first bus, whichever garage bus was shown.
      on(BusesGamePlay[training.freeBus()]);
      off(busStop);
      bg::log(
          "first  condition \n\t(currentbus==0) && (currentLevel == 0) ||( currentLevel == 1 )||( currentLevel == "
          "2) || (currentLevel == 3 )||( currentLevel == 4");
    }
  } else if (B == training.boughtBus() && L == training.firstLevel) {
    if constexpr (Self::kIsCopy) {
      bg::log("BUS INDEX IS " + bg::toText(training.boughtBus()));
      bg::log("Buse2");
      on(gerage_Scene2);
      off(jetcontoller);
      on(BusesGamePlay[training.boughtBus()]);
      off(busStop);
    } else {
      // GameManager uses one garage for both buses and shows the matching garage bus in it;
      // GameManager1 has a second garage scene for the bought bus instead.
      on(gerage_Scene);
      on(self().garageBuses[training.boughtBus()]);
      off(jetcontoller);
      on(BusesGamePlay[training.boughtBus()]);
      off(busStop);
      bg::log(
          "second condition \n\t(currentbus == 1) && (currentLevel == 0) || (currentLevel == 1) || (currentLevel == "
          "2) || (currentLevel == 3) || (currentLevel == 4");
    }
  } else if (school.hasLevel(L) && school.hasBus(B)) {
    // Controls stay off while the intro plays; the hand-over method for this level turns them on
    // again. The ambulance and passenger branches follow the same pattern with their own intro
    // parents.
    off(jetcontoller);
    off(gerage_Scene);
    on(BusesGamePlay[B]);
    busStop->child(introOf(school, L)).setActive(true);
  } else if (ambulance.hasLevel(L) && ambulance.hasBus(B)) {
    off(jetcontoller);
    off(gerage_Scene);
    on(BusesGamePlay[B]);
    ambulence_Scene->child(introOf(ambulance, L)).setActive(true);
  } else if (passenger.hasLevel(L) && passenger.hasBus(B)) {
    off(jetcontoller);
    off(gerage_Scene);
    on(BusesGamePlay[B]);
    passanger_scene->child(introOf(passenger, L)).setActive(true);
  } else if (L == table.levelCount()) {
    // The index after the last level: the last passenger intro plays without a bus of its own.
    off(jetcontoller);
    off(gerage_Scene);
    // With a passenger mode of levels 15 to 19 this is child 19 - 15 = 4, the same intro the last
    // passenger level shows.
    passanger_scene->child(introOf(passenger, passenger.lastLevel)).setActive(true);
    off(bus);
    off(bus2);
  } else {
    // A level and bus pair that no mode accepts gets no intro: controls are on at once and the bus
    // goes straight to its pose. A negative level also lands here and makes placeBusAtStart throw.
    off(gerage_Scene);
    on(jetcontoller);
    placeBusAtStart();
  }
}

template <class Self>
void LevelManager<Self>::placeBusAtStart() {
  // Checked before the cast below, since -1 as an unsigned index would become the largest value
  // and the error would no longer name the real number.
  if (currentLevel < 0) throw bg::IndexError("object " + busPos->path() + " has no child " + bg::toText(currentLevel));
  const bg::Object& pose = busPos->child(static_cast<std::size_t>(currentLevel));
  // The pose is fetched before the player, so a level without a pose fails before the bus has been
  // touched. A caller that swaps buses has to do so before this lookup.
  bg::Object& p = player();
  p.setPosition(pose.position());
  p.setRotation(pose.rotation());
}

// The press flags stay set until Tap clears them, so a new call is scheduled in each frame from
// the second press on. At 60 frames a second about 180 are pending when the first one fires after
// 3 seconds, which is why Tap has to cancel them.
template <class Self>
void LevelManager<Self>::update() {
  // One call per frame with both pressed, as the controls expect; each call shows the same object.
  if (isStartPressed && isThrottlePressed) invoke("TapToPlayActive", 3.0f);
  if (bg::engine().input().keyDown("Escape")) {
    bg::engine().loadScene(Self::kMenuScene);
    // Escape from the pause panel would otherwise open the menu, and the next level, at time scale 0.
    bg::engine().time().timeScale = 1.0f;
  }
}

template <class Self>
void LevelManager<Self>::TapToPlayActive() {
  tapToPlay.objectRef().setActive(true);
}

// Undoes what start froze: the body moves again and the vehicle animations run. The body comes
// first, so a player without a Rigidbody throws before the axis is changed.
template <class Self>
void LevelManager<Self>::StartBtn() {
  playerBody().setKinematic(false);
  // With the default speed of 2 the axis is set to 1.
  bg::engine().input().setAxis(axis, speed - 1.0f);
  for (auto& a : aPA) a->setEnabled(true);
}

template <class Self>
void LevelManager<Self>::Tap() {
  bg::savePrefs([] { bg::prefs().setInt(keys::Level, 1); });
  // The prompt was shown by one of the calls scheduled while both controls were held; the tap
  // answers it, so the ones still pending must not show it again, and the schedule starts over
  // only when both controls are pressed again. The tap plays on as the start control would.
  cancelInvoke("TapToPlayActive");
  // If either flag is to stop update from scheduling, it must be cleared here, as nothing else in
  // the class resets it.
  isStartPressed = false;
  isThrottlePressed = false;
  StartBtn();
}

// Finishes the hand-over that After_Anim leaves open on the first training level, where the guide
// panel is up and the controls are still off.
template <class Self>
void LevelManager<Self>::closepanel() {
  off(panel1);
  off(panel2);
  on(jetcontoller);
  if constexpr (!Self::kIsCopy) on(self().controlgui);
}

// One entry point for several buttons, told apart by the exact, case-sensitive name; other names
// do nothing. Resume has to undo each switch that Pause makes: panel, sound, controls and time
// scale.
template <class Self>
void LevelManager<Self>::Buttons(std::string name) {
  AdsManager* ad = nullptr;
  if (name == "Pause") {
    on(Pause_panel);
    bg::engine().masterVolume = 0.0f;
    off(jetcontoller);
    if constexpr (!Self::kIsCopy) off(self().controlgui);
    // Stops scaled time, so each way out of the pause panel has to set it back to 1; Resume,
    // Restart, Back and Escape all do.
    bg::engine().time().timeScale = 0.0f;
    ad = AdsManager::Instance();
    ad->HideOrvexBannerTop();
    ad->ShowInterstitial();
    ad->ShowBannerTop();
    ad->ShowBannerRectangle();
  } else if (name == "Resume") {
    if constexpr (Self::kIsCopy) {
      off(Pause_panel);
      on(jetcontoller);
      bg::engine().masterVolume = 1.0f;
      bg::engine().time().timeScale = 1.0f;
    } else {
      bg::engine().time().timeScale = 1.0f;
      off(Pause_panel);
      on(jetcontoller);
      bg::engine().masterVolume = 1.0f;
      on(self().controlgui);
    }
    ad = AdsManager::Instance();
    ad->HideOrvexBannerTop();
    ad->HideOrvexBannerRectangle();
    ad->ShowBannerTop();
  } else if (name == "Skip") {
    // Repeats the test that decides whether the skip control is shown, so a call by name on
    // another level cannot end its intro early.
    if (laterTrainingLevel(currentLevel)) After_Anim();
  }
}

template <class Self>
void LevelManager<Self>::Restart() {
  // The load is deferred to the end of the frame, so the steps below still run in this scene.
  bg::engine().loadScene(bg::engine().activeSceneName());
  bg::engine().time().timeScale = 1.0f;
  bg::engine().masterVolume = 1.0f;
  for (auto& a : aPA) a->setEnabled(false);
  AdsManager* ad = AdsManager::Instance();
  ad->HideOrvexBannerTop();
  ad->HideOrvexBannerRectangle();
  ad->ShowBannerTop();
}

template <class Self>
void LevelManager<Self>::Back() {
  bg::engine().loadScene(Self::kMenuScene);
  bg::engine().time().timeScale = 1.0f;
  AdsManager* ad = AdsManager::Instance();
  ad->HideOrvexBannerTop();
  ad->HideOrvexBannerRectangle();
  ad->ShowInterstitial();
}

template <class Self>
void LevelManager<Self>::Next() {
  bg::savePrefs([] { bg::prefs().setInt(keys::levelsUnlocked, bg::prefs().getInt(keys::SelectedLevel, 0) + 1); });
  bg::engine().loadScene(Self::kMenuScene);
  // Both classes leave the flags the menus read, which are GameManager's.
  const int L = MenuChoice::currentLevelIndex;
  // All four flags are assigned together, so the one for the mode played before is cleared. An
  // index outside the table, such as levelCount itself, leaves them as they were.
  if (L >= 0 && L < gameTable().levelCount()) {
    GameManager::isNexttrain = mode("training").hasLevel(L);
    GameManager::isNextschool = mode("school").hasLevel(L);
    GameManager::isNextambu = mode("ambulance").hasLevel(L);
    GameManager::isNextPass = mode("passenger").hasLevel(L);
  }
  AdsManager* ad = AdsManager::Instance();
  ad->HideOrvexBannerTop();
  ad->HideOrvexBannerRectangle();
}

// ----- Hand-overs -------------------------------------------------------------------------------

template <class Self>
template <class Find>
void LevelManager<Self>::handOver(Find introPart) {
  on(MainBusCam);
  introPart().setActive(false);
  on(jetcontoller);
  placeBusAtStart();
}

// Ends a garage intro, whether it played out or Skip cut it short. Both garage scenes are switched
// off without asking which one was on.
template <class Self>
void LevelManager<Self>::After_Anim() {
  off(gerage_Scene);
  if constexpr (!Self::kIsCopy) on(self().controlgui);
  off(gerage_Scene2);
  off(skip);
  if (SelectedLevelNO == mode("training").firstLevel) {
    // The first training level shows the guide panel; its close control hands the controls over.
    on(panel1);
    // Takes back the switch made a few lines above: on this level closepanel turns the layout on.
    if constexpr (!Self::kIsCopy) off(self().controlgui);
  } else {
    on(jetcontoller);
  }
  on(MainBusCam);
  placeBusAtStart();
}

template <class Self>
void LevelManager<Self>::Lvl6Camoff() {
  if (SelectedLevelNO == mode("school").firstLevel) off(panel2);
  handOver([&]() -> bg::Object& { return busStop->child(0); });
}

template <class Self>
void LevelManager<Self>::Lvl7Start() {
  handOver([&]() -> bg::Object& { return busStop->child(1); });
}
template <class Self>
void LevelManager<Self>::Lvl8Start() {
  handOver([&]() -> bg::Object& { return busStop->child(2); });
}

// Spelled out instead of using handOver because the buses change here: bus2 must replace bus
// before placeBusAtStart looks up the player.
template <class Self>
void LevelManager<Self>::Lvl9Start() {
  on(MainBusCam);
  off(bus);
  on(bus2);
  busStop->child(3).setActive(false);
  on(jetcontoller);
  placeBusAtStart();
}

template <class Self>
void LevelManager<Self>::Lvl10Start() {
  handOver([&]() -> bg::Object& { return busStop->child(4); });
}

// Only a nested part of the intro goes off; the level's own object, switched on by setUpRow, stays
// on. The child numbers follow the order in the scene, so reordering those children breaks the
// hand-over.
template <class Self>
void LevelManager<Self>::AmbulanceLvl1() {
  handOver([&]() -> bg::Object& { return ambulence_Scene->child(0).child(3); });
}
template <class Self>
void LevelManager<Self>::AmbulanceLvl2() {
  handOver([&]() -> bg::Object& { return ambulence_Scene->child(1).child(5); });
}
template <class Self>
void LevelManager<Self>::AmbulanceLvl3() {
  handOver([&]() -> bg::Object& { return ambulence_Scene->child(2).child(2); });
}
template <class Self>
void LevelManager<Self>::AmbulanceLvl4() {
  handOver([&]() -> bg::Object& { return ambulence_Scene->child(3).child(2); });
}
template <class Self>
void LevelManager<Self>::AmbulanceLvl5() {
  handOver([&]() -> bg::Object& { return ambulence_Scene->child(4).child(2); });
}

// In each passenger intro the part to switch off is the first child, again leaving the level's
// object itself on.
template <class Self>
void LevelManager<Self>::Passangerlvl1() {
  handOver([&]() -> bg::Object& { return passanger_scene->child(0).child(0); });
}
template <class Self>
void LevelManager<Self>::Passangerlvl2() {
  handOver([&]() -> bg::Object& { return passanger_scene->child(1).child(0); });
}
template <class Self>
void LevelManager<Self>::Passangerlvl3() {
  handOver([&]() -> bg::Object& { return passanger_scene->child(2).child(0); });
}
template <class Self>
void LevelManager<Self>::Passangerlvl4() {
  handOver([&]() -> bg::Object& { return passanger_scene->child(3).child(0); });
}
template <class Self>
void LevelManager<Self>::Passangerlvl5() {
  handOver([&]() -> bg::Object& { return passanger_scene->child(4).child(0); });
}

template <class Self>
void LevelManager<Self>::describe(bg::ClassBuilder<Self>& b) {
  using T = Self;
  b.field("aPA", &T::aPA)
      .field("axis", &T::axis)
      .field("speed", &T::speed)
      .field("bus", &T::bus)
      .field("bus2", &T::bus2)
      .field("bus3", &T::bus3)
      .field("panel1", &T::panel1)
      .field("panel2", &T::panel2)
      .field("jetcontoller", &T::jetcontoller);
  Self::describeControls(b);
  b.field("BusesGamePlay", &T::BusesGamePlay)
      .field("tapToPlay", &T::tapToPlay)
      .field("isStartPressed", &T::isStartPressed)
      .field("isThrottlePressed", &T::isThrottlePressed)
      .field("isJoystickPressd", &T::isJoystickPressd)
      .field("Complete_panel", &T::Complete_panel)
      .field("Pause_panel", &T::Pause_panel)
      .field("Fail_panel", &T::Fail_panel)
      .field("guidePanel", &T::guidePanel)
      .field("busPos", &T::busPos)
      .field("currentLevel", &T::currentLevel)
      .field("currentbus", &T::currentbus)
      .field("Levels", &T::Levels)
      .field("SelectedLevelNO", &T::SelectedLevelNO)
      .field("selectedbusno1", &T::selectedbusno1)
      .field("selectedbusno2", &T::selectedbusno2)
      .field("ads", &T::ads)
      .field("gerage_Scene", &T::gerage_Scene)
      .field("gerage_Scene2", &T::gerage_Scene2);
  // The requires test is false for a Self without this member, so the field is left out there
  // instead of failing to compile.
  if constexpr (requires { &T::garageBuses; }) b.field("garageBuses", &T::garageBuses);
  b.field("busStop", &T::busStop)
      .field("MainBusCam", &T::MainBusCam)
      .field("ambulence_Scene", &T::ambulence_Scene)
      .field("passanger_scene", &T::passanger_scene)
      .field("skip", &T::skip);

  // The strings are what callers use: update schedules and Tap cancels TapToPlayActive by name, so
  // renaming a method must keep its string in step.
  b.method("StartBtnPressed", &T::StartBtnPressed)
      .method("ThrotleBtnPressed", &T::ThrotleBtnPressed)
      .method("JoyBtnPressed", &T::JoyBtnPressed)
      .method("TapToPlayActive", &T::TapToPlayActive)
      .method("StartBtn", &T::StartBtn)
      .method("Tap", &T::Tap)
      .method("closepanel", &T::closepanel)
      .method("Buttons", &T::Buttons)
      .method("Restart", &T::Restart)
      .method("Back", &T::Back)
      .method("Next", &T::Next)
      .method("After_Anim", &T::After_Anim)
      .method("Lvl6Camoff", &T::Lvl6Camoff)
      .method("Lvl7Start", &T::Lvl7Start)
      .method("Lvl8Start", &T::Lvl8Start)
      .method("Lvl9Start", &T::Lvl9Start)
      .method("Lvl10Start", &T::Lvl10Start)
      .method("AmbulanceLvl1", &T::AmbulanceLvl1)
      .method("AmbulanceLvl2", &T::AmbulanceLvl2)
      .method("AmbulanceLvl3", &T::AmbulanceLvl3)
      .method("AmbulanceLvl4", &T::AmbulanceLvl4)
      .method("AmbulanceLvl5", &T::AmbulanceLvl5)
      .method("Passangerlvl1", &T::Passangerlvl1)
      .method("Passangerlvl2", &T::Passangerlvl2)
      .method("Passangerlvl3", &T::Passangerlvl3)
      .method("Passangerlvl4", &T::Passangerlvl4)
      .method("Passangerlvl5", &T::Passangerlvl5);

  // For GameManager the four isNext members are references, so the addresses registered are those
  // of the NextMenu flags; GameManager1 registers its own separate variables.
  b.staticField("gm", &T::gm)
      .staticField("ms", &T::ms)
      .staticField("isNexttrain", &T::isNexttrain)
      .staticField("isNextschool", &T::isNextschool)
      .staticField("isNextambu", &T::isNextambu)
      .staticField("isNextPass", &T::isNextPass);
}

void GameManager::describeControls(bg::ClassBuilder<GameManager>& b) { b.field("controlgui", &GameManager::controlgui); }
void GameManager1::describeControls(bg::ClassBuilder<GameManager1>& b) {
  b.field("playercontroller", &GameManager1::playercontroller);
}

// The member bodies are defined here and the header declares both instantiations extern, so
// another Self needs a line in each place.
template class LevelManager<GameManager>;
template class LevelManager<GameManager1>;
