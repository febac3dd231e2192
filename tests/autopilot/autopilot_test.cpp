// The autopilot's steering and its level driver on a small yard: a bus, two checkpoints, a finish.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/autopilot.hpp"
#include "menu/MenuManager.hpp"
#include "platform/vehicle.hpp"
#include "platform_physics/physics_fixture.hpp"

using bg::DriveCommand;
using bg::Vec3;

namespace {

// Tests the autopilot from its calculations up to a whole drive. Parsing the plan, the heading
// error and the steering command are checked as tables of plain values, without an engine.
// LevelDriver is then stepped through a yard scene in a fixed rhythm: step() acts on the input,
// the following frame applies it and moves the physics, and only then is the result read. The last
// part compares SceneLookups with the engine's own search by tag while the hierarchy and the tags
// change under it.
constexpr float kDeg = 3.14159265f / 180.0f;

// Gives the offset to a point at this distance and angle from the bus, on the ground plane.
// Forward must be flat and of length 1, or the distance is scaled. Facing +x, 90 degrees right at
// 20 m gives (0, 0, -20).
Vec3 onCircle(float degreesRight, float distance, const Vec3& forward = {0, 0, 1}) {
  // A bus facing +z has +x on its right.
  const Vec3 right(forward.z, 0, -forward.x);
  return forward * (distance * std::cos(degreesRight * kDeg)) + right * (distance * std::sin(degreesRight * kDeg));
}

TEST(AutoplayPlan, TakesAllOrALevelIndexAndNothingElse) {
  struct Case {
    const char* text;
    bool valid;
    bool all;
    int level;
  } cases[] = {{"all", true, true, -1}, {"0", true, false, 0},  {"19", true, false, 19}, {"20", false, false, 0},
               {"-1", false, false, 0}, {"", false, false, 0},  {"3x", false, false, 0}, {"ALL", false, false, 0},
               {"007", false, false, 0}};
  for (const auto& c : cases) {
    const auto plan = bg::AutoplayPlan::parse(c.text);
    ASSERT_EQ(plan.has_value(), c.valid) << c.text;
    // A rejected text has no plan to look into; the assertion above has already checked that
    // rejection was expected.
    if (!plan) continue;
    EXPECT_EQ(plan->all, c.all) << c.text;
    if (!c.all) {
      EXPECT_EQ(plan->level, c.level) << c.text;
    }
  }
}

TEST(Pursuit, HeadingErrorIsSignedTowardTheRightOnTheGround) {
  const Vec3 at(10, 3, -4);
  struct Case {
    Vec3 forward;
    float degreesRight;
  } cases[] = {{{0, 0, 1}, 0}, {{0, 0, 1}, 30}, {{0, 0, 1}, -75}, {{1, 0, 0}, 45}, {{1, 0, 0}, -120}, {{0.6f, 0, -0.8f}, 170}};
  for (const auto& c : cases) {
    Vec3 target = at + onCircle(c.degreesRight, 20, c.forward);
    target.y += 7;  // height does not count
    // The error comes back in radians, so dividing by kDeg turns it into degrees. The angles in
    // the table stay within 180 either way, where each direction has a single signed value.
    EXPECT_NEAR(bg::headingError(at, c.forward, target) / kDeg, c.degreesRight, 0.01f)
        << "forward " << c.forward.x << "," << c.forward.z << " target at " << c.degreesRight;
  }
}

TEST(Pursuit, SteersTowardTheTargetAndSlowsForSharpTurnsAndNearTargets) {
  const Vec3 at(0, 0, 0), fwd(0, 0, 1);
  bg::PursuitTuning t;
  // Ten degrees right should steer about 0.4. At that rate 40 degrees would ask for 1.6, so the
  // "well left" case expects exactly full lock, -1. With the target straight behind, either side
  // is a fair choice, so that case accepts any steering and looks at the braking.
  struct Case {
    const char* what;
    float degreesRight, distance, speedKmh;
    float steerMin, steerMax;
    bool wantsMore;  // drive > 0
    bool brakes;     // drive < 0
  } cases[] = {
      {"far ahead from rest", 0, 100, 0, -0.01f, 0.01f, true, false},
      {"far ahead at cruise", 0, 100, t.cruiseKmh, -0.01f, 0.01f, false, false},
      {"a little right", 10, 100, 20, 0.35f, 0.45f, true, false},
      {"well left", -40, 100, 20, -1.0f, -1.0f, false, false},
      {"behind at speed", 180, 30, 30, -1.0f, 1.0f, false, true},
      {"close ahead at speed", 0, 3, 30, -0.01f, 0.01f, false, true},
      {"close ahead slowly", 0, 3, 5, -0.01f, 0.01f, true, false},
  };
  for (const auto& c : cases) {
    const DriveCommand d = bg::pursue(at, fwd, c.speedKmh, onCircle(c.degreesRight, c.distance), t);
    EXPECT_GE(d.steer, c.steerMin) << c.what;
    EXPECT_LE(d.steer, c.steerMax) << c.what;
    if (c.wantsMore) {
      EXPECT_GT(d.drive, 0.0f) << c.what;
    } else if (c.brakes) {
      EXPECT_LT(d.drive, 0.0f) << c.what;
    } else {
      // With neither flag set, rolling and braking are both accepted; only further throttle is
      // wrong.
      EXPECT_LE(d.drive, 0.0f) << c.what;
    }
    EXPECT_LE(std::fabs(d.steer), 1.0f) << c.what;
    EXPECT_LE(std::fabs(d.drive), 1.0f) << c.what;
  }
}

class LevelDriverTest : public bgtest::PhysicsFixture {
protected:
  void SetUp() override {
    // Set before the load, so that whatever reads the level while the scene starts finds level 0.
    MenuManager::currentLevelIndex = 0;
    engine().loadSceneFile(BUSGAME_TEST_DIR "/scenes/autopilot_yard.json");
    frames(1, 0.02);
  }
  bg::Object& bus() { return at("/Bus"); }
  bg::Rigidbody& body() { return *bus().getComponent<bg::Rigidbody>(); }
  // The driver acts, then the frame runs: as in the real run, one physics step per frame.
  bool driveUntil(bg::LevelDriver& d, double seconds, const std::function<bool()>& done) {
    // The limit is simulated time, not real time: 120 s is about 6000 frames of 0.02 s. It turns a
    // driver that gets stuck into a failure instead of an endless loop.
    for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
      d.step(engine());
      frames(1, 0.02);
      maxSpeed = std::max(maxSpeed, bus().getComponent<bg::VehicleController>()->speedKmh());
      if (done()) return true;
    }
    return false;
  }
  // The highest speed over all driveUntil calls of one test, in km/h. GoogleTest builds a new
  // fixture for each test, so it starts from 0 again.
  float maxSpeed = 0;
};

