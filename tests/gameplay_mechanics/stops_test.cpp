// Stop parking, drop points and drop passengers, boarding, waypoint followers, patient swap.
#include <cstring>

#include "gameplay/PassengerMovement.hpp"
#include "gameplay/Stop.hpp"
#include "gameplay/Waypoints.hpp"
#include "gameplay/checkpataint.hpp"
#include "gameplay/checkstrecher.hpp"
#include "mechanics_fixture.hpp"
#include "platform/animator.hpp"
#include "platform/ui.hpp"

namespace bgtest {
namespace {

using StopTest = MechanicsFixture;

// The bus begins as a free body away from the parking pose, so a contact with the wrong tag would
// show in both its position and its kinematic flag.
TEST_F(StopTest, StopContactParksTheBusInItsFixedPose) {
  loadScene(R"({"name": "S", "objects": [
    {"name": "Bus", "position": [5, 1, 5], "components": [{"class": "Rigidbody"}, {"class": "Stop"}],
     "children": [{"name": "Ui", "children": [{"name": "Bar", "components": [{"class": "Scrollbar"}]}]}]}]})");
  auto& stop = comp<Stop>("/Bus");
  stop.onTriggerEnter(colliderTagged("Player"));
  EXPECT_TRUE(near(at("/Bus").position(), {5, 1, 5}));
  EXPECT_FALSE(comp<bg::Rigidbody>("/Bus").isKinematic());

  stop.onTriggerEnter(colliderTagged("stop"));
  EXPECT_TRUE(near(at("/Bus").position(), {3522.4f, 48, 3598.3f}));
  EXPECT_LT(angleTo(at("/Bus"), {-1.11f, 87.775f, -0.075f}), 0.01f);
  EXPECT_TRUE(comp<bg::Rigidbody>("/Bus").isKinematic());
  // The scene wires no scrollbar into Stop's fields, so the component has to find the one two
  // levels below the bus by itself.
  EXPECT_FLOAT_EQ(comp<bg::Scrollbar>("/Bus/Ui/Bar").value, 0.5f);
}

// Two buses, a drop view, a main view, drop passengers 10 units from "DPT" and two drop points.
std::string dropScene(bool withDropPoints, float passengerX = -10) {
  // The text starts with a comma because it is appended after the group in the object list. Both
  // drop points share the same views, group and buses, so a second drop acts on what the first one
  // changed.
  const std::string drops = R"(,
    {"name": "Drop1", "components": [{"class": "BoxCollider", "fields": {"isTrigger": true}},
      {"class": "DropPoint", "fields": {"DropCam": "/DropCam", "mainCam": "/MainCam", "passengerDrop": "/Group",
        "playerCars": ["/Bus0", "/Bus1"]}}]},
    {"name": "Drop2", "components": [{"class": "BoxCollider", "fields": {"isTrigger": true}},
      {"class": "DropPoint", "fields": {"DropCam": "/DropCam", "mainCam": "/MainCam", "passengerDrop": "/Group",
        "playerCars": ["/Bus0", "/Bus1"]}}]})";
  // The group's active state is the opposite of withDropPoints: with drop points it loads switched
  // off and a drop has to show it, without them its passenger runs from the load on.
  return R"({"name": "D", "objects": [
    {"name": "Bus0", "components": [{"class": "Rigidbody"}]},
    {"name": "Bus1", "components": [{"class": "Rigidbody"}]},
    {"name": "DropCam"}, {"name": "MainCam"},
    {"name": "Target", "tag": "DPT"},
    {"name": "Group", "active": )" +
         std::string(withDropPoints ? "false" : "true") + R"(, "children": [
      {"name": "P", "position": [)" + std::to_string(passengerX) + R"(, 0, 0], "components": [{"class": "Animator"},
        {"class": "PassengerMovement", "fields": {"Passenger": ".", "movingSpeed": 6, "_isPicking": false}}]}]})" +
         (withDropPoints ? drops : "") + "]}";
}

