// The pick-up sequence at a stop, the walking passenger and the patrol walker.
#include <optional>

#include "gameplay/Gamecontroller.hpp"
#include "gameplay/PassengerWalking.hpp"
#include "gameplay/patrol.hpp"
#include "mechanics_fixture.hpp"
#include "platform/animator.hpp"
#include "platform/navigation.hpp"
#include "platform/render.hpp"
#include "platform/vehicle.hpp"

namespace bgtest {
namespace {

// Builds a bus, two cameras, a separate drive object and 17 passengers, then follows a pick-up
// through them. A stop contact freezes the bus and switches the drive off; one second later the
// passenger view opens and the level's passenger starts to walk. When that passenger touches a
// "fade" collider, a two-second fade runs, after which the passenger is gone and the main view and
// the drive are back. The level has to be chosen before the scene is loaded, because loading
// already prepares its passenger. The patrol walker is tested in a small scene of its own.
std::string pickupScene() {
  std::string passengers, list;
  for (int i = 0; i < 17; ++i) {
    const std::string n = "P" + std::to_string(i);
    // Passenger i stands at x = 2 * i, so slot 7 is at (14, 0, 0). The leading comma joins each
    // one to the object before it in the list.
    passengers += R"(,{"name": ")" + n + R"(", "position": [)" + std::to_string(i * 2) + R"(, 0, 0],
      "components": [{"class": "Animator"}, {"class": "NavAgent"},
        {"class": "PassengerWalking", "fields": {"waypoint": "/Way", "fadePanel": "/Fade", "button": "/Button",
          "joycon": "/Joy", "speed": 3}}]})";
    // Paths go in slot order, since PickPassengers addresses a passenger by its index in this
    // list.
    list += std::string(i ? "," : "") + "\"/" + n + "\"";
  }
  // The drive sits on /Joy with a body of its own, so a test can tell the drive's body from that
  // of the bus.
  return R"({"name": "Pick", "objects": [
    {"name": "Bus", "tag": "Player", "position": [1, 0, 1], "components": [{"class": "Rigidbody"}, {"class": "Animator"},
      {"class": "PickPassengers", "fields": {"passsegerCam": "/PassCam", "passengers": [)" + list + R"(],
        "button": "/Button", "joyController": "/Joy"}}]},
    {"name": "MainCam", "tag": "MainCamera", "components": [{"class": "Camera"}]},
    {"name": "PassCam", "active": false, "components": [{"class": "Camera"}]},
    {"name": "Button"}, {"name": "Fade", "active": false},
    {"name": "Joy", "components": [{"class": "JoystickDrive"}, {"class": "Rigidbody"}]},
    {"name": "Door", "tag": "fade", "position": [0, 0, 10]},
    {"name": "Way", "position": [0, 0, 10]},
    {"name": "Marker", "tag": "stop", "components": [{"class": "BoxCollider"}]},
    {"name": "Pit", "tag": "fall", "components": [{"class": "BoxCollider"}]})" +
         passengers + "]}";
}

class PickupTest : public MechanicsFixture {
protected:
  void loadLevel(int level) {
    // Set before loading: the load itself freezes or hides the passenger of this level.
    MenuManager::currentLevelIndex = level;
    loadScene(pickupScene());
  }
  PickPassengers& pick() { return comp<PickPassengers>("/Bus"); }
  bg::Object& passenger(int slot) { return at("/P" + std::to_string(slot)); }
  // Calls the handler directly, so neither a physics world nor an overlap is needed.
  void hitStop() { pick().onCollisionEnter(collisionWith(at("/Marker"))); }
  bool kinematic() { return comp<bg::Rigidbody>("/Bus").isKinematic(); }
  bool driveOn() { return comp<bg::JoystickDrive>("/Joy").enabled(); }
  // Both cameras are checked, here and in mainView, so a state with both on or both off counts as
  // neither view.
  bool passengerView() { return at("/PassCam").activeSelf() && !at("/MainCam").activeSelf(); }
  bool mainView() { return !at("/PassCam").activeSelf() && at("/MainCam").activeSelf(); }
  // Looks at the two components only; whether the object itself is active is checked separately.
  static bool walkerOn(bg::Object& p) {
    return p.getComponent<PassengerWalking>()->enabled() && p.getComponent<bg::Animator>()->enabled();
  }
};

