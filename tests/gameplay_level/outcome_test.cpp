// The level outcome: finish triggers by mode with their reward and timing, obstacles, repeated
// outcomes and the outcome controller's next action.
#include <gtest/gtest.h>

#include "gameplay/Buscollider.hpp"
#include "level_fixture.hpp"

namespace {

// Puts a level in play, hands tagged colliders straight to the LevelFinish and Buscollider
// handlers on /Bus, and reads the result from the coins, panels, bus body, log and analytics
// events. Time moves only through frames(n, 0.125), so the delayed steps at 1.0 s and 6.0 s can be
// pinned to one frame. The prefs, the log and the event list outlive a single play, so a test that
// plays several levels resets what it is about to count.
class OutcomeTest : public bgtest::LevelFixture {
 protected:
  LevelFinish& finish() { return *obj("/Bus").getComponent<LevelFinish>(); }
  Gamecontroller& outcome() { return *Gamecontroller::instance; }
  bool completeShown() { return self("/Canvas/CompletePanel"); }
  int completions() {
    int n = 0;
    for (const auto& e : analytics.events) n += e.name == "level_complete" ? 1 : 0;
    return n;
  }
  /// The outcome does not depend on the bus.
  void playLevel(int level) { play(level, 4); }
};

struct FinishCase {
  int level;
  const char* tag;
  int reward;         // added to the player's coins; 0 = not paid
  bool delayed;       // completion 6.0 s after the trigger instead of at once
  const char* shown;  // object switched on by the hand-over, or nullptr
};

TEST_F(OutcomeTest, FinishTagsPayTheirModeAndCompleteAtOnceOrAfterTheHandOver) {
  // A non-zero reward is (level + 1) * 100, so level 3 pays 400 and level 19 pays 2000. The rows
  // with 0 pair a tag with a level of another mode: no coins are added, yet the bus still freezes
  // and the level still completes.
  const std::vector<FinishCase> cases = {
      {3, "Finish", 400, false, nullptr},        {9, "Finish", 1000, false, nullptr},
      {12, "Finish", 0, false, nullptr},         {12, "Finish2", 1300, true, "/Passenger"},
      {10, "Finish2", 1100, true, "/Passenger"}, {15, "Finish2", 0, true, "/Passenger"},
      {17, "Finish3", 1800, true, "/Nurse"},     {19, "Finish3", 2000, true, "/Nurse"},
      {5, "Finish3", 0, true, "/Nurse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + c.tag);
    // Events and log lines pile up across the cases; without clearing, the count of one completion
    // and the missing "kin false" would see the case before.
    analytics.events.clear();
    clearLog();
    prefs.setInt("ScoreAmount", 5000);
    playLevel(c.level);
    finish().onTriggerEnter(collider(c.tag));
    // Read before any frame has run, so the coins are paid at the trigger itself even when the
    // completion is delayed.
    EXPECT_EQ(prefs.getInt("ScoreAmount"), 5000 + c.reward);
    EXPECT_TRUE(busBody().isKinematic());
    if (c.shown) {
      EXPECT_TRUE(self(c.shown));
      EXPECT_FALSE(self("/Ambulance"));
    } else {
      EXPECT_TRUE(self("/Ambulance"));
    }
    if (!c.delayed) {
      EXPECT_TRUE(completeShown());
      // 16 * 0.125 = 2.0 s, well past the 1.0 s at which the delayed finishes release the bus.
      frames(16, 0.125);
      EXPECT_TRUE(busBody().isKinematic());  // stays frozen until the scene is left
      EXPECT_FALSE(logged("kin false"));
    } else {
      EXPECT_FALSE(completeShown());
      // 0.875 s, the last frame before the release.
      frames(7, 0.125);
      EXPECT_TRUE(busBody().isKinematic());
      frames(1, 0.125);  // 1.0 s
      EXPECT_FALSE(busBody().isKinematic());
      EXPECT_TRUE(logged("kin false"));
      frames(39, 0.125);  // 5.875 s
      EXPECT_FALSE(completeShown());
      EXPECT_EQ(completions(), 0);
      frames(1, 0.125);  // 6.0 s
      EXPECT_TRUE(completeShown());
    }
    EXPECT_FALSE(self("/Jet"));
    EXPECT_FLOAT_EQ(engine().masterVolume, 0.0f);
    ASSERT_EQ(completions(), 1);
    // The completion has to be the newest event, and it carries the level that was played.
    EXPECT_EQ(analytics.events.back().params.at("level_index"), bg::EventParam{c.level});
  }
}

TEST_F(OutcomeTest, TagsThatDifferInCaseDoNothing) {
  prefs.setInt("ScoreAmount", 5000);
  playLevel(3);
  for (const char* tag : {"finish", "FINISH", "finish2", "Finish3 ", "hurdle2"}) finish().onTriggerEnter(collider(tag));
  auto& bus = *obj("/Bus").getComponent<Buscollider>();
  // "Finish" is a valid tag for LevelFinish, but Buscollider must not react to it.
  for (const char* tag : {"Hurdle", "HURDLE", "Finish"}) bus.onTriggerEnter(collider(tag));
  bg::Collision touch;
  touch.gameObject = &collider("failed").object();
  finish().onCollisionEnter(touch);
  // 7.5 s, longer than the 6.0 s hand-over, so a completion started by mistake would have shown by
  // now.
  frames(60, 0.125);
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 5000);
  EXPECT_FALSE(completeShown());
  EXPECT_FALSE(self("/Canvas/FailPanel"));
  EXPECT_FALSE(loggedContaining("gamefail"));
}

TEST_F(OutcomeTest, AFinishPaysOncePerPlay) {
  prefs.setInt("ScoreAmount", 50);
  playLevel(12);
  finish().onTriggerEnter(collider("Finish2"));
  // 1.0 s, when the body is released and the bus can touch the finish a second time.
  frames(8, 0.125);
  ASSERT_FALSE(busBody().isKinematic());
  // The released bus rolls into the finish again.
  finish().onTriggerEnter(collider("Finish2"));
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 50 + 1300);
  EXPECT_EQ(LevelFinish::score, 1300);

