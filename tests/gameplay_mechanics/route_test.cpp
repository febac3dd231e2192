// Checkpoint route, guide arrow and forward probe.
#include <vector>

#include "gameplay/ArrowLook.hpp"
#include "gameplay/PassCheckPoint.hpp"
#include "mechanics_fixture.hpp"
#include "platform/log.hpp"
#include "platform/prefs.hpp"

namespace bgtest {
namespace {

// Checkpoints are placed switched off; the route controller switches them on one at a time.
std::string checkpoint(const std::string& name, float x, float z) {
  // Both coordinates go in through std::to_string, so 10 becomes 10.000000, which JSON accepts.
  // The checkpoints share one score label and one reward template.
  return R"({"name": ")" + name + R"(", "tag": "CheckPoint", "active": false, "position": [)" + std::to_string(x) +
         ",0," + std::to_string(z) +
         R"(], "components": [{"class": "BoxCollider", "fields": {"isTrigger": true}},
            {"class": "NextCheckPoint", "fields": {"text": "/Canvas/Score", "textprefab": "Reward"}}]})";
}

// Takes ready-made JSON for the route objects and the checkpoints. The comma before the
// checkpoints is added only when there are some, otherwise the empty route would not parse. The
// arrow has no position of its own and stands at the origin, so headings can be worked out from
// the checkpoint's x and z alone.
std::string routeScene(const std::string& routes, const std::string& checkpoints) {
  return R"({"name": "Route", "templates": {"Reward": {"name": "RewardText"}},
    "objects": [)" + routes + R"(,
      {"name": "Arrow", "components": [{"class": "ArrowLook"}]},
      {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
        {"name": "Score", "components": [{"class": "Text", "fields": {"text": "0"}}]}]})" +
         (checkpoints.empty() ? "" : "," + checkpoints) + "]}";
}

// Hands the contacts to the checkpoints itself, so the route logic runs without a physics world.
class RouteTest : public MechanicsFixture {
protected:
  void loadRoute() {
    loadScene(routeScene(R"({"name": "Route", "components": [{"class": "CheckPoints", "fields": {"checkPoints": ["/CP0", "/CP1"]}}]})",
                         checkpoint("CP0", 10, 0) + "," + checkpoint("CP1", 10, 10)));
  }
  // The default tag is the one a checkpoint accepts. Each call makes a new contact object.
  void pass(const std::string& path, const std::string& tag = "playerr") {
    comp<NextCheckPoint>(path).onTriggerEnter(colliderTagged(tag));
  }
  bg::Object& arrow() { return at("/Arrow"); }
  std::string label() { return comp<bg::Text>("/Canvas/Score").text; }
};

TEST_F(RouteTest, ShowsOneCheckpointAtATimeAndTheArrowTurnsTowardTheShownOne) {
  prefs.setInt("ScoreAmount", 5000);
  loadRoute();
  EXPECT_TRUE(at("/CP0").activeSelf());
  EXPECT_FALSE(at("/CP1").activeSelf());
  // Heading 0 looks along +z, so a checkpoint at (10, 0, 0) lies at 90 degrees.
  EXPECT_LT(angleTo(arrow(), {0, 90, 0}), 0.1f) << "the arrow points at CP0 along +x";

  pass("/CP0");
  EXPECT_EQ(NextCheckPoint::no, 20);
  EXPECT_EQ(NextCheckPoint::checkPointNumber, 1);
  EXPECT_EQ(label(), "20");
  // The label starts from the running total, 20, while the stored coins grow from what the player
  // had: 5000 + 20.
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 5020) << "a checkpoint adds to the player's coins";
  EXPECT_FALSE(at("/CP0").activeSelf());
  bg::Object& reward = at("/RewardText");
  // The reward appears at the checkpoint's place but with a heading of 90 degrees, although the
  // checkpoint itself is not rotated.
  EXPECT_TRUE(near(reward.position(), {10, 0, 0}));
  EXPECT_LT(angleTo(reward, {0, 90, 0}), 0.1f);

  // Passing only advances the counter; the next checkpoint is shown by the route controller in the
  // following frame.
  frames(1);
  EXPECT_TRUE(at("/CP1").activeSelf());
  // From the origin, CP1 at (10, 0, 10) lies at a heading of 45 degrees.
  EXPECT_LT(angleTo(arrow(), {0, 45, 0}), 0.1f);
}