TEST_F(LevelDriverTest, PressesStartThenDrivesBothCheckpointsInOrderToTheFinish) {
  bg::LevelDriver driver(0);
  ASSERT_TRUE(body().isKinematic());
  ASSERT_TRUE(driveUntil(driver, 120, [&] { return driver.completed(); })) << driver.status();
  EXPECT_EQ(driver.checkpointsPassed(), 2);
  EXPECT_FALSE(at("/CP0").activeSelf());
  EXPECT_FALSE(at("/CP1").activeSelf());
  ASSERT_FALSE(analytics.events.empty());
  EXPECT_EQ(analytics.events.back().name, "level_complete");
  EXPECT_LT(std::fabs(bus().position().z - 130.0f), 10.0f) << "completed at the finish";
  EXPECT_LE(maxSpeed, 45.0f) << "the pursuit keeps to its speed limit";
  // The lower bound keeps the speed limit above from being met by a bus that merely crept along.
  EXPECT_GT(maxSpeed, 20.0f);
}

TEST_F(LevelDriverTest, WaitsWhileAStopHoldsTheBusAndPressesStartWhenTheDriveIsBack) {
  bg::LevelDriver driver(0);
  ASSERT_TRUE(driveUntil(driver, 10, [&] { return bus().getComponent<bg::VehicleController>()->speedKmh() > 10; }));
  // What a stop does: the body kinematic and the joystick drive off.
  auto& joystick = *bus().getComponent<bg::JoystickDrive>();
  body().setKinematic(true);
  joystick.setEnabled(false);
  // 100 frames of 0.02 s are two seconds of standing, with the sticks checked after every frame.
  for (int i = 0; i < 100; ++i) {
    driver.step(engine());
    frames(1, 0.02);  // the controller's sticks reach the axes in the frame's input snapshot
    EXPECT_EQ(engine().input().axis("Vertical"), 0.0f);
    EXPECT_EQ(engine().input().axis("Horizontal"), 0.0f);
  }
  EXPECT_TRUE(body().isKinematic()) << "start is not pressed while the drive is off";
  // After boarding the drive comes back while the body stays kinematic until start.
  joystick.setEnabled(true);
  ASSERT_TRUE(driveUntil(driver, 3, [&] { return !body().isKinematic(); })) << driver.status();
  ASSERT_TRUE(driveUntil(driver, 120, [&] { return driver.completed(); })) << driver.status();
  // The same driver is kept through the stop, so its count covers the drive before and after it.
  EXPECT_EQ(driver.checkpointsPassed(), 2);
}

