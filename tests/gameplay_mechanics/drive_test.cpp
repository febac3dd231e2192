// The bus driven by its input axis through a real checkpoint trigger into a real stop marker, on
// the game's own physics backend: no contact is handed over by the test.
#include <algorithm>
#include <vector>

#include "app/backends.hpp"
#include "mechanics_fixture.hpp"
#include "platform/prefs.hpp"
#include "platform/vehicle.hpp"

namespace bgtest {
namespace {

// Lays out a straight lane along +z and lets simulated contacts do the work: the bus starts at z =
// 0, crosses a trigger at z = 15 that pays 20 coins, and runs into a solid marker at z = 40 that
// halts it and opens the passenger view a second later. The child collider tagged "playerr" is
// what the checkpoint reacts to, while the bus itself is tagged "Player". The fixture has to
// install the physics backend before the scene is loaded and take it out again afterwards.
const char* kDriveScene = R"({"name": "Drive", "objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
  {"name": "Bus", "tag": "Player", "position": [0, 1.2, 0], "components": [
    {"class": "Rigidbody", "fields": {"mass": 1200}},
    {"class": "BoxCollider", "fields": {"size": [2.5, 2, 8]}},
    {"class": "VehicleController"}, {"class": "JoystickDrive"},
    {"class": "PickPassengers", "fields": {"passsegerCam": "/PassCam", "button": "/Button", "joyController": "."}}],
   "children": [{"name": "CheckCollider", "tag": "playerr", "components": [{"class": "BoxCollider", "fields": {"size": [2.4, 1.8, 7.8]}}]}]},
  {"name": "MainCam", "tag": "MainCamera", "components": [{"class": "Camera"}]},
  {"name": "PassCam", "active": false, "components": [{"class": "Camera"}]},
  {"name": "Button"},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Score", "components": [{"class": "Text", "fields": {"text": "0"}}]}]},
  {"name": "Route", "components": [{"class": "CheckPoints", "fields": {"checkPoints": ["/CP0"]}}]},
  {"name": "CP0", "tag": "CheckPoint", "active": false, "position": [0, 1, 15], "components": [
    {"class": "BoxCollider", "fields": {"isTrigger": true, "size": [12, 4, 1]}},
    {"class": "NextCheckPoint", "fields": {"text": "/Canvas/Score", "textprefab": "Reward"}}]},
  {"name": "Marker", "tag": "stop", "position": [0, 1, 40], "components": [{"class": "BoxCollider", "fields": {"size": [12, 4, 1]}}]}],
  "templates": {"Reward": {"name": "RewardText"}}})";

class DriveTest : public MechanicsFixture {
protected:
  DriveTest() {
    // A copy of the module list, so that the modules the backend adds can be told apart and
    // removed by the destructor.
    const auto before = engine().modules();
    bg::installPhysicsBackend(engine(), backends_);
    for (auto* m : engine().modules())
      if (std::find(before.begin(), before.end(), m) == before.end()) added_.push_back(m);
  }
  ~DriveTest() override {
    // The scene goes first, while its physics modules are still registered. The backend set is a
    // member and is destroyed after this body, so it outlives the modules' removal.
    engine().clear();
    for (auto* m : added_) engine().removeModule(m);
    bg::Physics::install(nullptr);
  }
  bg::BackendSet backends_;
  std::vector<bg::EngineModule*> added_;
};

TEST_F(DriveTest, BusDrivenByItsAxisPassesACheckpointAndHaltsAtAStopMarker) {
  // Every build carries the physics backend now: a missing world is a fault, not a reason to skip.
  ASSERT_NE(bg::Physics::world(), nullptr);
  MenuManager::currentLevelIndex = 3;  // a level without a passenger: the pick-up ends in the passenger view
  prefs.setInt("ScoreAmount", 100);
  loadScene(kDriveScene);
  // CP0 is placed switched off; unless the route has shown it, the bus would drive through
  // nothing.
  ASSERT_TRUE(at("/CP0").activeSelf());
  engine().input().setAxis("Vertical", 1.0f);

  auto& body = comp<bg::Rigidbody>("/Bus");
  // At most 1800 frames, 30 s at 60 frames a second. The loop ends early when the marker makes the
  // body kinematic.
  for (int i = 0; i < 60 * 30 && !body.isKinematic(); ++i) frames(1);

  EXPECT_EQ(NextCheckPoint::no, 20);
  EXPECT_EQ(NextCheckPoint::checkPointNumber, 1);
  EXPECT_FALSE(at("/CP0").activeSelf());
  EXPECT_EQ(comp<bg::Text>("/Canvas/Score").text, "20");
  // 100 + 20; a trigger counted twice would give 140.
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 120);

  ASSERT_TRUE(body.isKinematic()) << "the bus never reached the stop marker; it is at z = "
                                  << at("/Bus").position().z;
  // The bus reaches 4 units ahead of its centre and the marker's near face is at 39.5, so contact
  // comes with the centre near 35.5.
  EXPECT_LT(at("/Bus").position().z, 40.0f);
  EXPECT_FALSE(at("/Marker").activeSelf());
  EXPECT_FALSE(comp<bg::JoystickDrive>("/Bus").enabled());
  EXPECT_FALSE(at("/Button").activeSelf());
  // Just past the one-second wait that follows the stop.
  wait(1.05);
  EXPECT_FALSE(body.isKinematic());
  EXPECT_TRUE(logged("kin false"));
  EXPECT_TRUE(at("/PassCam").activeSelf());
  EXPECT_FALSE(at("/MainCam").activeSelf());
}

}  // namespace
}  // namespace bgtest
