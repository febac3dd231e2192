// The town of the gameplay scene is solid: a bus driven at full throttle into a building, a parked
// car and a car of the traffic is stopped or deflected by it, never driven through it. The real
// scene, the real physics, and the bus driven through the controller's trigger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../platform_physics/physics_fixture.hpp"
#include "app/content_dir.hpp"
#include "gameplay/Pedestrian.hpp"
#include "gameplay/Waypoints.hpp"
#include "menu/MenuManager.hpp"
#include "platform/animator.hpp"
#include "platform/input_map.hpp"
#include "platform/physics.hpp"
#include "platform/vehicle.hpp"

namespace {

constexpr float kHalfBus = 5.5f;

class TownTest : public bgtest::PhysicsFixture {
protected:
  void SetUp() override {
    // Training level 0 with a bus of another mode: the default bus drives, with no intro.
    MenuManager::currentLevelIndex = 0;
    MenuManager::_index = 7;
    engine().scenes().loadBuildList(bg::contentDir() + "/scenes");
    ASSERT_TRUE(engine().loadSceneNow("GamePlayScene"));
    frames(2);
    tap(at("/HUD/Controls/Start"));
    frames(2);
    ASSERT_FALSE(body().isKinematic());
  }
  bg::Object& bus() { return at("/Buses/DefaultBus"); }
  bg::Rigidbody& body() { return *bus().getComponent<bg::Rigidbody>(); }
  float speedKmh() { return bus().getComponent<bg::VehicleController>()->speedKmh(); }