TEST_F(PickupTest, LevelStartFreezesOrHidesTheLevelsPassengerSlot) {
  struct Case {
    int level;
    // Empty for a level that has no passenger.
    std::optional<int> slot;
    bool shown;
  };
  // The slots follow no single formula: 8 maps to 4 and 9 to 6, and slots 3 and 5 belong to no
  // level here. Levels 10 to 14 start with their passenger hidden, the others with it visible but
  // frozen.
  const Case cases[] = {{5, 0, true},    {6, 1, true},    {7, 2, true},    {8, 4, true},     {9, 6, true},
                        {10, 12, false}, {11, 13, false}, {12, 14, false}, {13, 15, false},  {14, 16, false},
                        {15, 7, true},   {16, 8, true},   {17, 9, true},   {18, 10, true},   {19, 11, true},
                        {4, {}, false},  {20, {}, false}, {-1, {}, false}};
  for (const Case& c : cases) {
    loadLevel(c.level);
    ASSERT_EQ(PickPassengers::slotOf(c.level), c.slot) << "level " << c.level;
    EXPECT_EQ(PickPassengers::instance.get(), &pick());
    // All 17 are visited, to show that a level touches its own slot and leaves the other 16 active
    // and walking.
    for (int s = 0; s < 17; ++s) {
      bg::Object& p = passenger(s);
      if (c.slot && s == *c.slot) {
        EXPECT_EQ(p.activeSelf(), c.shown) << "level " << c.level;
        EXPECT_FALSE(p.getComponent<PassengerWalking>()->enabled()) << "level " << c.level;
        EXPECT_FALSE(p.getComponent<bg::Animator>()->enabled()) << "level " << c.level;
      } else {
        EXPECT_TRUE(p.activeSelf() && walkerOn(p)) << "level " << c.level << " touched slot " << s;
      }
    }
  }
}

TEST_F(PickupTest, ShownPassengerStandsFrozenUntilThePassengerView) {
  loadLevel(16);
  // Half a second, in which a walking passenger would have moved about 1.5 units from x = 16.
  frames(30);
  EXPECT_TRUE(near(passenger(8).position(), {16, 0, 0}));
  EXPECT_FALSE(passenger(8).getComponent<bg::Animator>()->getBool("walk"));
}

TEST_F(PickupTest, StopContactHaltsThenOpensThePassengerViewAfterOneSecond) {
  loadLevel(12);
  hitStop();
  EXPECT_TRUE(kinematic());
  EXPECT_FALSE(driveOn());
  EXPECT_FALSE(at("/Button").activeSelf());
  EXPECT_FALSE(at("/Marker").activeSelf()) << "each marker works once";
  // The release of the body and the change of view are two separate timers, both started by the
  // contact.
  EXPECT_EQ(pick().pendingInvokes("delaykinematicfalse"), 1);
  EXPECT_EQ(pick().pendingInvokes("PassengerCamera"), 1);

  // Just short of the one second; the 0.1 s below takes the total to 1.05 s.
  wait(0.95);
  EXPECT_TRUE(kinematic());
  EXPECT_FALSE(passenger(14).activeSelf());
  EXPECT_FALSE(logged("kin false"));

  wait(0.1);
  EXPECT_FALSE(kinematic());
  EXPECT_TRUE(logged("kin false"));
  EXPECT_TRUE(passengerView());
  EXPECT_TRUE(passenger(14).activeSelf());
  EXPECT_TRUE(walkerOn(passenger(14)));
  // The body is free again, but the drive stays off until the passenger is on board.
  EXPECT_FALSE(driveOn());
}

TEST_F(PickupTest, PausingHoldsTheOneAndTwoSecondWaits) {
  loadLevel(6);
  hitStop();
  engine().time().timeScale = 0;
  // Three times the wait, none of which may count while the time scale is 0.
  wait(3.0);
  EXPECT_TRUE(kinematic());
  EXPECT_FALSE(passengerView());
  engine().time().timeScale = 1;
  wait(1.05);
  EXPECT_TRUE(passengerView());

  // Level 6 uses slot 1, hence P1. Its "fade" contact starts the second wait, the one of two
  // seconds.
  comp<PassengerWalking>("/P1").onTriggerEnter(colliderTagged("fade"));
  engine().time().timeScale = 0;
  wait(5.0);
  EXPECT_TRUE(at("/Fade").activeSelf());
  engine().time().timeScale = 1;
  // 1.9 s is still short; with the 0.15 s below it comes to 2.05 s, and the 5 s of pause add
  // nothing.
  wait(1.9);
  EXPECT_TRUE(at("/Fade").activeSelf());
  wait(0.15);
  EXPECT_FALSE(at("/Fade").activeSelf());
}