TEST_F(RouteTest, AnArrowStandingStillTurnsAgainWhenTheCheckpointMovesOrSomethingElseTurnedIt) {
  loadRoute();
  // Lets the arrow settle first, so the turns below cannot be left over from its start.
  frames(2);
  EXPECT_LT(angleTo(arrow(), {0, 90, 0}), 0.1f);
  at("/CP0").setPosition({0, 0, -10});
  frames(1);
  EXPECT_LT(angleTo(arrow(), {0, 180, 0}), 0.1f) << "the shown checkpoint moved behind the arrow";
  // The checkpoint stays where it is; only the arrow is knocked off its heading and has to notice
  // that.
  arrow().setEulerAngles({0, 30, 0});
  frames(1);
  EXPECT_LT(angleTo(arrow(), {0, 180, 0}), 0.1f) << "turned by something else, it looks back at the checkpoint";
}

TEST_F(RouteTest, RouteEndShowsNothingAndTheArrowKeepsItsLastHeading) {
  loadRoute();
  pass("/CP0");
  frames(1);
  pass("/CP1");
  frames(3);
  // Two passes put the counter at 2, one past the last index of a list of two, so there is no
  // entry left to show.
  EXPECT_EQ(NextCheckPoint::checkPointNumber, 2);
  EXPECT_FALSE(at("/CP0").activeSelf());
  EXPECT_FALSE(at("/CP1").activeSelf());
  // 45 degrees is the heading of CP1, the last checkpoint shown; an empty target leaves the
  // rotation alone.
  EXPECT_LT(angleTo(arrow(), {0, 45, 0}), 0.1f);
  EXPECT_TRUE(comp<ArrowLook>("/Arrow").target.get() == nullptr);
  EXPECT_FALSE(loggedContaining("failed"));
}

TEST_F(RouteTest, OnlyTheCheckpointColliderCounts) {
  loadRoute();
  // Near misses, among them the tag of the bus itself, another case and a trailing space: the tag
  // has to match exactly.
  for (const char* tag : {"Player", "Untagged", "PlayerR", "playerr "}) {
    pass("/CP0", tag);
    EXPECT_EQ(NextCheckPoint::checkPointNumber, 0) << tag;
    EXPECT_EQ(NextCheckPoint::no, 0) << tag;
    EXPECT_TRUE(at("/CP0").activeSelf()) << tag;
    // The key must not even be created, so a rejected contact writes nothing to the prefs.
    EXPECT_FALSE(prefs.hasKey("ScoreAmount")) << tag;
  }
}

TEST_F(RouteTest, EmptyRouteShowsNothingAndNeverFails) {
  // With no entries, the counter's first value 0 is already past the end of the list.
  loadScene(routeScene(R"({"name": "Route", "components": [{"class": "CheckPoints", "fields": {"checkPoints": []}}]})", ""));
  const bg::Quat before = arrow().rotation();
  frames(5);
  EXPECT_LT(bg::angleBetween(arrow().rotation(), before), 0.01f);
  EXPECT_FALSE(loggedContaining("failed"));
}

TEST_F(RouteTest, TwoControllersShareTheCounterAndEachShowsItsOwnEntry) {
  NextCheckPoint::checkPointNumber = 7;  // left over from an earlier route
  loadScene(routeScene(
      R"({"name": "RouteA", "components": [{"class": "CheckPoints", "fields": {"checkPoints": ["/A0", "/A1"]}}]},
         {"name": "RouteB", "components": [{"class": "CheckPoints", "fields": {"checkPoints": ["/B0", "/B1"]}}]})",
      checkpoint("A0", 10, 0) + "," + checkpoint("A1", 20, 0) + "," + checkpoint("B0", -10, 0) + "," +
          checkpoint("B1", -20, 0)));
  // Loading a route resets the counter; a leftover 7 would lie past both lists and show nothing.
  EXPECT_EQ(NextCheckPoint::checkPointNumber, 0);
  EXPECT_TRUE(at("/A0").activeSelf());
  EXPECT_TRUE(at("/B0").activeSelf());
  // A0 switches itself off when passed. B0 was not passed, so it stays on although the shared
  // counter has moved to 1.
  pass("/A0");
  frames(1);
  EXPECT_TRUE(at("/A1").activeSelf());
  EXPECT_TRUE(at("/B1").activeSelf()) << "B follows the shared counter";
  EXPECT_TRUE(at("/B0").activeSelf()) << "a controller never switches a checkpoint off";
}