  // The bus at rest at (x, z), facing heading degrees (0 = +z, 90 = +x).
  void place(float x, float z, float heading) {
    bus().setPosition({x, 50.6f, z});
    bus().setRotation(glm::angleAxis(glm::radians(heading), bg::Vec3(0, 1, 0)));
    body().setVelocity({0, 0, 0});
    body().setAngularVelocity({0, 0, 0});
    hold(0);
    frames(30, 0.02);
  }
  void hold(float throttle) {
    engine().input().queuePadAxis("triggerright", throttle > 0 ? bg::beyondDeadZone(throttle, bg::kTriggerDeadZone) : 0.0f);
  }
  // Full throttle for `seconds`; the furthest the bus's front got along `heading` from (x, z), and
  // the speed it had on the way.
  struct Run {
    float furthest = -1e9f, topKmh = 0, endKmh = 0, endSide = 0;
  };
  Run ram(float x, float z, float heading, double seconds, const std::function<void()>& each = {}) {
    place(x, z, heading);
    const float h = glm::radians(heading);
    const bg::Vec3 f(std::sin(h), 0, std::cos(h));
    Run r;
    for (int i = 0; i < static_cast<int>(seconds / 0.02); ++i) {
      hold(1.0f);
      frames(1, 0.02);
      if (each) each();
      const bg::Vec3 p = bus().position();
      const float along = (p.x - x) * f.x + (p.z - z) * f.z;
      r.furthest = std::max(r.furthest, along + kHalfBus);
      r.topKmh = std::max(r.topKmh, speedKmh());
      r.endSide = (p.x - x) * f.z - (p.z - z) * f.x;
    }
    r.endKmh = speedKmh();
    hold(0);
    return r;
  }
  // The object under `group` whose box (its scale, turned by its heading) holds the point.
  bg::Object* boxAt(const std::string& group, float x, float z) {
    for (const auto& c : at(group).children()) {
      const bg::Vec3 p = c->position(), s = c->localScale.get(), fw = c->forward();
      const float dx = x - p.x, dz = z - p.z;
      const float along = dx * fw.x + dz * fw.z, side = dx * fw.z - dz * fw.x;
      if (std::fabs(along) <= s.z / 2 && std::fabs(side) <= s.x / 2) return c.get();
    }
    return nullptr;
  }
};

TEST_F(TownTest, ABuildingStopsTheBusAtItsWall) {
  // Eastward across the east pavement of the street at x = 3045.2, into the block's west row.
  const float x = 3038.5f, z = 3530.0f;
  bg::Object* building = nullptr;
  for (float bx = 3057.0f; bx < 3080.0f && !building; bx += 0.5f) building = boxAt("/Scenery/BuildingsNorth", bx, z);
  ASSERT_NE(building, nullptr) << "a building east of the street";
  const bg::Vec3 before = building->position();
  float wall = 3045.0f;
  while (!boxAt("/Scenery/BuildingsNorth", wall, z)) wall += 0.1f;
  const Run r = ram(x, z, 90.0f, 8.0);
  EXPECT_GT(r.topKmh, 10.0f) << "it got going";
  EXPECT_LT(r.endKmh, 3.0f) << "and stands at the wall";
  EXPECT_LE(x + r.furthest, wall + 0.5f) << "its front never went into the building";
  EXPECT_GT(x + r.furthest, wall - 3.0f) << "it reached the wall";
  EXPECT_EQ(building->position(), before);
}

TEST_F(TownTest, AParkedCarStopsOrDeflectsTheBus) {
  // The first parked car on a street along z, driven at from 30 m behind in its own line.
  bg::Object* car = nullptr;
  for (const auto& c : at("/Scenery/ParkedNorth").children()) {
    const bg::Vec3 fw = c->forward();
    if (std::fabs(fw.x) > 0.99f && c->position().x > 2700 && c->position().x < 3700) {
      car = c.get();
      break;
    }
  }
  ASSERT_NE(car, nullptr);
  const bg::Vec3 p = car->position(), fw = car->forward();
  const float heading = fw.x > 0 ? 90.0f : 270.0f;
  const bg::Vec3 start = p - fw * 30.0f;
  const Run r = ram(start.x, start.z, heading, 8.0);
  EXPECT_GT(r.topKmh, 15.0f);
  // Past the car's rear only beside it: stopped behind it or pushed aside.
  const float carRear = 30.0f - 2.1f;
  if (std::fabs(r.endSide) < 2.0f) {
    EXPECT_LE(r.furthest, carRear + 0.5f) << "the bus went through the parked car";
    EXPECT_LT(r.endKmh, 3.0f);
  }
  EXPECT_EQ(car->position(), p) << "a parked car is solid and stays put";
}

TEST_F(TownTest, ATrafficCarIsSolidAndStopsTheBusBehindIt) {
  // A car of the traffic slowed down, and the bus run into it from behind in its lane.
  bg::Object& car = at("/Scenery/Traffic/Car0_0");
  auto* route = car.getComponent<Waypoints>();
  ASSERT_NE(route, nullptr);
  route->speed = 2.0f;
  frames(1, 0.02);
  // Wait for the car to be on a straight stretch, 30 m of it ahead.
  bg::Vec3 fw = car.forward();
  for (int i = 0; i < 3000; ++i) {
    fw = car.forward();
    const bg::Vec3 next = route->waypoints[route->num]->position();
    if (glm::distance(car.position(), next) > 45.0f && (std::fabs(fw.x) > 0.999f || std::fabs(fw.z) > 0.999f)) break;
    frames(1, 0.02);
  }
  const float heading = glm::degrees(std::atan2(fw.x, fw.z));
  const bg::Vec3 start = car.position() - fw * 18.0f;
  float closest = 1e9f;
  std::vector<float> speeds;
  const Run r = ram(start.x, start.z, heading, 6.0, [&] {
    // The gap between the bus's front and the car's rear, along the car's way.
    const bg::Vec3 d = car.position() - bus().position();
    closest = std::min(closest, d.x * fw.x + d.z * fw.z - kHalfBus - 2.1f);
    speeds.push_back(speedKmh());
  });
  EXPECT_GT(r.topKmh, 10.0f);
  EXPECT_GT(closest, -0.5f) << "the bus went into the traffic car";
  EXPECT_LT(closest, 1.0f) << "the bus caught up with the car";
  // On full drive behind the car the bus bumps into it, stops, and speeds up again: over its
  // last two seconds it goes no faster than the car (7.2 km/h) on the whole.
  ASSERT_GE(speeds.size(), 100u);
  float sum = 0;
  for (std::size_t i = speeds.size() - 100; i < speeds.size(); ++i) sum += speeds[i];
  EXPECT_LT(sum / 100, 9.0f) << "held to the car's pace";
}

// The walkers on the pavement south of the street z = 3740.3, between x = 3185.2 and 3325.2.
constexpr float kWalkStreet = 3740.3f, kWalkFrom = 3185.2f, kWalkTo = 3325.2f;

std::vector<bg::Vec3> walkerPositions(bg::Object& group) {
  std::vector<bg::Vec3> out;
  for (const auto& c : group.children())
    if (c->getComponent<Pedestrian>()) out.push_back(c->position());
  return out;
}

// How many walkers' animators show the walk now.
int walkersShownWalking(bg::Object& group) {
  int n = 0;
  for (const auto& c : group.children())
    if (auto* a = c->getComponent<bg::Animator>(); a && c->getComponent<Pedestrian>()) n += a->getBool("walk");
  return n;
}

TEST_F(TownTest, PedestriansWalkThePavementWhileABusIsNearAndStandStillOtherwise) {
  bg::Object& group = at("/Scenery/PedestriansNorth");
  const auto start = walkerPositions(group);
  ASSERT_GE(start.size(), 3u);
  // The bus starts far off on training level 0: nobody walks.
  frames(300, 0.02);
  EXPECT_EQ(walkerPositions(group), start) << "walkers far from every bus stand still";
  EXPECT_EQ(walkersShownWalking(group), 0);
  // The bus parked in the street: they walk, and keep to their pavement.
  place(3200.0f, kWalkStreet - 2.0f, 90.0f);
  std::vector<float> walked(start.size(), 0.0f);
  auto last = start;
  int mostShownWalking = 0;
  for (int i = 0; i < 1500; ++i) {
    frames(1, 0.02);
    mostShownWalking = std::max(mostShownWalking, walkersShownWalking(group));
    const auto now = walkerPositions(group);
    for (std::size_t w = 0; w < now.size(); ++w) {
      walked[w] += glm::distance(now[w], last[w]);
      const float lateral = kWalkStreet - now[w].z;
      EXPECT_TRUE(lateral > 6.5f && lateral < 11.5f && now[w].x > kWalkFrom && now[w].x < kWalkTo)
          << "walker " << w << " left the pavement at " << now[w].x << ", " << now[w].z;
      EXPECT_NEAR(now[w].y, 50.15f, 0.2f) << "walker " << w << " is on the pavement's top";
    }
    last = now;
  }
  for (std::size_t w = 0; w < walked.size(); ++w) EXPECT_GT(walked[w], 10.0f) << "walker " << w << " walked";
  EXPECT_GT(mostShownWalking, 0) << "the animators follow the walk";
}

TEST_F(TownTest, PedestriansWalkTheSameWayForTheSameSeed) {
  auto run = [&] {
    engine().random().reseed(7);
    EXPECT_TRUE(engine().loadSceneNow("GamePlayScene"));
    frames(2);
    tap(at("/HUD/Controls/Start"));
    frames(2);
    place(3200.0f, kWalkStreet - 2.0f, 90.0f);
    frames(600, 0.02);
    return walkerPositions(at("/Scenery/PedestriansNorth"));
  };
  const auto first = run();
  EXPECT_EQ(run(), first);
}

TEST_F(TownTest, AWalkerIsSolid) {
  // A walker held where it stands, and the bus driven along the pavement into it.
  bg::Object& walker = at("/Scenery/PedestriansNorth/Walker0");
  walker.getComponent<Pedestrian>()->setEnabled(false);
  walker.getComponent<bg::NavAgent>()->setEnabled(false);
  const bg::Vec3 p = walker.position();
  const float lateral = kWalkStreet - p.z;
  ASSERT_TRUE(lateral > 7.5f && lateral < 10.5f) << "the walker stands on the pavement, the bus fits beside the kerb";
  const float x = p.x > 3255.0f ? p.x - 25.0f : p.x + 25.0f, heading = p.x > 3255.0f ? 90.0f : 270.0f;
  const Run r = ram(x, p.z, heading, 6.0);
  EXPECT_GT(r.topKmh, 10.0f);
  EXPECT_LE(r.furthest, 25.0f - 0.3f + 0.5f) << "the bus went through the walker";
  EXPECT_LT(r.endKmh, 3.0f);
  EXPECT_EQ(walker.position(), p) << "a walker is not thrown about";
}

}  // namespace
