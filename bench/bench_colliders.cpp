// One object carrying N box colliders, with a rigid body (one compound body) or without (N static
// colliders): the time to load the scene and run ten frames with physics. Targets: 10^4 colliders
// within 1 s, 10^5 within 10 s. The "load_s" and "frames_s" counters split the figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/register.hpp"
#include "platform/bullet/bullet_physics.hpp"
#include "platform/engine.hpp"

using namespace bg;

namespace {

std::string manyColliders(long n, bool body) {
  std::string s = R"({"name": "Bench", "objects": [{"name": "Many", "position": [0, 50, 0], "components": [)";
  if (body) s += R"({"class": "Rigidbody", "fields": {"mass": 1000, "useGravity": false}},)";
  for (long i = 0; i < n; ++i) {
    // A grid of small boxes 2 m apart, so no two touch and the step has no contacts to resolve.
    const long x = i % 100, z = (i / 100) % 100, y = i / 10000;
    if (i) s += ",";
    s += R"({"class": "BoxCollider", "fields": {"size": [1, 1, 1], "center": [)" + std::to_string(x * 2) + "," +
         std::to_string(y * 2) + "," + std::to_string(z * 2) + "]}}";
  }
  return s + "]}]}";
}

void run(benchmark::State& state, bool body) {
  registerAll(registry());
  const long n = state.range(0);
  const Json doc = Json::parse(manyColliders(n, body));
  double load = 0, frames = 0;
  for (auto _ : state) {
    Engine engine(registry());
    BulletPhysics physics(engine);
    engine.addModule(&physics);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    engine.loadSceneJson(doc, "Bench");
    const auto t1 = Clock::now();
    for (int i = 0; i < 10; ++i) engine.frame(0.02);
    const auto t2 = Clock::now();
    load += std::chrono::duration<double>(t1 - t0).count();
    frames += std::chrono::duration<double>(t2 - t1).count();
    if (physics.bodyCount() + physics.staticCount() != (body ? 1 : n)) state.SkipWithError("the colliders did not all reach the physics world");
    engine.clear();
    engine.removeModule(&physics);
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["load_s"] = load / it;
  state.counters["frames_s"] = frames / it;
  state.counters["total_s"] = (load + frames) / it;
}

void BM_CollidersOnOneBody(benchmark::State& state) { run(state, true); }
void BM_StaticCollidersOnOneObject(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_CollidersOnOneBody)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StaticCollidersOnOneObject)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