TEST_F(PickupTest, WalkerHeadsForTheDoorAndStepsStraightTowardItsWaypoint) {
  loadLevel(15);  // slot 7, standing at (14, 0, 0)
  // Opens the passenger view directly instead of going through the stop and its one-second wait.
  pick().PassengerCamera();
  frames(1);
  bg::Object& p = passenger(7);
  auto* agent = p.getComponent<bg::NavAgent>();
  auto* anim = p.getComponent<bg::Animator>();
  EXPECT_TRUE(anim->getBool("idle"));
  EXPECT_TRUE(anim->getBool("walk"));
  EXPECT_TRUE(agent->hasDestination());
  EXPECT_TRUE(near(agent->destination(), {0, 0, 10}));
  // The walker finds its target by the tag "fade", which the scene gives to the door.
  EXPECT_EQ(comp<PassengerWalking>("/P7").player.get(), &at("/Door"));
  // It faces the waypoint and moves at most speed x physics step toward it, never past it.
  const bg::Vec3 start = p.position();
  frames(30);
  // One physics step of slack: 30 frames are 0.5 s, or 1.5 units at speed 3, but the steps need
  // not line up with the frames.
  const float steps = static_cast<float>(engine().time().fixedDeltaTime);
  EXPECT_LT(glm::distance(p.position(), start), 3.0f * 0.5f + 3.0f * steps);
  EXPECT_GT(glm::distance(p.position(), start), 1.0f);
  EXPECT_LT(bg::angleBetween(p.rotation(), bg::lookRotation(bg::Vec3(0, 0, 10) - p.position())), 0.5f);
  // From (14, 0, 0) to (0, 0, 10) is about 17.2 units, under 6 s at speed 3. The remaining time
  // shows that the walker stays at the waypoint.
  wait(10);
  EXPECT_TRUE(near(p.position(), {0, 0, 10}));
}

TEST_F(PickupTest, ReachingTheBusFadesThenPlacesTheBusForTheLevel) {
  struct Case {
    int level, slot;
    std::optional<bg::Vec3> position, euler;
  };
  // Levels 5, 7 and 9 set the bus to a fixed place and heading. Level 6 has none and must leave
  // the bus where it stopped.
  const Case cases[] = {{5, 0, bg::Vec3(2903.2f, 52, 3300.4f), bg::Vec3(0.104f, 170.5f, -0.218f)},
                        {7, 2, bg::Vec3(5477.1f, 52.1f, -1681.6f), bg::Vec3(-0.137f, -8.255f, 0.142f)},
                        {9, 6, bg::Vec3(5502.2f, 52, -1638.5f), bg::Vec3(-0.208f, 263.062f, -0.107f)},
                        {6, 1, {}, {}}};
  for (const Case& c : cases) {
    loadLevel(c.level);
    hitStop();
    wait(1.05);
    bg::Object& bus = at("/Bus");
    // Taken after the stop and before the fade, so a later difference can only come from the
    // boarding.
    const bg::Vec3 before = bus.position();
    const bg::Quat turned = bus.rotation();
    // Touching the bus itself starts nothing; it takes the "fade" tag.
    comp<PassengerWalking>("/P" + std::to_string(c.slot)).onTriggerEnter(colliderTagged("Player"));
    EXPECT_FALSE(at("/Fade").activeSelf());
    comp<PassengerWalking>("/P" + std::to_string(c.slot)).onTriggerEnter(colliderTagged("fade"));
    EXPECT_TRUE(at("/Fade").activeSelf());
    EXPECT_TRUE(at("/Button").activeSelf());
    EXPECT_TRUE(comp<bg::Rigidbody>("/Joy").isKinematic());
    // Just before the two seconds are over: the view must not change until the fade ends.
    wait(1.95);
    EXPECT_TRUE(passengerView()) << "level " << c.level;
    wait(0.1);
    // The passenger is destroyed, not just hidden, so from here on it may only be looked up by
    // path.
    EXPECT_EQ(engine().findPath("/P" + std::to_string(c.slot)), nullptr) << "level " << c.level;
    EXPECT_FALSE(at("/Fade").activeSelf());
    EXPECT_TRUE(mainView()) << "level " << c.level;
    EXPECT_TRUE(driveOn()) << "level " << c.level;
    EXPECT_TRUE(comp<bg::Rigidbody>("/Joy").isKinematic()) << "nothing here releases the drive's body";
    if (c.position) {
      EXPECT_TRUE(near(bus.position(), *c.position, 1e-2f)) << "level " << c.level;
      EXPECT_LT(angleTo(bus, *c.euler), 0.01f) << "level " << c.level;
    } else {
      EXPECT_TRUE(near(bus.position(), before)) << "level " << c.level;
      EXPECT_LT(bg::angleBetween(bus.rotation(), turned), 0.01f);
    }
  }
}

