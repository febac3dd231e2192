// Cost of one physics step (a driving bus among 300 static boxes and 50 triggers; a bus driving
// through a town of 2,000 statics among a dozen kinematic cars, with the follow camera's rays) and
// of one navigation step (20 crowd agents walking across a mesh with obstacles).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/register.hpp"
#include "platform/bullet/bullet_physics.hpp"
#include "platform/detour/detour_navigation.hpp"
#include "platform/engine.hpp"
#include "platform/navigation.hpp"

using namespace bg;

namespace {

std::string at(float x, float y, float z) {
  return "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "]";
}

std::string busScene() {
  std::string s = R"({"name": "Bench", "objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "fields": {"size": [2000, 1, 2000]}}]},
    {"name": "Bus", "position": [0, 1.2, 0], "components": [
      {"class": "Rigidbody", "fields": {"mass": 12000}},
      {"class": "BoxCollider", "fields": {"size": [2.5, 3, 11], "center": [0, 1.5, 0]}},
      {"class": "VehicleController"}, {"class": "JoystickDrive"}]})";
  for (int i = 0; i < 299; ++i)  // with the ground, 300 static boxes beside the road
    s += R"(,{"name": "Box)" + std::to_string(i) + R"(", "position": )" +
         at((i % 2 ? 8.0f : -8.0f) + (i % 7), 1, static_cast<float>(i) * 3.0f) +
         R"(, "components": [{"class": "BoxCollider", "fields": {"size": [2, 2, 2]}}]})";
  for (int i = 0; i < 50; ++i)  // triggers across the road
    s += R"(,{"name": "Trigger)" + std::to_string(i) + R"(", "position": )" + at(0, 1.5f, 20.0f + i * 17.0f) +
         R"(, "components": [{"class": "BoxCollider", "fields": {"isTrigger": true, "size": [10, 3, 1]}}]})";
  return s + "]}";
}

// A town as the gameplay scene has it: a ground plate over a kilometre wide, long road strips on
// it, a block of buildings beside each, a few triggers, kinematic cars and one bus.
std::string townScene() {
  auto boxAt = [](const std::string& name, float x, float y, float z, float sx, float sy, float sz, bool trigger = false) {
    return R"(,{"name": ")" + name + R"(", "position": )" + at(x, y, z) + R"(, "components": [{"class": "BoxCollider", "fields": {"isTrigger": )" +
           (trigger ? "true" : "false") + R"(, "size": )" + at(sx, sy, sz) + "}}]}";
  };
  std::string s = R"({"name": "Bench", "objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "fields": {"size": [1400, 1, 1200]}}]},
    {"name": "Bus", "position": [0, 0.8, -500], "components": [
      {"class": "Rigidbody", "fields": {"mass": 12000}},
      {"class": "BoxCollider", "fields": {"size": [2.5, 2.4, 11], "center": [0, 1.9, 0]}},
      {"class": "VehicleController"}, {"class": "JoystickDrive"}]})";
  int n = 0;
  for (int street = 0; street < 20; ++street) {
    const float x = -600.0f + street * 60.0f;
    for (int k = 0; k < 20; ++k) {  // 20 strips of 50 m make a street, with a block beside each
      const float z = -500.0f + k * 50.0f;
      s += boxAt("Road" + std::to_string(n), x, 0.0f, z, 8, 0.1f, 50);
      for (int b = 0; b < 4; ++b)
        s += boxAt("House" + std::to_string(n * 4 + b), x + 14.0f, 5.0f, z - 18.0f + b * 12.0f, 10, 10 + (b % 3) * 4.0f, 10);
      ++n;
    }
  }
  for (int i = 0; i < 6; ++i) s += boxAt("Gate" + std::to_string(i), 0, 1.5f, -450.0f + i * 150.0f, 10, 3, 1, true);
  for (int i = 0; i < 12; ++i)  // kinematic cars, moved by code each step as the traffic is
    s += R"(,{"name": "Car)" + std::to_string(i) + R"(", "position": )" + at(-600.0f + (i + 1) * 60.0f - 2.0f, 0.8f, -400.0f) +
         R"(, "components": [{"class": "Rigidbody", "fields": {"isKinematic": true}}, {"class": "BoxCollider", "fields": {"size": [1.8, 1.4, 4.2]}}]})";
  return s + "]}";
}