TEST_F(RouteTest, RunningTotalCarriesOverToTheNextLevel) {
  loadRoute();
  pass("/CP0");
  frames(1);
  pass("/CP1");
  prefs.setInt("ScoreAmount", 300);  // the finish of level A paid its reward
  loadRoute();                      // level B in the same run
  EXPECT_EQ(NextCheckPoint::checkPointNumber, 0);
  EXPECT_TRUE(at("/CP0").activeSelf());
  pass("/CP0");
  // The static total runs on through the reload: 20 + 20 from the first route and 20 from the
  // second. The coins follow the stored value instead, 300 + 20 = 320.
  EXPECT_EQ(label(), "60");
  EXPECT_EQ(prefs.getInt("ScoreAmount"), 320);
}

// Hits the nearest registered collider whose object lies on the ray within 0.5 units of it.
class LineWorld : public bg::PhysicsWorld {
public:
  // Expects a direction of unit length, since the dot product below is used as a distance. When
  // nothing is hit it returns false and leaves the hit as it was.
  bool raycast(const bg::Vec3& origin, const bg::Vec3& dir, float maxDistance, bg::RaycastHit& hit) override {
    // Keeps the latest ray only; with two probes in a scene the later one overwrites the earlier.
    lastMax = maxDistance;
    lastDir = dir;
    bool found = false;
    for (auto* c : colliders) {
      // An object that was switched off no longer blocks the ray, as with a real world.
      if (!c->object().activeInHierarchy()) continue;
      const bg::Vec3 to = c->object().position() - origin;
      const float along = glm::dot(to, dir);
      // Drops what lies behind, beyond the reach or off the line. The last term is the sideways
      // distance: for the ray of the second lane, Near is 5 units to the side and is skipped.
      if (along < 0 || along > maxDistance || glm::length(to - along * dir) > 0.5f) continue;
      // The nearest hit wins, whatever the order of the list; at equal distance the one listed
      // first stays.
      if (found && along >= hit.distance) continue;
      hit = {c, origin + along * dir, along};
      found = true;
    }
    return found;
  }
  // Not owned. A test adds colliders after loading its scene, and they have to live as long as
  // rays are cast.
  std::vector<bg::Collider*> colliders;
  float lastMax = 0;
  bg::Vec3 lastDir{0};
};

class ProbeTest : public MechanicsFixture {
protected:
  ProbeTest() { bg::Physics::install(&world); }
  // Runs before the world member is destroyed, so the engine is not left with a pointer to a dead
  // world.
  ~ProbeTest() override { bg::Physics::install(nullptr); }
  LineWorld world;
};

TEST_F(ProbeTest, SwitchesOffWhatItHitsWithinFourUnitsAheadAndNotBeyond) {
  // The probe faces +x; "Near" is 3.9 ahead, "Far" 4.1 ahead on a second lane, "Behind" at -2.
  loadScene(R"({"name": "Probe", "objects": [
    {"name": "Probe", "rotation": [0, 90, 0], "components": [{"class": "PassCheckPoint"}]},
    {"name": "Near", "tag": "hurdle", "position": [3.9, 0, 0], "components": [{"class": "BoxCollider"}]},
    {"name": "Behind", "tag": "CheckPoint", "position": [-2, 0, 0], "components": [{"class": "BoxCollider"}]},
    {"name": "Lane2", "position": [0, 0, 5], "rotation": [0, 90, 0], "components": [{"class": "PassCheckPoint"}]},
    {"name": "Far", "tag": "CheckPoint", "position": [4.1, 0, 5], "components": [{"class": "BoxCollider"}]}]})",
             "Probe", false);
  // All three are registered, so Behind and Far are left alone because of their place and not
  // because the world does not know them.
  for (const char* p : {"/Near", "/Behind", "/Far"}) world.colliders.push_back(&comp<bg::BoxCollider>(p));
  frames(3);
  EXPECT_FLOAT_EQ(world.lastMax, 4.0f);
  EXPECT_TRUE(near(world.lastDir, {1, 0, 0}));
  EXPECT_FALSE(at("/Near").activeSelf());
  EXPECT_TRUE(at("/Far").activeSelf());
  EXPECT_TRUE(at("/Behind").activeSelf());
  const auto lines = logLines();
  const std::vector<std::string> want{"something here", "hurdle"};
  // Guards the range below, which takes the first two lines and would otherwise run past the end.
  ASSERT_GE(lines.size(), 2u);
  // The probe logs a fixed line and then the tag of what it hit; the tag "hurdle" shows that it
  // does not pick out checkpoints.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), want);
  EXPECT_EQ(NextCheckPoint::no, 0) << "the probe pays nothing";
}

}  // namespace
}  // namespace bgtest