TEST_F(PickupTest, LevelWithoutAPassengerKeepsThePassengerViewAndTheDriveOff) {
  loadLevel(2);
  hitStop();
  // The view opens and the body is released even without a passenger. With no walker there is
  // nothing to start the fade that would bring the main view and the drive back.
  wait(1.5);
  EXPECT_TRUE(passengerView());
  EXPECT_FALSE(driveOn());
  EXPECT_FALSE(kinematic());
  EXPECT_FALSE(loggedContaining("failed"));
}

TEST_F(PickupTest, FallContactSwitchesOffTheFirstActiveJoystickDrive) {
  loadLevel(6);
  bg::Object& hidden = engine().createObject("HiddenDrive");
  auto& hiddenDrive = engine().addComponent<bg::JoystickDrive>(hidden);
  // An inactive object with a drive that is itself enabled: the search has to pass over it.
  hidden.setActive(false);
  // Any other contact changes nothing.
  bg::Object& wall = engine().createObject("Wall");
  wall.tag = "hurdle";
  pick().onCollisionEnter(collisionWith(wall));
  EXPECT_TRUE(driveOn());
  EXPECT_FALSE(kinematic());

  pick().onCollisionEnter(collisionWith(at("/Pit")));
  EXPECT_FALSE(driveOn());
  EXPECT_TRUE(hiddenDrive.enabled());
  // Unlike a stop, a fall leaves the body moving, keeps the pit active and starts no pick-up
  // timer.
  EXPECT_FALSE(kinematic());
  EXPECT_TRUE(at("/Pit").activeSelf());
  EXPECT_EQ(pick().pendingInvokes("PassengerCamera"), 0);
}

TEST_F(PickupTest, DelayNeedsTheOutcomeControllerBeforeItLogs) {
  loadLevel(6);
  Gamecontroller::instance.reset();
  // Started by name with no delay, it runs in the next frame. Without the controller it ends in a
  // logged failure and never gets to its own "finsh2" line.
  pick().invoke("Delay", 0.0f);
  frames(1);
  EXPECT_TRUE(loggedContaining("PickPassengers.Delay failed"));
  EXPECT_FALSE(logged("finsh2"));
}

TEST_F(PickupTest, PatrolHeadsForTheFirstPointAndStepsTowardTheSecond) {
  // Walker has two points and a speed of 1; Lonely has one point, so there is no second point for
  // it to step toward.
  loadScene(R"({"name": "Patrol", "objects": [
    {"name": "A", "position": [-5, 0, 0]}, {"name": "B", "position": [0, 0, 2]},
    {"name": "Walker", "components": [{"class": "NavAgent"},
      {"class": "patrol", "fields": {"points": ["/A", "/B"], "speed": 1}}]},
    {"name": "Lonely", "components": [{"class": "NavAgent"}, {"class": "patrol", "fields": {"points": ["/A"]}}]}]})",
            "Patrol", false);
  frames(1);
  auto* agent = at("/Walker").getComponent<bg::NavAgent>();
  EXPECT_FALSE(agent->autoBraking);
  EXPECT_TRUE(near(agent->destination(), {-5, 0, 0}));
  // The version counts destination requests, which shows a repeated request even when the
  // destination stays the same.
  const auto issued = agent->requestVersion();

  struct Case {
    float remaining;
    bool pending, reissued;
  };
  // A new request needs both a short remaining distance and no pending path: 0.6 is too far, 0.4
  // with a pending path has to wait, and 0.4 without one asks again.
  for (const Case c : {Case{0.6f, false, false}, Case{0.4f, true, false}, Case{0.4f, false, true}}) {
    const auto seen = agent->requestVersion();
    // Sets the agent's path state by hand, so the outcome does not depend on a real path search.
    agent->setPathState(c.remaining, c.pending);
    frames(1);
    EXPECT_EQ(agent->requestVersion() != seen, c.reissued) << c.remaining << " pending " << c.pending;
    EXPECT_TRUE(near(agent->destination(), {-5, 0, 0}));
  }
  EXPECT_GT(agent->requestVersion(), issued);
  // Straight toward B at 1 unit per second, never past it.
  wait(1.0);
  EXPECT_GT(at("/Walker").position().z, 0.5f);
  // B is 2 units from the start, so 4 s at speed 1 is twice what the walk needs.
  wait(3.0);
  EXPECT_TRUE(near(at("/Walker").position(), {0, 0, 2}));
  EXPECT_TRUE(near(at("/Lonely").position(), {0, 0, 0}));
}

}  // namespace
}  // namespace bgtest