TEST_F(StopTest, WithoutADropPointDropPassengersWalkFromTheFirstFrame) {
  // Droped is static and nothing in this scene sets it, so it must already be true before the load
  // for the passenger to walk at once.
  ASSERT_TRUE(DropPoint::Droped);
  loadScene(dropScene(false));
  // One frame of 1/60 s at 6 units per second, facing the target at once.
  EXPECT_TRUE(near(at("/Group/P").position(), {-9.9f, 0, 0}));
  // The target stands at the origin and the passenger at x = -10, so it faces +x, which is a yaw
  // of 90 degrees.
  EXPECT_LT(angleTo(at("/Group/P"), {0, 90, 0}), 0.1f);
  EXPECT_TRUE(comp<bg::Animator>("/Group/P").getBool("walk"));
}

TEST_F(StopTest, FirstDropReleasesEveryDropPassengerAndTheSecondRepeatsFreezeAndViewSwap) {
  // The preference has to be set before the load, because the drop point has already taken its
  // carIndex from it when the scene is up; 1 picks Bus1 from playerCars.
  prefs.setInt("SelectedCar", 1);
  loadScene(dropScene(true));
  // Loading a scene with drop points clears the static flag, and that is what holds the passenger
  // back until a drop.
  EXPECT_FALSE(DropPoint::Droped);
  EXPECT_FALSE(at("/DropCam").activeSelf());
  EXPECT_EQ(comp<DropPoint>("/Drop1").carIndex, 1);

  // The group is placed off; switched on before a drop, its passenger waits.
  at("/Group").setActive(true);
  frames(3);
  EXPECT_TRUE(near(at("/Group/P").position(), {-10, 0, 0}));
  EXPECT_FALSE(comp<bg::Animator>("/Group/P").getBool("walk"));

  // "playerr" is a tag that other triggers react to, so a drop point has to compare the whole tag
  // and not just its beginning.
  comp<DropPoint>("/Drop1").onTriggerEnter(colliderTagged("playerr"));
  EXPECT_FALSE(DropPoint::Droped);
  EXPECT_EQ(comp<bg::Rigidbody>("/Bus1").constraints(), 0u);

  comp<DropPoint>("/Drop1").onTriggerEnter(colliderTagged("Player"));
  EXPECT_TRUE(DropPoint::Droped);
  EXPECT_EQ(comp<bg::Rigidbody>("/Bus1").constraints(), static_cast<std::uint32_t>(bg::FreezeAll));
  // Only the selected bus is frozen; the other entry of playerCars keeps its constraints.
  EXPECT_EQ(comp<bg::Rigidbody>("/Bus0").constraints(), 0u);
  EXPECT_TRUE(at("/DropCam").activeSelf());
  EXPECT_FALSE(at("/MainCam").activeSelf());
  EXPECT_TRUE(at("/Group").activeSelf());
  frames(1);
  EXPECT_LT(at("/Group/P").position().x, -9.8f);

  // The freeze and the view swap are undone by hand while Droped stays true, so the checks below
  // can pass only if the second drop point does both again.
  comp<bg::Rigidbody>("/Bus1").setConstraints(bg::FreezeNone);
  at("/DropCam").setActive(false);
  at("/MainCam").setActive(true);
  comp<DropPoint>("/Drop2").onTriggerEnter(colliderTagged("Player"));
  EXPECT_EQ(comp<bg::Rigidbody>("/Bus1").constraints(), static_cast<std::uint32_t>(bg::FreezeAll));
  EXPECT_TRUE(at("/DropCam").activeSelf());
  EXPECT_FALSE(at("/MainCam").activeSelf());
}

