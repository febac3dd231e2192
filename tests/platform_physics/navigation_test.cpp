// Agents on the Recast mesh and Detour's crowd: around an obstacle to the destination, with and
// without braking, and following their object when code moves it.
#include "physics_fixture.hpp"
#include "platform/navigation.hpp"

using namespace bg;

namespace bgtest {
namespace {

// The floor's top is at y 0 and reaches 15 m from the origin each way. The wall covers x -5 to 5
// and z 4.5 to 5.5, between the walker and a target at z 10.
std::string navScene(bool braking) {
  return scene({R"({"name": "Floor", "position": [0, -0.5, 0], "components": [
                    {"class": "NavSurface"}, {"class": "BoxCollider", "fields": {"size": [30, 1, 30]}}]})",
                R"({"name": "Wall", "position": [0, 1, 5], "components": [
                    {"class": "BoxCollider", "fields": {"size": [10, 2, 1]}}]})",
                R"({"name": "Walker", "position": [0, 0, 0], "components": [
                    {"class": "NavAgent", "fields": {"speed": 3.5, "autoBraking": )" +
                    std::string(braking ? "true" : "false") + "}}]}"});
}

// The mesh lies within a cell height above the floor it was built from.
float offBy(const Vec3& a, const Vec3& b) {
  // A height more than 0.15 off returns a huge distance, so every upper bound on the result fails.
  // Otherwise only the ground distance counts: (0, 0.1, 9.95) is 0.05 from (0, 0, 10).
  return std::fabs(a.y - b.y) > 0.15f ? 1e9f : glm::distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z));
}

class NavigationTest : public PhysicsFixture {
protected:
  // Looked up on every call, because a test may load several scenes and each load brings a new
  // walker.
  NavAgent& agent() { return *at("/Walker").getComponent<NavAgent>(); }
};

TEST_F(NavigationTest, AnAgentWalksAroundAnObstacleToItsDestination) {
  for (bool braking : {true, false}) {
    SCOPED_TRACE(braking ? "braking" : "no braking");
    loadScene(navScene(braking));
    ASSERT_TRUE(navigation.hasMesh());
    EXPECT_FALSE(navigation.onMesh(Vec3(0, 0, 5))) << "the wall's footprint is cut out";
    EXPECT_TRUE(navigation.onMesh(Vec3(0, 0, 2)));

    agent().setDestination(Vec3(0, 0, 10));
    EXPECT_TRUE(agent().pathPending());
    // Both start at -1, meaning not seen yet. The loop runs for at most 15 s of 60 frames each and
    // ends early on arrival.
    float firstRemaining = -1, arrivedAt = -1;
    bool crossedWall = false;
    for (int i = 0; i < 60 * 15 && arrivedAt < 0; ++i) {
      frames(1);
      const Vec3 p = at("/Walker").position();
      if (std::fabs(p.x) < 5.0f && std::fabs(p.z - 5.0f) < 0.5f) crossedWall = true;
      // The distance counts only once the path is there, and only its first value is kept, before
      // walking shortens it.
      if (firstRemaining < 0 && !agent().pathPending() && agent().remainingDistance() > 0)
        firstRemaining = agent().remainingDistance();
      // A remaining distance of 0 means arrival only when no path is pending.
      if (!agent().pathPending() && agent().remainingDistance() == 0.0f)
        arrivedAt = static_cast<float>(engine().time().time());
    }
    EXPECT_FALSE(crossedWall);
    // Past the wall's corners at x 5 the way is about 6.7 + 1 + 6.7 = 14.4 m, so 12 tells it from
    // a straight line with room to spare.
    EXPECT_GT(firstRemaining, 12.0f) << "the path goes round the wall, longer than the straight 10";
    ASSERT_GT(arrivedAt, 0.0f) << "never arrived";
    EXPECT_LT(offBy(at("/Walker").position(), Vec3(0, 0, 10)), 0.1f);
    EXPECT_FALSE(agent().pathPending());
    frames(10);
    EXPECT_EQ(agent().remainingDistance(), 0.0f);
    EXPECT_LT(offBy(at("/Walker").position(), Vec3(0, 0, 10)), 0.1f) << "it stays there";
  }
}

TEST_F(NavigationTest, WithoutBrakingTheAgentReachesTheTargetAtFullSpeed) {
  auto lastStretch = [&](bool braking) {
    loadScene(navScene(braking));
    // The way to x 8 is clear of the wall, so only braking can slow the agent near its end.
    agent().setDestination(Vec3(8, 0, 0));
    float speedNearEnd = 0;
    Vec3 before = at("/Walker").position();
    for (int i = 0; i < 60 * 6; ++i) {
      frames(1);
      const Vec3 p = at("/Walker").position();
      // Takes the peak speed over the last 0.4 m, as metres per frame times 60. At 3.5 m/s a frame
      // covers about 0.06 m, so several frames fall in this stretch. Frames after arrival are left
      // out by the test for more than 0.
      if (agent().remainingDistance() > 0 && agent().remainingDistance() < 0.4f)
        speedNearEnd = std::max(speedNearEnd, glm::distance(p, before) * 60.0f);
      before = p;
    }
    EXPECT_LT(offBy(at("/Walker").position(), Vec3(8, 0, 0)), 0.1f);
    return speedNearEnd;
  };
  const float unbraked = lastStretch(false), braked = lastStretch(true);
  EXPECT_GT(unbraked, 3.0f);
  EXPECT_LT(braked, unbraked * 0.8f);
}

