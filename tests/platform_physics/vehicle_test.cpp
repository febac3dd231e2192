// The bus on Bullet's raycast vehicle: driven through the named axis, gated by its joystick drive,
// held by the kinematic switch and by frozen axes, and the same every run.
#include <cmath>

#include "physics_fixture.hpp"
#include "platform/vehicle.hpp"

using namespace bg;

namespace bgtest {
namespace {

// std::to_string writes fixed decimals, so 40 goes into the JSON text as 40.000000.
std::string finishTrigger(float z) {
  return R"({"name": "Finish", "tag": "Finish", "position": [0, 1.5, )" + std::to_string(z) + R"(], "components": [
      {"class": "BoxCollider", "fields": {"isTrigger": true, "size": [12, 3, 1]}}]})";
}

class VehicleTest : public PhysicsFixture {
protected:
  void SetUp() override { loadScene(scene({groundObject(), busObject(), finishTrigger(40)})); }
  Object& bus() { return at("/Bus"); }
  VehicleController& controller() { return *bus().getComponent<VehicleController>(); }
  Rigidbody& body() { return *bus().getComponent<Rigidbody>(); }
  // Only stores the axis value: the bus reacts once frames() or wait() runs, and the value stays
  // held until it is set again.
  void drive(float v) { engine().input().setAxis("Vertical", v); }
};

TEST_F(VehicleTest, DrivesIntoATriggerThroughTheVerticalAxisAndGetsOneEnter) {
  ContactRecorder& onBus = record("/Bus");
  ContactRecorder& onTrigger = record("/Finish");
  wait(1.0);
  const float restZ = bus().position().z;
  EXPECT_NEAR(restZ, 0.0f, 0.05f) << "the bus must not creep without drive";
  drive(1.0f);
  float topSpeed = 0;
  // 840 single frames instead of one long wait, so the speed is sampled after each frame and a
  // short peak counts too.
  for (int i = 0; i < 60 * 14; ++i) {
    frames(1);
    topSpeed = std::max(topSpeed, controller().speedKmh());
  }
  EXPECT_GT(bus().position().z, 45.0f);
  // Comparing the whole list makes a second enter fail as well. The bus ends beyond z = 45, so it
  // has crossed the trigger centred at z = 40.
  EXPECT_EQ(onBus.triggers, std::vector<std::string>{"Finish"});
  EXPECT_EQ(onTrigger.triggers, std::vector<std::string>{"Player"});
  EXPECT_TRUE(onBus.collisions.empty()) << "a trigger is no collision";
  EXPECT_GT(topSpeed, 50.0f);
  EXPECT_LT(topSpeed, 62.0f);
  EXPECT_GT(bus().up().y, 0.99f) << "the bus stays upright on the flat";
  EXPECT_NEAR(bus().position().x, 0.0f, 0.5f) << "no steering, no drift";
}

TEST_F(VehicleTest, FullLockTurnAtTopSpeedDoesNotTipTheBusAndTurnsRight) {
  drive(1.0f);
  wait(8.0);
  engine().input().setAxis("Horizontal", 1.0f);
  // up().y is the cosine of the tilt: 0.9 allows about 26 degrees, 0.99 about 8. The minimum over
  // all frames also catches a bus that tips and rights itself again.
  float lowestUp = 1;
  for (int i = 0; i < 60 * 6; ++i) {
    frames(1);
    lowestUp = std::min(lowestUp, bus().up().y);
  }
  EXPECT_GT(lowestUp, 0.9f);
  EXPECT_GT(bus().position().x, 5.0f) << "Horizontal > 0 steers toward +x";
}