  // The next play of a level pays again, onto the coins the player has by then.
  playLevel(3);
  finish().onTriggerEnter(collider("Finish"));
  finish().onTriggerEnter(collider("Finish"));
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 50 + 1300 + 400);
  EXPECT_TRUE(LevelFinish::pass);
}

TEST_F(OutcomeTest, DelayedCompletionWaitsWhileTheGameIsPaused) {
  playLevel(17);
  finish().onTriggerEnter(collider("Finish3"));
  // Half a second of the one-second freeze has passed when the pause begins.
  frames(4, 0.125);
  engine().time().timeScale = 0.0f;
  // 10 s of frames at time scale 0, more than both waits together, must not count toward either.
  frames(80, 0.125);
  EXPECT_TRUE(busBody().isKinematic());
  EXPECT_FALSE(completeShown());
  engine().time().timeScale = 1.0f;
  // 0.5 s before the pause plus 0.5 s now make the 1.0 s release; the 40 frames below add 5.0 s
  // and reach 6.0 s.
  frames(4, 0.125);
  EXPECT_FALSE(busBody().isKinematic());
  frames(40, 0.125);
  EXPECT_TRUE(completeShown());
}

TEST_F(OutcomeTest, ObstaclesFailTheLevelAlsoAfterACompletion) {
  playLevel(3);
  finish().onTriggerEnter(collider("Finish"));
  ASSERT_TRUE(completeShown());
  // The completion left the volume at 0 and the jet off. Both are put back so that the checks
  // below show the fail itself switching them off.
  engine().masterVolume = 1.0f;
  obj("/Jet").setActive(true);
  obj("/Bus").getComponent<Buscollider>()->onTriggerEnter(collider("hurdle"));
  EXPECT_TRUE(logged("gamefail"));
  EXPECT_TRUE(self("/Canvas/FailPanel"));
  EXPECT_TRUE(completeShown());
  EXPECT_FALSE(self("/Jet"));
  EXPECT_FLOAT_EQ(engine().masterVolume, 0.0f);
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);

  playLevel(7);
  analytics.events.clear();
  bg::Collision touch;
  touch.gameObject = &collider("Failed").object();
  // The second way to fail: a collision handed to LevelFinish, where the first was a trigger on
  // Buscollider.
  finish().onCollisionEnter(touch);
  EXPECT_TRUE(self("/Canvas/FailPanel"));
  // A completion after the fail still reports; every completion sends its event.
  outcome().LevelComplete();
  outcome().LevelComplete();
  EXPECT_EQ(completions(), 2);
}

TEST_F(OutcomeTest, NextActionsUnlockAndLeaveTheirOwnFlag) {
  struct Case {
    bool outcomeNext;  // the outcome controller's Next, or the level manager's
    bool ms;
    bool isNextschool;
  };
  for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
    SCOPED_TRACE(c.outcomeNext ? "Gamecontroller.Next" : "GameManager.Next");
    // Both flags are static and would carry over from the case before.
    Gamecontroller::ms = false;
    GameManager::isNextschool = false;
    prefs.setInt("levelsUnlocked", 12);
    prefs.setInt("SelectedLevel", 7);
    playLevel(7);
    if (c.outcomeNext)
      outcome().Next();
    else
      GameManager::gm->Next();
    // The stored value becomes the played level plus one, 7 + 1 = 8, in place of the 12 set above.
    EXPECT_EQ(prefs.getInt("levelsUnlocked"), 8);
    EXPECT_EQ(Gamecontroller::ms, c.ms);
    EXPECT_EQ(GameManager::isNextschool, c.isNextschool);
    // Next only requests the scene; the change takes effect in the following frame.
    EXPECT_EQ(engine().activeSceneName(), "level_play");
    frames(1);
    EXPECT_EQ(engine().activeSceneName(), "newmain");
  }
}

}  // namespace