TEST_F(NavigationTest, MovingTheObjectByCodeMovesTheAgent) {
  loadScene(navScene(true));
  at("/Walker").setPosition(Vec3(-10, 0, 10));
  // Three frames of walking cover under 0.2 m, so the walker can only be here if the agent
  // accepted the jump.
  frames(3);
  EXPECT_LT(offBy(at("/Walker").position(), Vec3(-10, 0, 10)), 0.1f);
  // From the origin this point is 15.6 m away, more than the 10.5 m walked in 3 s. Arriving shows
  // that the walk began at the new place.
  agent().setDestination(Vec3(-10, 0, 12));
  wait(3.0);
  EXPECT_LT(offBy(at("/Walker").position(), Vec3(-10, 0, 12)), 0.1f);
}

TEST_F(NavigationTest, EachLoadGetsTheMeshOfItsOwnScene) {
  // Loads of the same town reuse the baked mesh; any change to the surfaces or obstacles must not.
  auto withWallAt = [&](float z, float floorWidth) {
    loadScene(scene({R"({"name": "Floor", "position": [0, -0.5, 0], "components": [
                         {"class": "NavSurface"}, {"class": "BoxCollider", "fields": {"size": [)" +
                         std::to_string(floorWidth) + R"(, 1, 30]}}]})",
                     R"({"name": "Wall", "position": [0, 1, )" + std::to_string(z) + R"(], "components": [
                         {"class": "BoxCollider", "fields": {"size": [10, 2, 1]}}]})"}));
    // A failed assertion here leaves only the lambda, so the checks of that step still run.
    ASSERT_TRUE(navigation.hasMesh());
  };
  struct Step {
    float wallZ, floorWidth;
    Vec3 cut, open, beyond;  // cut out by the wall, walkable, beyond the floor's edge
  };
  // A mesh kept from another step fails at least one check: moving the wall swaps the cut and open
  // points, and x 20 lies beyond a 30 m floor's edge at 15 but inside a 50 m floor's edge at 25.
  const Step steps[] = {
      {5, 30, Vec3(0, 0, 5), Vec3(0, 0, -5), Vec3(20, 0, 0)},
      {5, 30, Vec3(0, 0, 5), Vec3(0, 0, -5), Vec3(20, 0, 0)},   // the same scene again
      {-5, 30, Vec3(0, 0, -5), Vec3(0, 0, 5), Vec3(20, 0, 0)},  // an obstacle moved
      {-5, 50, Vec3(0, 0, -5), Vec3(20, 0, 0), Vec3(30, 0, 0)}, // the surface grew
      {5, 30, Vec3(0, 0, 5), Vec3(0, 0, -5), Vec3(20, 0, 0)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE("wall at z " + std::to_string(s.wallZ) + ", floor " + std::to_string(s.floorWidth) + " m wide");
    withWallAt(s.wallZ, s.floorWidth);
    EXPECT_FALSE(navigation.onMesh(s.cut));
    EXPECT_TRUE(navigation.onMesh(s.open));
    EXPECT_FALSE(navigation.onMesh(s.beyond));
  }
}

TEST_F(NavigationTest, WithoutAWalkableSurfaceAgentsWalkStraight) {
  loadScene(scene({R"({"name": "Walker", "components": [{"class": "NavAgent", "fields": {"speed": 2}}]})"}));
  EXPECT_FALSE(navigation.hasMesh());
  agent().setDestination(Vec3(4, 0, 0));
  frames(1);
  // One frame at 2 m/s covers about 0.03 m, so the distance is still close to the full 4 m.
  EXPECT_NEAR(agent().remainingDistance(), 4.0f, 0.1f);
  wait(3.0);
  EXPECT_EQ(agent().remainingDistance(), 0.0f);
  EXPECT_LT(offBy(at("/Walker").position(), Vec3(4, 0, 0)), 0.06f);
}

TEST_F(NavigationTest, AnAgentThatStartsFarFromTheMeshWalksStraight) {
  // A mesh elsewhere in the scene does not strand an agent that was never on it: it walks as in
  // a scene without one, and a walker on the mesh still goes round the wall.
  loadScene(scene({R"({"name": "Floor", "position": [0, -0.5, 0], "components": [
                       {"class": "NavSurface"}, {"class": "BoxCollider", "fields": {"size": [30, 1, 30]}}]})",
                   R"({"name": "Wall", "position": [0, 1, 5], "components": [
                       {"class": "BoxCollider", "fields": {"size": [10, 2, 1]}}]})",
                   R"({"name": "Walker", "components": [{"class": "NavAgent", "fields": {"speed": 3.5}}]})",
                   R"({"name": "Far", "position": [200, 0, 0], "components": [
                       {"class": "NavAgent", "fields": {"speed": 2}}]})"}));
  ASSERT_TRUE(navigation.hasMesh());
  auto& far = *at("/Far").getComponent<NavAgent>();
  far.setDestination(Vec3(204, 0, 0));
  agent().setDestination(Vec3(0, 0, 10));
  bool crossedWall = false;
  // Six seconds suffice for both: the way round the wall takes a little over 4 s at 3.5 m/s, and
  // the far agent's 4 m take 2 s.
  for (int i = 0; i < 60 * 6; ++i) {
    frames(1);
    const Vec3 p = at("/Walker").position();
    if (std::fabs(p.x) < 5.0f && std::fabs(p.z - 5.0f) < 0.5f) crossedWall = true;
  }
  EXPECT_EQ(far.remainingDistance(), 0.0f);
  // Height counts here, unlike for the walker, since no mesh lifts this agent off y 0.
  EXPECT_LT(glm::distance(at("/Far").position(), Vec3(204, 0, 0)), 0.06f);
  EXPECT_FALSE(crossedWall);
  EXPECT_LT(offBy(at("/Walker").position(), Vec3(0, 0, 10)), 0.1f);
}

}  // namespace
}  // namespace bgtest