TEST_F(VehicleTest, WithoutAnEnabledJoystickDriveTheBusGetsNoDriveAndRollsToAStop) {
  auto& joystick = *bus().getComponent<JoystickDrive>();
  joystick.setEnabled(false);
  drive(1.0f);
  wait(2.0);
  EXPECT_NEAR(bus().position().z, 0.0f, 0.05f);
  EXPECT_EQ(controller().appliedDrive(), 0.0f);

  joystick.setEnabled(true);
  // The axis was set while the component was disabled and is not set again, so enabling alone must
  // pick up the held value.
  wait(5.0);
  EXPECT_GT(controller().speedKmh(), 20.0f);
  joystick.setEnabled(false);  // drive axis still held
  wait(15.0);
  EXPECT_LT(std::fabs(controller().speedKmh()), 0.5f);
  // The speed bound still allows a slow creep: 0.5 km/h over two seconds would be about 0.28 m,
  // well above the 0.05 tolerated here.
  const float stoppedAt = bus().position().z;
  wait(2.0);
  EXPECT_NEAR(bus().position().z, stoppedAt, 0.05f);
}

TEST_F(VehicleTest, KinematicWhileDrivingHoldsTheBusUntilMadeDynamicAgain) {
  drive(1.0f);
  wait(5.0);
  ASSERT_GT(controller().speedKmh(), 20.0f);
  body().setKinematic(true);
  // One frame runs before the pose is taken, so the reference is the pose after the switch, not
  // the one at the moment of the call.
  frames(1);
  const Vec3 held = bus().position();
  wait(2.0);
  EXPECT_LT(glm::distance(bus().position(), held), 1e-4f);
  EXPECT_EQ(body().velocity(), Vec3(0));

  body().setKinematic(false);
  wait(2.0);
  // The axis is still at 1, so the bus must pull away again without new input.
  EXPECT_GT(bus().position().z - held.z, 2.0f);
  EXPECT_GT(bus().up().y, 0.99f);
}

TEST_F(VehicleTest, AllAxesFrozenHoldTheBusAtSpeed) {
  drive(1.0f);
  wait(5.0);
  body().setConstraints(FreezeAll);
  frames(1);
  const Vec3 held = bus().position();
  const Quat heldRot = bus().rotation();
  wait(2.0);
  EXPECT_LT(glm::distance(bus().position(), held), 1e-3f);
  EXPECT_LT(angleBetween(bus().rotation(), heldRot), 0.01f);
  body().setConstraints(FreezeNone);
  wait(2.0);
  EXPECT_GT(bus().position().z - held.z, 1.0f);
}

TEST_F(VehicleTest, MovingTheBusByCodePlacesItThere) {
  drive(1.0f);
  wait(3.0);
  bus().setPosition(Vec3(20, 1.2f, -50));
  // A yaw of 90 degrees turns the heading from +z to +x, which is why the last check looks at x.
  bus().setEulerAngles(Vec3(0, 90, 0));
  // The axis is still held, so the tolerance of 1 leaves room for what the bus drives in these two
  // frames.
  frames(2);
  EXPECT_NEAR(bus().position().x, 20.0f, 1.0f);
  EXPECT_NEAR(bus().position().z, -50.0f, 1.0f);
  wait(2.0);
  EXPECT_GT(bus().position().x, 22.0f) << "it drives on along its new heading";
}

class DeterminismTest : public PhysicsFixture {};

TEST_F(DeterminismTest, TheSameRunTwiceEndsInIdenticalPositions) {
  auto run = [&] {
    loadScene(scene({groundObject(), busObject(), finishTrigger(30),
                     R"({"name": "Crate", "position": [1, 6, 25], "components": [
                        {"class": "Rigidbody", "fields": {"mass": 50}},
                        {"class": "BoxCollider"}]})"}),
              "PhysicsTest", false);
    // Both axes are set at the start because the first run leaves Horizontal at 0.6, and the
    // second must not begin with it.
    engine().input().setAxis("Vertical", 1.0f);
    engine().input().setAxis("Horizontal", 0.0f);
    // One fixed step per frame, so both runs see the inputs at the same steps.
    frames(150, 0.02);
    // After 150 steps of 0.02 (3 s) straight ahead, the bus steers for another 200 (4 s).
    engine().input().setAxis("Horizontal", 0.6f);
    frames(200, 0.02);
    return std::make_pair(at("/Bus").position(), at("/Crate").position());
  };
  const auto first = run();
  const auto second = run();
  // Exact equality on purpose: a tolerance would hide small differences between the runs.
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
}

}  // namespace
}  // namespace bgtest
