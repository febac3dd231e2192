// The level manager: set-up of level and bus, the intro hand-overs through the fade image, the
// on-screen commands, tap-to-play, start, restart, back and next.
#include <gtest/gtest.h>

#include "gameplay/fadeinout.hpp"
#include "level_fixture.hpp"
#include "platform/log.hpp"
#include "platform/vehicle.hpp"

using bgtest::Switch;

namespace {

// The expected log text is compared as a whole line, so its uneven spaces and the unclosed bracket
// at the end have to stay as they are.
const char* kRowA =
    "first  condition \n\t(currentbus==0) && (currentLevel == 0) ||( currentLevel == 1 )||( currentLevel == 2) || "
    "(currentLevel == 3 )||( currentLevel == 4";
const char* kRowB =
    "second condition \n\t(currentbus == 1) && (currentLevel == 0) || (currentLevel == 1) || (currentLevel == 2) || "
    "(currentLevel == 3) || (currentLevel == 4";

std::string garageLine(int bus, int level) {
  return "\t\t\t\t\t garage bus\t" + std::to_string(bus) + "\t garage level\t " + std::to_string(level);
}

class LevelManagerTest : public bgtest::LevelFixture {
 protected:
  // Usable only after play() has loaded a scene with a GameManager. Each load brings a new
  // manager, so fetch it again instead of keeping the reference.
  GameManager& gm() { return *GameManager::gm; }
  fadeinout& fade() { return *obj("/Canvas/Fade").getComponent<fadeinout>(); }
  // Counts by each child's own flag, whatever the state of the parent.
  int levelsOn() {
    int n = 0;
    for (const auto& c : obj("/Levels").children()) n += c->activeSelf() ? 1 : 0;
    return n;
  }
};

struct SetUpCase {
  const char* row;
  int level, bus;
  /// Objects the row switches; each starts in the opposite state so that the switch shows.
  std::vector<Switch> switched;
  /// Objects the row must leave as they start.
  std::vector<Switch> untouched;
  // Whether the set-up moves the bus to the start pose of the level; if not, it has to stay at the
  // origin.
  bool placed;
  const char* rowText;  // nullptr: no row text
};

TEST_F(LevelManagerTest, SetUpTableSwitchesTheRowsObjectsAndPlacesTheBusOnlyInRowG) {
  // In the logged condition && binds tighter than ||, so the bus counts only for level 0. Level 3
  // with bus 5 therefore still takes row A and switches on P0, while the garage shows G5. Row B is
  // left with level 0 and bus 1. A level whose bus belongs to another mode, such as level 7 with
  // bus 4, falls to row G.
  const std::vector<SetUpCase> cases = {
      {"A",
       0,
       0,
       {{"/Garage", true},
        {"/GarageBuses/G0", true},
        {"/Jet", false},
        {"/ControlGui", false},
        {"/BusesGamePlay/P0", true},
        {"/BusStop", false},
        {"/Levels/Level0", true},
        {"/MainBusCam", false}},
       {{"/Skip", false}},
       false,
       kRowA},
      {"A whatever the bus",
       3,
       5,
       {{"/Garage", true},
        {"/GarageBuses/G5", true},
        {"/Jet", false},
        {"/ControlGui", false},
        {"/BusesGamePlay/P0", true},
        {"/BusStop", false},
        {"/Levels/Level3", true}},
       {{"/BusesGamePlay/P5", false}},
       false,
       kRowA},
      {"B",
       0,
       1,
       {{"/Garage", true},
        {"/GarageBuses/G1", true},
        {"/Jet", false},
        {"/BusesGamePlay/P1", true},
        {"/BusStop", false},
        {"/Levels/Level0", true}},
       {{"/ControlGui", true}, {"/BusesGamePlay/P0", false}},
       false,
       kRowB},
      {"G for level 0 with a school bus",
       0,
       2,
       {{"/Garage", false}, {"/Jet", true}, {"/Levels/Level0", true}, {"/MainBusCam", false}},
       {{"/BusesGamePlay/P2", false}, {"/GarageBuses/G2", false}},
       true,
       nullptr},
      {"C",
       7,
       3,
       {{"/Jet", false},
        {"/Garage", false},
        {"/BusesGamePlay/P3", true},
        {"/BusStop/Stop2", true},
        {"/Levels/Level7", true}},
       {{"/BusStop", true}},
       false,
       nullptr},
      {"G for a school level with an ambulance",
       7,
       4,
       {{"/Garage", false}, {"/Jet", true}, {"/Levels/Level7", true}},
       {{"/BusStop/Stop2", false}, {"/BusesGamePlay/P4", false}},
       true,
       nullptr},
      {"D",
       12,
       5,
       {{"/Jet", false},
        {"/Garage", false},
        {"/BusesGamePlay/P5", true},
        {"/AmbScene/Amb2", true},
        {"/Levels/Level12", true}},
       {},
       false,
       nullptr},
      {"E",
       18,
       6,
       {{"/Jet", false},
        {"/Garage", false},
        {"/BusesGamePlay/P6", true},
        {"/PassScene/Pass3", true},
        {"/Levels/Level18", true}},
       {},
       false,
       nullptr},
      {"F",
       20,
       3,
       {{"/Jet", false}, {"/Garage", false}, {"/PassScene/Pass4", true}, {"/SchoolBus", false}, {"/SchoolBus2", false}},
       {{"/BusesGamePlay/P3", false}},
       false,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("row ") + c.row + ", level " + std::to_string(c.level) + ", bus " + std::to_string(c.bus));
    clearLog();
    bg::Json doc = sceneJson();
    // Starting from the opposite state means that an object the set-up forgets shows up as wrong,
    // instead of passing because it was right from the start.
    for (const auto& [path, on] : c.switched) setStartActive(doc, path, !on);
    for (const auto& [path, on] : c.untouched) setStartActive(doc, path, on);
    play(c.level, c.bus, doc);
    EXPECT_EQ(switchedWrong(c.switched), std::vector<std::string>{});
    EXPECT_EQ(switchedWrong(c.untouched), std::vector<std::string>{});
    // The pose is looked up even when the bus is not to be placed, so the scene needs a Pos object
    // for each level in the table, level 20 included; obj() throws without it.
    EXPECT_EQ(c.placed, busAtPose(c.level));
    if (!c.placed) {
      EXPECT_TRUE(busAtOrigin());
    }
    // Level 20 is past the last level, 19, and so has no level object to switch on.
    EXPECT_EQ(levelsOn(), c.level <= 19 ? 1 : 0);
    EXPECT_EQ(gm().currentLevel, c.level);
    EXPECT_EQ(gm().currentbus, c.bus);
    const auto lines = logLines();
    const auto garage = std::find(lines.begin(), lines.end(), garageLine(c.bus, c.level));
    ASSERT_NE(garage, lines.end());
    if (c.rowText) {
      // The row's text comes after the garage line, as the set-up's steps run.
      EXPECT_NE(std::find(garage, lines.end(), c.rowText), lines.end());
    } else {
      // Both row texts contain this word, so its absence shows that neither was logged.
      EXPECT_FALSE(loggedContaining("condition"));
    }
  }
}

TEST_F(LevelManagerTest, SetUpResetsVolumeKeepsTheLevelKeyAndDisablesTheVehicleAnimations) {
  // Silence is what a pause leaves behind, so the set-up has to bring the volume back by itself.
  engine().masterVolume = 0.0f;
  prefs.setInt("Level", 1);
  // The selected level differs from the stored "Level" value, so a set-up that copied one into the
  // other would be noticed.
  prefs.setInt("SelectedLevel", 4);
  play(4, 0);
  EXPECT_FLOAT_EQ(engine().masterVolume, 1.0f);
  EXPECT_EQ(prefs.getInt("Level"), 1);
  EXPECT_EQ(GameManager::gm.get(), obj("/Level").getComponent<GameManager>());
  ASSERT_EQ(gm().aPA.size(), 2u);
  for (auto* a : engine().findObjectsOfType<bg::VehicleAnimation>()) EXPECT_FALSE(a->enabled());
}

TEST_F(LevelManagerTest, CopyLogsItsOwnRowTextsUsesTheSecondGarageAndFreezesTheBus) {
  struct CopyCase {
    int level, bus;
    std::vector<std::string> lines;
    std::vector<Switch> switched;
    std::vector<Switch> untouched;
  };
  // The first two cases differ only in the level: Skip is switched on for level 2 but left off for
  // level 0. With bus 1 it is Garage2 that opens, and the first garage stays as it was. The
  // GarageBuses objects stay off throughout; copySceneJson() removes that field from the manager.
  const std::vector<CopyCase> cases = {
      {2,
       0,
       {"BUS INDEX IS 0", "Buse1"},
       {{"/Skip", true}, {"/Garage", true}, {"/Jet", false}, {"/BusesGamePlay/P0", true}, {"/BusStop", false}},
       {{"/GarageBuses/G0", false}, {"/ControlGui", true}}},
      {0, 0, {"BUS INDEX IS 0", "Buse1"}, {{"/Garage", true}, {"/Jet", false}}, {{"/Skip", false}}},
      {0,
       1,
       {"BUS INDEX IS 1", "Buse2"},
       {{"/Garage2", true}, {"/Jet", false}, {"/BusesGamePlay/P1", true}, {"/BusStop", false}},
       {{"/Garage", false}, {"/GarageBuses/G1", false}, {"/ControlGui", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", bus " + std::to_string(c.bus));
    clearLog();
    bg::Json doc = copySceneJson();
    for (const auto& [path, on] : c.switched) setStartActive(doc, path, !on);
    for (const auto& [path, on] : c.untouched) setStartActive(doc, path, on);
    // Frees the bus body in the document, so that finding it kinematic after the load proves the
    // manager froze it. The body is reached by position: it has to stay the first component of the
    // first object in the test scene.
    doc["objects"][0]["components"][0]["fields"]["isKinematic"] = false;
    play(c.level, c.bus, doc);
    const auto lines = logLines();
    const auto first = std::find(lines.begin(), lines.end(), c.lines[0]);
    ASSERT_NE(first, lines.end());
    // Guards the next line, which reads the entry after the match.
    ASSERT_NE(first + 1, lines.end());
    // The two texts have to follow each other directly, with no other log line between them.
    EXPECT_EQ(*(first + 1), c.lines[1]);
    EXPECT_FALSE(loggedContaining("garage bus"));
    EXPECT_EQ(switchedWrong(c.switched), std::vector<std::string>{});
    EXPECT_EQ(switchedWrong(c.untouched), std::vector<std::string>{});
    EXPECT_TRUE(busBody().isKinematic());
    EXPECT_EQ(GameManager1::gm.get(), obj("/Level").getComponent<GameManager1>());
  }
}

// ----- Hand-overs --------------------------------------------------------------------------------

struct HandOverCase {
  const char* name;
  // The last number is stored as "SelectedLevel" and may differ from the level that is played.
  int level, bus, selected;
  std::vector<std::string> relays;  // fade component methods, in order
  std::vector<Switch> after;        // self-active states after the relays
  int placedAt;                     // -1: not placed
};

// Each relay is called by name on the fade component, not on the manager, so the way from the fade
// image to the manager is tested too.
TEST_F(LevelManagerTest, FadeRelaysRunTheHandOverOfTheLevel) {
  // Numbers in the relay names count from 1 and levels from 0, so Lvl7Start belongs to level 6.
  // The level being played still decides what a relay does: Lvl11Start serves level 10 and also
  // level 17, while Lvl12Start works in level 12 but changes nothing in level 10. In level 5 the
  // second panel stays off if the stored level is also 5, and opens if it is 9.
  const std::vector<HandOverCase> cases = {
      {"level 6",
       6,
       2,
       6,
       {"Lvl7Start"},
       {{"/BusStop/Stop1", false}, {"/MainBusCam", true}, {"/Jet", true}, {"/Panel2", true}},
       6},
      {"level 5 after launching it",
       5,
       2,
       5,
       {"Lvl6Start"},
       {{"/Panel2", false}, {"/BusStop/Stop0", false}, {"/MainBusCam", true}, {"/Jet", true}},
       5},
      {"level 5 with another stored level",
       5,
       2,
       9,
       {"Lvl6Start"},
       {{"/Panel2", true}, {"/BusStop/Stop0", false}, {"/MainBusCam", true}},
       5},
      {"level 8 swaps the buses",
       8,
       3,
       8,
       {"Lvl9Start"},
       {{"/SchoolBus", false}, {"/SchoolBus2", true}, {"/BusStop/Stop3", false}, {"/Jet", true}},
       8},
      {"level 17 runs both hand-overs",
       17,
       6,
       17,
       {"Lvl11Start"},
       {{"/AmbScene/Amb0/A0_3", false},
        {"/AmbScene/Amb0/A0_2", true},
        {"/PassScene/Pass2/Walk2", false},
        {"/PassScene/Pass2/Seat2", true},
        {"/PassScene/Pass2", true},
        {"/MainBusCam", true}},
       17},
      {"level 10: the second relay does nothing",
       10,
       4,
       10,
       {"Lvl12Start"},
       {{"/MainBusCam", false}, {"/Jet", false}, {"/AmbScene/Amb1/A1_5", true}, {"/AmbScene/Amb2/A2_2", true}},
       -1},
      {"level 10",
       10,
       4,
       10,
       {"Lvl11Start"},
       {{"/AmbScene/Amb0/A0_3", false}, {"/PassScene/Pass0/Walk0", true}, {"/Jet", true}},
       10},
      {"level 12", 12, 5, 12, {"Lvl12Start"}, {{"/AmbScene/Amb2/A2_2", false}, {"/AmbScene/Amb2", true}}, 12},
      {"training, first level",
       0,
       0,
       0,
       {"GameStart"},
       {{"/Garage", false},
        {"/Garage2", false},
        {"/Skip", false},
        {"/Panel1", true},
        {"/ControlGui", false},
        {"/Jet", false},
        {"/MainBusCam", true}},
       0},
      {"training, later level",
       3,
       0,
       3,
       {"GameStart"},
       {{"/Garage", false},
        {"/Garage2", false},
        {"/Panel1", false},
        {"/ControlGui", true},
        {"/Jet", true},
        {"/MainBusCam", true}},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored before the launch, so that the value is there for the set-up as well as for the
    // relay.
    prefs.setInt("SelectedLevel", c.selected);
    play(c.level, c.bus);
    for (const auto& r : c.relays) callOn(fade(), r);
    EXPECT_EQ(switchedWrong(c.after), std::vector<std::string>{});
    if (c.placedAt >= 0) {
      EXPECT_TRUE(busAtPose(c.placedAt));
    } else {
      // A relay that does nothing must not move the bus either.
      EXPECT_TRUE(busAtOrigin());
    }
  }
}

TEST_F(LevelManagerTest, SkipEndsOnlyTheTrainingIntroOfLevelsOneToFour) {
  // Everything the end of the training intro may switch. Snapshots list the states in this order,
  // so two of them can be compared directly.
  const std::vector<std::string> watched = {"/Garage", "/Garage2",    "/Skip",      "/Panel1",
                                            "/Jet",    "/MainBusCam", "/ControlGui"};
  auto snapshot = [&] {
    std::vector<bool> s;
    for (const auto& p : watched) s.push_back(self(p));
    return s;
  };
  prefs.setInt("SelectedLevel", 2);
  play(2, 0);
  callOn(fade(), "GameStart");
  // The state reached through the fade relay is the yardstick: Skip has to end in exactly the same
  // one.
  const auto viaFade = snapshot();
  play(2, 0);
  const auto beforeSkip = snapshot();
  callOn(gm(), "Buttons", std::string("Skip"));
  EXPECT_EQ(snapshot(), viaFade);
  // Without this check the test would also pass if the relay and Skip both did nothing.
  EXPECT_NE(beforeSkip, viaFade);
  EXPECT_TRUE(busAtPose(2));

  // Levels 0 and 5 lie just outside the range 1 to 4 on either side. Each gets the first bus of
  // its own mode, 0 for training and 2 for school.
  for (int level : {0, 5}) {
    SCOPED_TRACE(level);
    play(level, level == 0 ? 0 : 2);
    const auto before = snapshot();
    callOn(gm(), "Buttons", std::string("Skip"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(busAtOrigin());
  }
}

TEST_F(LevelManagerTest, FadesRunInGameTime) {
  play(7, 4);
  auto& image = *obj("/Canvas/Fade").getComponent<bg::Image>();
  callOn(fade(), "fade_in");
  EXPECT_FLOAT_EQ(image.alpha(), 0.0f);
  // Eight frames of 0.125 s make one second, which brings the alpha to 0.5, so a full fade in
  // takes two seconds of game time.
  frames(8, 0.125);
  EXPECT_NEAR(image.alpha(), 0.5f, 1e-4);
  // At time scale 0 the same eight frames must add nothing; the fade then goes on from 0.5 and
  // reaches 1 after one more second.
  engine().time().timeScale = 0.0f;
  frames(8, 0.125);
  EXPECT_NEAR(image.alpha(), 0.5f, 1e-4);
  engine().time().timeScale = 1.0f;
  frames(8, 0.125);
  EXPECT_FLOAT_EQ(image.alpha(), 1.0f);
  callOn(fade(), "Fade_out");
  // The call alone leaves the image opaque; the alpha falls only as frames run, and is at 0 within
  // one second.
  EXPECT_FLOAT_EQ(image.alpha(), 1.0f);
  frames(8, 0.125);
  EXPECT_FLOAT_EQ(image.alpha(), 0.0f);
  callOn(fade(), "object_close");
  EXPECT_FALSE(self("/Canvas/FadeObject"));
  callOn(fade(), "object_open");
  EXPECT_TRUE(self("/Canvas/FadeObject"));
}

// ----- Commands ----------------------------------------------------------------------------------

TEST_F(LevelManagerTest, PauseAndResumeAndCommandsThatDifferInCase) {
  // Commands are matched with their case: "pause" must leave the panel and the time scale alone,
  // while "Pause" below stops the game.
  play(7, 4);
  callOn(gm(), "Buttons", std::string("pause"));
  EXPECT_FALSE(self("/PausePanel"));
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);

  callOn(gm(), "Buttons", std::string("Pause"));
  EXPECT_EQ(switchedWrong({{"/PausePanel", true}, {"/Jet", false}, {"/ControlGui", false}}),
            std::vector<std::string>{});
  EXPECT_FLOAT_EQ(engine().masterVolume, 0.0f);
  EXPECT_FLOAT_EQ(engine().time().timeScale, 0.0f);

  callOn(gm(), "Buttons", std::string("Resume"));
  EXPECT_EQ(switchedWrong({{"/PausePanel", false}, {"/Jet", true}, {"/ControlGui", true}}), std::vector<std::string>{});
  EXPECT_FLOAT_EQ(engine().masterVolume, 1.0f);
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
}

TEST_F(LevelManagerTest, CopyPausesWithoutTouchingItsControlLayout) {
  play(7, 4, copySceneJson());
  // The copy has its own static instance, so gm() of this test class, which reads GameManager's,
  // cannot be used here.
  auto& copy = *GameManager1::gm;
  callOn(copy, "Buttons", std::string("Pause"));
  // Unlike GameManager, the copy leaves ControlGui on during a pause.
  EXPECT_EQ(switchedWrong({{"/PausePanel", true}, {"/Jet", false}, {"/ControlGui", true}}), std::vector<std::string>{});
  EXPECT_FLOAT_EQ(engine().time().timeScale, 0.0f);
  callOn(copy, "Buttons", std::string("Resume"));
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(engine().masterVolume, 1.0f);
  callOn(copy, "closepanel");
  EXPECT_EQ(switchedWrong({{"/Panel1", false}, {"/Panel2", false}, {"/Jet", true}, {"/ControlGui", true}}),
            std::vector<std::string>{});
}

TEST_F(LevelManagerTest, TapToPlayShowsThreeGameSecondsAfterTheFirstFrameWithBothPressed) {
  play(7, 4);
  callOn(gm(), "StartBtnPressed");
  // Forty frames of 0.125 s are five seconds, well past the three second delay, so a call
  // scheduled by start alone would have shown by now.
  frames(40, 0.125);
  EXPECT_FALSE(self("/Canvas/TapToPlay"));  // start alone never shows it
  callOn(gm(), "ThrotleBtnPressed");
  frames(1, 0.125);  // the first frame with both
  // These 23 frames add 2.875 s, one frame short of the three seconds. Steps of 0.125 are exact in
  // binary, so the sum carries no rounding error that could shift the frame.
  frames(23, 0.125);
  EXPECT_FALSE(self("/Canvas/TapToPlay"));
  // Paused game time holds the scheduled call back.
  engine().time().timeScale = 0.0f;
  frames(16, 0.125);
  EXPECT_FALSE(self("/Canvas/TapToPlay"));
  engine().time().timeScale = 1.0f;
  // With the paused frames adding nothing, this single frame completes the three seconds.
  frames(1, 0.125);
  EXPECT_TRUE(self("/Canvas/TapToPlay"));

  play(7, 4);
  callOn(gm(), "ThrotleBtnPressed");
  frames(40, 0.125);
  EXPECT_FALSE(self("/Canvas/TapToPlay"));
  // Nothing may be waiting in the queue either, which rules out a call that is merely late.
  EXPECT_EQ(gm().pendingInvokes("TapToPlayActive"), 0);

  callOn(gm(), "Tap");
  EXPECT_EQ(prefs.getInt("Level"), 1);
}

TEST_F(LevelManagerTest, StartBtnReleasesTheBusSetsTheDriveAxisAndRunsTheAnimations) {
  play(7, 4);
  // The bus has to be frozen first, or finding it free after StartBtn would prove nothing.
  ASSERT_TRUE(busBody().isKinematic());
  callOn(gm(), "StartBtn");
  EXPECT_FALSE(busBody().isKinematic());
  EXPECT_FLOAT_EQ(engine().input().axis("Vertical"), 1.0f);
  for (auto* a : engine().findObjectsOfType<bg::VehicleAnimation>()) EXPECT_TRUE(a->enabled());

  play(7, 4);
  // Changed on the running manager after the set-up, so StartBtn has to read both fields at the
  // moment of the press.
  gm().axis = "Throttle";
  gm().speed = 3.5f;
  callOn(gm(), "StartBtn");
  // The axis gets one less than the speed: 3.5 gives 2.5.
  EXPECT_FLOAT_EQ(engine().input().axis("Throttle"), 2.5f);
}

TEST_F(LevelManagerTest, RestartRunsEveryStepThenReloadsTheScene) {
  play(7, 4);
  // Start and pause leave running animations, a stopped clock and no sound, so each step of
  // Restart has something to undo.
  callOn(gm(), "StartBtn");
  callOn(gm(), "Buttons", std::string("Pause"));
  // Kept only to compare addresses; it must not be followed once the frames below have replaced
  // the scene.
  GameManager* before = &gm();
  callOn(gm(), "Restart");
  // Still the old scene: the load waits for the end of the frame.
  EXPECT_EQ(&gm(), before);
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
  EXPECT_FLOAT_EQ(engine().masterVolume, 1.0f);
  for (auto* a : engine().findObjectsOfType<bg::VehicleAnimation>()) EXPECT_FALSE(a->enabled());
  // The reloaded scene has the same name as the old one, so only a higher generation shows that a
  // load took place.
  const auto generation = engine().sceneGeneration();
  frames(2);
  EXPECT_EQ(engine().activeSceneName(), "level_play");
  EXPECT_GT(engine().sceneGeneration(), generation);
  EXPECT_NE(GameManager::gm.get(), nullptr);
  EXPECT_FALSE(gm().isStartPressed);
}

// A scene that lacks the intro part a hand-over switches off: the main bus camera is already on
// when the lookup fails, and the rest of the hand-over does not run.
TEST_F(LevelManagerTest, AHandOverSwitchesTheCameraOnBeforeItLooksUpTheIntroPart) {
  struct Case {
    // The relay that is called on the fade component and is expected to throw.
    const char* relay;
    int level, bus;
    const char* holder;  // whose children go before the hand-over
  } cases[] = {{"Lvl7Start", 6, 2, "/BusStop"}, {"Lvl11Start", 10, 4, "/AmbScene/Amb0"}, {"Lvl11Start", 17, 6, "/AmbScene/Amb0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.relay) + " in level " + std::to_string(c.level));
    play(c.level, c.bus);
    bg::Object& holder = obj(c.holder);
    for (const auto& child : holder.children()) engine().destroy(*child);
    // The frame lets the removals take effect; the count below confirms it before the relay is
    // called.
    frames(1);
    ASSERT_EQ(holder.childCount(), 0u);
    // The camera has to be off at this point, so that finding it on after the error is the work of
    // the hand-over.
    EXPECT_FALSE(self("/MainBusCam"));
    EXPECT_ANY_THROW(callOn(fade(), c.relay));
    EXPECT_TRUE(self("/MainBusCam"));
    // The jet still off and the bus still at the origin show that the steps after the failed
    // lookup did not run.
    EXPECT_FALSE(self("/Jet"));
    EXPECT_TRUE(busAtOrigin());
  }
}

// Both leave a paused game at time scale 1: the menu and the next level would otherwise stand still.
TEST_F(LevelManagerTest, BackAndTheBackKeyReturnToTheMenuOfTheirClass) {
  struct Case {
    bool copy;
    bool useKey;
    const char* menu;
  };
  for (const Case c : {Case{false, false, "newmain"}, Case{true, false, "MainMenu"}, Case{false, true, "newmain"},
                       Case{true, true, "MainMenu"}}) {
    SCOPED_TRACE(std::string(c.menu) + (c.useKey ? " by key" : " by Back"));
    play(7, 4, c.copy ? copySceneJson() : sceneJson());
    // Taken as a plain component so that the same steps serve both manager classes. The manager
    // has to be the first component of /Level.
    bg::Component& m = *obj("/Level").components().front();
    // The pause sets the time scale and the volume to 0, which gives the checks below a state that
    // leaving has to change or keep.
    callOn(m, "Buttons", std::string("Pause"));
    if (c.useKey) {
      // The tap is only queued here and takes effect in the next frame, so the time scale cannot
      // be checked yet as it is after Back.
      engine().input().queueKeyTap("Escape");
    } else {
      callOn(m, "Back");
      EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
    }
    frames(1);
    EXPECT_EQ(engine().activeSceneName(), c.menu);
    // Leaving for the menu restores the time scale but not the sound: the silence set by the pause
    // stays.
    EXPECT_FLOAT_EQ(engine().masterVolume, 0.0f);
    EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
  }
}

TEST_F(LevelManagerTest, NextUnlocksAndLeavesTheModeGarageFlag) {
  struct Case {
    // The unlock follows the stored selection, not the level played; the case with level 20 and
    // selection 3 keeps the two apart.
    int level, selected;
    bool copy;
    std::array<bool, 4> flags;  // train, school, ambu, pass
  };
  // Each level in 0-19 must end with only the flag of its own mode set: level 7 raises school and
  // clears pass, which was set beforehand. The case run by the copy expects its flag on
  // GameManager.
  const std::vector<Case> cases = {
      {2, 2, false, {true, false, false, false}},   {7, 7, false, {false, true, false, false}},
      {12, 12, false, {false, false, true, false}}, {17, 17, true, {false, false, false, true}},
      {20, 3, false, {false, true, false, true}},  // outside 0-19: the flags stay as they were
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.copy ? " (copy)" : ""));
    // Two flags start clear and two set, so the cases show both that the right flag is raised and
    // that old ones are cleared.
    GameManager::isNexttrain = GameManager::isNextambu = false;
    GameManager::isNextschool = GameManager::isNextPass = true;
    prefs.setInt("levelsUnlocked", 10);
    prefs.setInt("SelectedLevel", c.selected);
    play(c.level, c.level == 20 ? 3 : 4, c.copy ? copySceneJson() : sceneJson());
    callOn(*obj("/Level").components().front(), "Next");
    // The stored value becomes the selection plus one, even below the 10 put there before:
    // selection 2 gives 3, selection 17 gives 18.
    EXPECT_EQ(prefs.getInt("levelsUnlocked"), c.selected + 1);
    EXPECT_EQ((std::array<bool, 4>{GameManager::isNexttrain, GameManager::isNextschool, GameManager::isNextambu,
                                   GameManager::isNextPass}),
              c.flags);
    // The copy's own flag of the same name has to stay clear, also in the case where the copy
    // handles Next.
    EXPECT_FALSE(GameManager1::isNextPass);
    EXPECT_FALSE(Gamecontroller::ms);
    // The menu becomes the active scene only once a frame has run, so its name is checked after
    // this.
    frames(1);
    EXPECT_EQ(engine().activeSceneName(), c.copy ? "MainMenu" : "newmain");
  }
}

}  // namespace