TEST_F(StopTest, DropPassengerArrivesOnlyWithinOneUnit) {
  struct Case {
    float x;
    bool walks, logs;
  };
  // Exactly one unit is neither far enough to walk nor near enough to arrive, so both comparisons
  // are strict: -1.0 does nothing, -0.5 only logs and -5.0 only walks.
  for (const Case c : {Case{-1.0f, false, false}, Case{-0.5f, false, true}, Case{-5.0f, true, false}}) {
    // The log is cleared before the load, not after it, since the load runs a frame of its own
    // that may already log the arrival.
    clearLog();
    loadScene(dropScene(false, c.x));
    frames(2);
    // One step is 0.1 units, so a tolerance of 1e-6 tells any step from standing still.
    const bool moved = !near(at("/Group/P").position(), {c.x, 0, 0}, 1e-6f);
    EXPECT_EQ(moved, c.walks) << "at " << c.x;
    EXPECT_EQ(logged("missionComplete"), c.logs) << "at " << c.x;
  }
  // Within one unit the arrival is logged again every frame.
  clearLog();
  loadScene(dropScene(false, -0.5f));
  frames(2);
  int count = 0;
  for (const auto& l : logLines()) count += l == "missionComplete";
  // One frame from the load and two from the call above make three lines.
  EXPECT_EQ(count, 3);
}

TEST_F(StopTest, WaitingPassengerStandsAndBoardsWhenThePickUpPointTouchesIt) {
  // The fields leave out _isPicking, so the passenger starts in its default state, waiting, unlike
  // the drop passengers, whose scene sets it to false.
  loadScene(R"({"name": "B", "objects": [
    {"name": "Bus", "position": [0, 0, 20], "children": [{"name": "Door", "tag": "TP", "position": [0, 0, 20]}]},
    {"name": "P", "position": [3, 0, 0], "components": [{"class": "Rigidbody"}, {"class": "Animator"},
      {"class": "PassengerMovement", "fields": {"Passenger": ".", "movingSpeed": 6}}]}]})");
  frames(10);
  EXPECT_TRUE(near(at("/P").position(), {3, 0, 0})) << "nothing lets a waiting passenger walk";
  EXPECT_TRUE(logged("False"));
  auto& p = comp<PassengerMovement>("/P");
  // No field in the scene sets cube; the component has found the one object tagged "TP" itself.
  EXPECT_EQ(p.cube.get(), &at("/Bus/Door"));

  p.onTriggerEnter(colliderTagged("Player"));
  EXPECT_TRUE(at("/P").activeSelf());

  // The reference is taken before boarding, because the passenger then hangs under the door and
  // the path "/P" no longer leads to it.
  bg::Object& passenger = at("/P");
  p.onTriggerEnter(colliderTagged("TP"));
  EXPECT_EQ(passenger.parent(), &at("/Bus/Door"));
  // The change of parent keeps the world position: the passenger stays at (3, 0, 0) and is not
  // shifted by the door's place.
  EXPECT_TRUE(near(passenger.position(), {3, 0, 0}));
  EXPECT_TRUE(passenger.getComponent<bg::Rigidbody>()->isKinematic());
  EXPECT_FALSE(passenger.activeSelf());
  EXPECT_FALSE(p._isPicking);
  // Moving the pick-up point carries the boarded passenger along.
  at("/Bus").setPosition({0, 0, 30});
  // The bus went from z = 20 to z = 30, so its passenger moves by the same 10 units, even while
  // inactive.
  EXPECT_TRUE(near(passenger.position(), {3, 0, 10}));
}

TEST_F(StopTest, StartingAPassengerResumesAPausedGame) {
  // The passenger loads inactive so that it has not started yet when the time scale is set to 0;
  // activating it afterwards is what brings the scale back to 1.
  loadScene(R"({"name": "T", "objects": [{"name": "P", "active": false, "components": [
      {"class": "PassengerMovement", "fields": {"_isPicking": false}}]}]})");
  engine().time().timeScale = 0;
  at("/P").setActive(true);
  frames(1);
  EXPECT_FLOAT_EQ(engine().time().timeScale, 1.0f);
}

// The fields argument is a whole JSON object. The points argument must hold at least one object,
// since a comma follows it. The follower has no position of its own and starts at the origin.
std::string followerScene(const std::string& fields, const std::string& points) {
  return R"({"name": "W", "objects": [)" + points + R"(,
    {"name": "F", "components": [{"class": "Waypoints", "fields": )" + fields + "}]}]}";
}