std::string crowdScene() {
  std::string s = R"({"name": "Bench", "objects": [
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"class": "NavSurface"}, {"class": "BoxCollider", "fields": {"size": [60, 1, 60]}}]})";
  for (int i = 0; i < 12; ++i)
    s += R"(,{"name": "Pillar)" + std::to_string(i) + R"(", "position": )" + at(-20.0f + (i % 4) * 13.0f, 1, -12.0f + (i / 4) * 12.0f) +
         R"(, "components": [{"class": "BoxCollider", "fields": {"size": [3, 2, 3]}}]})";
  for (int i = 0; i < 20; ++i)
    s += R"(,{"name": "Agent)" + std::to_string(i) + R"(", "position": )" + at(-25.0f + (i % 5) * 2.0f, 0, -20.0f + (i / 5) * 3.0f) +
         R"(, "components": [{"class": "NavAgent", "fields": {"autoBraking": false}}]})";
  return s + "]}";
}

void BM_PhysicsStepBusAmongBoxesAndTriggers(benchmark::State& state) {
  registerAll(registry());
  Engine engine(registry());
  BulletPhysics physics(engine);
  engine.addModule(&physics);
  engine.loadSceneJson(Json::parse(busScene()), "Bench");
  engine.input().setAxis("Vertical", 1.0f);
  for (int i = 0; i < 50; ++i) physics.physicsStep(engine, 0.02f);  // settle and get moving
  int steps = 0;
  for (auto _ : state) {
    physics.physicsStep(engine, 0.02f);
    physics.deliverContacts(engine);
    // Keep the bus on its road through the triggers instead of driving out of the scene.
    if (++steps % 2000 == 0) engine.findPath("/Bus")->setPosition(Vec3(0, 1.2f, 0));
  }
  engine.clear();
  engine.removeModule(&physics);
}
BENCHMARK(BM_PhysicsStepBusAmongBoxesAndTriggers)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PhysicsStepInATownWithTrafficAndCameraRays(benchmark::State& state) {
  registerAll(registry());
  Engine engine(registry());
  BulletPhysics physics(engine);
  engine.addModule(&physics);
  engine.loadSceneJson(Json::parse(townScene()), "Bench");
  engine.input().setAxis("Vertical", 1.0f);
  std::vector<Object*> cars;
  for (int i = 0; i < 12; ++i) cars.push_back(engine.findPath("/Car" + std::to_string(i)));
  Object* bus = engine.findPath("/Bus");
  for (int i = 0; i < 50; ++i) physics.physicsStep(engine, 0.02f);
  int steps = 0;
  for (auto _ : state) {
    for (Object* car : cars) car->setPosition(car->position() + Vec3(0, 0, 0.2f));
    physics.physicsStep(engine, 0.02f);
    physics.deliverContacts(engine);
    // The follow camera looks back from the bus a few times a frame.
    RaycastHit hit;
    for (int r = 0; r < 3; ++r)
      benchmark::DoNotOptimize(physics.raycast(bus->position() + Vec3(0, 3.0f + r, 0), -bus->forward(), 14.0f, hit));
    if (++steps % 1500 == 0) {  // back to the start of the street before the bus or the cars run out of it
      bus->setPosition(Vec3(0, 0.8f, -500));
      for (Object* car : cars) car->setPosition(Vec3(car->position().x, 0.8f, -400));
    }
  }
  engine.clear();
  engine.removeModule(&physics);
}
BENCHMARK(BM_PhysicsStepInATownWithTrafficAndCameraRays)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CrowdUpdateTwentyAgents(benchmark::State& state) {
  registerAll(registry());
  Engine engine(registry());
  DetourNavigation navigation(engine);
  engine.addModule(&navigation);
  engine.loadSceneJson(Json::parse(crowdScene()), "Bench");
  auto agents = engine.findObjectsOfType<NavAgent>();
  bool across = true;
  auto send = [&] {
    for (std::size_t i = 0; i < agents.size(); ++i)
      agents[i]->setDestination(Vec3((across ? 25.0f : -25.0f) - static_cast<float>(i % 5) * 2.0f, 0,
                                     (across ? 20.0f : -20.0f) + static_cast<float>(i / 5)));
    across = !across;
  };
  send();
  int steps = 0;
  for (auto _ : state) {
    navigation.physicsStep(engine, 0.02f);
    if (++steps % 1000 == 0) send();  // walk back and forth so agents keep moving
  }
  engine.clear();
  engine.removeModule(&navigation);
}
BENCHMARK(BM_CrowdUpdateTwentyAgents)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
