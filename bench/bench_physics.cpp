// Cost of one physics step (a driving bus among 300 static boxes and 50 triggers) and of one
// navigation step (20 crowd agents walking across a mesh with obstacles).
#include <benchmark/benchmark.h>

#include <string>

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