TEST_F(StopTest, WaypointsInOrderEndResting) {
  // At 30 units per second a frame covers 0.5 units, so the three legs of 5 units take about 30 of
  // the 120 frames; the rest show that the index does not wrap back to 0.
  loadScene(followerScene(R"({"waypoints": ["/W0", "/W1", "/W2"], "minDist": 0.5, "speed": 30})",
                          R"({"name": "W0", "position": [0, 0, 5]}, {"name": "W1", "position": [5, 0, 5]},
                             {"name": "W2", "position": [5, 0, 0]})"));
  auto& f = comp<Waypoints>("/F");
  // Only changes of the index are recorded, so the list shows the order of the waypoints and not
  // the time spent on each.
  std::vector<int> visited{f.num};
  for (int i = 0; i < 120; ++i) {
    frames(1);
    if (f.num != visited.back()) visited.push_back(f.num);
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(f.atonce);
  EXPECT_LT(glm::distance(at("/F").position(), at("/W2").position()), 0.5f);
}

TEST_F(StopTest, RandomWithOneWaypointKeepsReselectingItAndRests) {
  // With a single waypoint a random choice can only give index 0, which keeps the test repeatable.
  loadScene(followerScene(R"({"waypoints": ["/W0"], "minDist": 0.5, "speed": 30, "rand": true})",
                          R"({"name": "W0", "position": [0, 0, 3]})"));
  frames(60);
  auto& f = comp<Waypoints>("/F");
  EXPECT_EQ(f.num, 0);
  EXPECT_TRUE(f.atonce);
  const bg::Vec3 rest = at("/F").position();
  // Steps of 0.5 lead to z = 2.5, exactly minDist from the waypoint, so the limit has to include
  // equality.
  EXPECT_LE(glm::distance(rest, {0, 0, 3}), 0.5f);
  frames(30);
  EXPECT_TRUE(near(at("/F").position(), rest));
}

TEST_F(StopTest, WaypointStepIsNotClampedAndOvershoots) {
  // 120 units per second over 1/60 s: a 2-unit step toward a waypoint 1 unit ahead.
  loadScene(followerScene(R"({"waypoints": ["/W0"], "minDist": 0.1, "speed": 120})",
                          R"({"name": "W0", "position": [0, 0, 1]})"));
  EXPECT_TRUE(near(at("/F").position(), {0, 0, 2}));
  frames(1);
  EXPECT_TRUE(near(at("/F").position(), {0, 0, 0})) << "turns back and overshoots again";
  comp<Waypoints>("/F").go = false;
  // The count is odd on purpose of the check: a follower still swinging between 0 and 2 would be
  // at 2 after three frames, while after two it would be back at 0 and look stopped.
  frames(3);
  EXPECT_TRUE(near(at("/F").position(), {0, 0, 0}));
}

// Traffic poses feed the physics and the autopilot's figures: a follower moves exactly as a
// turn by lookAt and a step along the forward axis read back would move it, to the bit, under a
// turned, shifted, scaled parent as well as at the top of the scene, round a corner and back.
TEST_F(StopTest, WaypointStepIsLookAtThenForwardToTheBit) {
  for (const bool parented : {false, true}) {
    SCOPED_TRACE(parented ? "under a parent" : "at the top");
    const std::string follower = R"({"name": "F", "position": [1.3, 0.2, -0.7], "components": [{"class": "Waypoints", "fields":
        {"waypoints": ["/W0", "/W1", "/W2"], "minDist": 0.4, "speed": 7.3}}]})";
    // The reference has no component; the test moves it by hand, under the same parent as the
    // follower.
    const std::string reference = R"({"name": "R", "position": [1.3, 0.2, -0.7]})";
    const std::string movers = parented
        ? R"({"name": "P", "position": [3.1, 0.5, -2.2], "rotation": [0, 37.5, 2.5], "scale": [1.5, 1.5, 1.5], "children": [)" +
              follower + ", " + reference + "]}"
        : follower + ", " + reference;
    loadScene(R"({"name": "W", "objects": [{"name": "W0", "position": [4.2, 0.3, 9.1]}, {"name": "W1", "position": [-6.5, 0.1, 12.4]},
        {"name": "W2", "position": [2.0, 0.0, -3.3]}, )" + movers + "]}");
    const std::string base = parented ? "/P/" : "/";
    bg::Object& f = at(base + "F");
    bg::Object& r = at(base + "R");
    auto& w = comp<Waypoints>(base + "F");
    // The first frame of the load already moved the follower once.
    r.localPosition = f.localPosition.get();
    // Local values are copied, because a way through world space would round under the parent and
    // the comparison below allows no difference.
    r.localRotation = f.localRotation.get();
    std::vector<int> visited{w.num};
    for (int i = 0; i < 240; ++i) {
      // The index and the distance are read before the frame, since the frame may advance the
      // index and the reference must aim at the waypoint the follower aimed at.
      const int num = w.num;
      const bool moves = glm::distance(f.position(), w.waypoints[num]->position()) > w.minDist;
      frames(1);
      if (moves) {
        // The turn comes first, as the step uses the forward axis read back from the new rotation.
        r.lookAt(w.waypoints[num]->position(), bg::kUp);
        r.setPosition(r.position() + r.forward() * w.speed * engine().time().deltaTime());
      }
      // The bytes are compared, so even a difference in the last bit fails. The assertion ends the
      // test at the first such frame, as later ones would only carry the error on.
      ASSERT_EQ(std::memcmp(&f.localPosition.get(), &r.localPosition.get(), sizeof(bg::Vec3)), 0) << "frame " << i;
      ASSERT_EQ(std::memcmp(&f.localRotation.get(), &r.localRotation.get(), sizeof(bg::Quat)), 0) << "frame " << i;
      if (w.num != visited.back()) visited.push_back(w.num);
    }
    // At the top of the scene, 240 frames at 7.3 units per second cover about 29 units, and the
    // first two legs take about 10 and 11, so the last waypoint is being approached by then.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2})) << "the run went round both corners";
  }
}

