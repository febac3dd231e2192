// A level and the way back to the menu on a disk that takes no writes: the route advances, the
// level completes, its Next returns to the garage, and the coins go on counting in memory.
#include <cstdlib>

#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "gameplay/LevelFinish.hpp"
#include "gameplay/NextCheckPoint.hpp"
#include "menu/MenuManager.hpp"
#include "platform/physics.hpp"
#include "state/pref_keys.hpp"
#include "support/game_fixture.hpp"
#include "support/content.hpp"

namespace {

// Plays one level from the real scenes while writes fail, following the coins in memory from 1000
// through 1020 to 1420.
class FullDiskPlay : public bgtest::GameFixture {
protected:
  FullDiskPlay() {
    engine().scenes().loadBuildList(bgtest::contentDir() + "/scenes");
    engine().setScreenSize(1280, 720);
    // These statics outlive a test, so values left by an earlier one in the same program would
    // carry over without the reset.
    GameManager::isNexttrain = GameManager::isNextschool = GameManager::isNextambu = GameManager::isNextPass = false;
    Gamecontroller::ms = false;
    NextCheckPoint::checkPointNumber = 0;
    NextCheckPoint::no = 0;
  }
  void tap(const std::string& path) {
    // The base name is spelled out because this overload hides it. The frame lets what the tap set
    // off run before the next check.
    GameFixture::tap(at(path));
    frames(1);
  }
  /// A contact of the bus's checkpoint collider (or its body) with a trigger.
  void touch(bg::Component& trigger, const std::string& tag) {
    // The contact is made by hand: a new object with the tag and a box collider goes straight to
    // the handler, so the bus need not be driven there.
    bg::Object& o = engine().createObject("Contact-" + tag);
    o.tag = tag;
    trigger.onTriggerEnter(engine().addComponent<bg::BoxCollider>(o));
  }
};

TEST_F(FullDiskPlay, TheRouteTheFinishAndTheWayBackAllWork) {
  prefs.setInt(keys::ScoreAmount, 1000);
  prefs.setInt(keys::SelectedLevel, 3);
  MenuManager::currentLevelIndex = 3;
  MenuManager::_index = 0;
  // Set after the starting values, so that the 1000 coins are stored and later writes fail.
  prefs.failWrites = true;
  ASSERT_TRUE(engine().loadSceneNow("GamePlayScene"));
  wait(4.0);

  bg::Object& cp0 = at("/Levels/Level3/Route/CP0");
  ASSERT_TRUE(cp0.activeSelf());
  touch(*cp0.getComponent<NextCheckPoint>(), "playerr");
  frames(1);
  EXPECT_FALSE(cp0.activeSelf()) << "the route must advance although the coins were not saved";
  EXPECT_TRUE(at("/Levels/Level3/Route/CP1").activeSelf());
  EXPECT_EQ(prefs.getInt(keys::ScoreAmount), 1020);

  touch(*engine().findWithTag("Player")->getComponent<LevelFinish>(), "Finish");
  frames(2);
  ASSERT_TRUE(at("/HUD/CompletePanel").activeSelf());
  // The finish adds 400 to the 1020 in memory; the checkpoint had added 20 to 1000.
  EXPECT_EQ(prefs.getInt(keys::ScoreAmount), 1420);
  EXPECT_TRUE(at("/SaveNotice/Panel").activeSelf());

  tap("/HUD/CompletePanel/Next");
  frames(2);
  EXPECT_EQ(engine().activeSceneName(), "newmain");
  EXPECT_EQ(prefs.getInt(keys::levelsUnlocked), 4);
  EXPECT_TRUE(at("/Canvas/tmGaragePanel").activeInHierarchy()) << "the menu start must finish";
  EXPECT_EQ(at("/Canvas/tmGaragePanel/Coins").getComponent<bg::Text>()->text, "1420");
  EXPECT_TRUE(at("/SaveNotice/Panel").activeSelf());
  // stored() is the saved copy and getInt reads the one in memory: 1000 against 1420.
  EXPECT_EQ(std::get<int>(prefs.stored().at(keys::ScoreAmount)), 1000) << "nothing reached the disk";
  int told = 0;
  for (const auto& l : logLines()) {
    // rfind from position 0 matches only at the start of a line, so told counts the lines that
    // begin with this text.
    told += l.rfind("Progress could not be saved: ", 0) == 0;
    EXPECT_EQ(l.find("failed: Could not store preference value"), std::string::npos) << l;
  }
  EXPECT_EQ(told, 1);
}

}  // namespace