TEST_F(LevelDriverTest, BacksUpAndTurnsWhenTheShownCheckpointLiesInsideTheTurningCircle) {
  // Right beside the bus: driving forward only would circle it for ever.
  at("/CP0").setPosition(Vec3(7, 1, 1));
  at("/CP0").setEulerAngles(Vec3(0, 90, 0));
  bg::LevelDriver driver(0);
  ASSERT_TRUE(driveUntil(driver, 90, [&] { return driver.checkpointsPassed() >= 1; })) << driver.status();
  // Reaching the checkpoint is not enough: at least one manoeuvre must have been counted on the
  // way.
  EXPECT_GE(driver.manoeuvres(), 1);
}

TEST_F(LevelDriverTest, ReportsWhatItWaitsForWhenTheSceneHasNoBus) {
  bus().setActive(false);
  bg::LevelDriver driver(0);
  for (int i = 0; i < 10; ++i) {
    // Stepped directly because driveUntil also reads the bus's speed after each frame.
    driver.step(engine());
    frames(1, 0.02);
  }
  EXPECT_FALSE(driver.completed());
  EXPECT_NE(driver.status().find("bus tagged \"Player\""), std::string::npos) << driver.status();
}

}  // namespace

namespace {

class SceneLookupsTest : public bgtest::GameFixture {};

// The autopilot's one walk for several tags answers each as the engine's own find-by-tag does:
// depth first through active objects, scene roots before the kept ones, and fresh after a change.
TEST_F(SceneLookupsTest, ManyTagsInOneWalkAnswerAsTheEnginesFindByTag) {
  loadScene(R"({"objects": [
    {"name": "Off", "active": false, "children": [{"name": "Hidden", "tag": "A"}]},
    {"name": "Deep", "children": [{"name": "Mid", "children": [{"name": "DeepA", "tag": "A"}]}, {"name": "B1", "tag": "B"}]},
    {"name": "ShallowA", "tag": "A"},
    {"name": "B2", "tag": "B"}]})");
  bg::Object& kept = engine().createObject("Kept");
  kept.tag = "C";
  engine().dontDestroyOnLoad(kept);
  static constexpr const char* kTags[] = {"A", "B", "C", "Nowhere"};
  bg::SceneLookups look;
  auto agree = [&](const char* when) {
    bg::Object* found[std::size(kTags)];
    // The array starts uninitialised, so tags() must fill every slot, including the one for
    // "Nowhere", which no object carries.
    look.tags(engine(), kTags, found, std::size(kTags));
    for (std::size_t i = 0; i < std::size(kTags); ++i) {
      EXPECT_EQ(found[i], engine().findWithTag(kTags[i])) << when << ": tag " << kTags[i];
      EXPECT_EQ(look.tag(engine(), kTags[i]), found[i]) << when << ": tag " << kTags[i] << " asked alone";
    }
  };
  agree("first walk");
  // agree() only compares two searches with each other; this names the object both must find.
  // DeepA wins over ShallowA because its root comes earlier, however deep it lies, and Hidden is
  // skipped under an inactive parent.
  EXPECT_EQ(look.tag(engine(), "A"), &at("/Deep/Mid/DeepA"));
  // This hides DeepA but not its neighbour B1, so the answer for A changes while the one for B
  // stays.
  at("/Deep/Mid").setActive(false);
  agree("after the first A went off");
  EXPECT_EQ(look.tag(engine(), "A"), &at("/ShallowA"));
  at("/Off").setActive(true);
  agree("after an earlier A came on");
  // A tag written without a change of the hierarchy: the kept answer no longer holds.
  at("/Off/Hidden").tag = "Untagged";
  agree("after the answer's tag was rewritten");
  // Mid is still off, so with Hidden no longer tagged the next A is ShallowA, not DeepA.
  EXPECT_EQ(look.tag(engine(), "A"), &at("/ShallowA"));
}

}  // namespace