TEST_F(StopTest, PatientSwapTriggersReactOnlyToTheirTag) {
  // The two components name the same object through different fields, ambu in one and ambus in the
  // other.
  loadScene(R"({"name": "A", "objects": [
    {"name": "Bus"}, {"name": "Nurse", "active": false}, {"name": "Ambu", "active": false},
    {"name": "Patient", "components": [{"class": "checkpataint", "fields": {"playerbus": "/Bus", "nurse": "/Nurse", "ambu": "/Ambu"}}]},
    {"name": "Stretcher", "components": [{"class": "checkstrecher", "fields": {"playerbus": "/Bus", "nurse": "/Nurse", "ambus": "/Ambu"}}]}]})");
  auto state = [&] {
    return std::vector<bool>{at("/Bus").activeSelf(), at("/Nurse").activeSelf(), at("/Ambu").activeSelf()};
  };
  // The values stand in the order of state(): bus, nurse, ambu.
  const std::vector<bool> driving{true, false, false}, staged{false, true, true};

  // Each trigger first gets a tag it must ignore, so the scene has to stay as loaded.
  comp<checkpataint>("/Patient").onTriggerEnter(colliderTagged("Player"));
  comp<checkstrecher>("/Stretcher").onTriggerEnter(colliderTagged("playerr"));
  EXPECT_EQ(state(), driving);
  comp<checkpataint>("/Patient").onTriggerEnter(colliderTagged("playerr"));
  EXPECT_EQ(state(), staged);
  comp<checkstrecher>("/Stretcher").onTriggerEnter(colliderTagged("Player"));
  EXPECT_EQ(state(), staged);
  // The stretcher's own tag reverses the swap the patient trigger made, which closes the round
  // trip.
  comp<checkstrecher>("/Stretcher").onTriggerEnter(colliderTagged("nurse"));
  EXPECT_EQ(state(), driving);
}

}  // namespace
}  // namespace bgtest
