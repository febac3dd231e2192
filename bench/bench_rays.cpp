// What one ray costs in the gameplay town (its ~2,000 still colliders, the traffic and the bus),
// cast through Physics::raycast as the game's components cast them. Each iteration casts one ray
// from a lattice of places over the northern streets, so the rays meet what a drive meets.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_rig.hpp"
#include "platform/physics.hpp"

namespace bg {
namespace {

struct Town {
  Town() : rig("rays") {
    ok = rig.engine->loadSceneNow("GamePlayScene");
    rig.engine->frame(0.02);  // the physics world takes the scene's colliders in
    for (float x = 2620; x < 3860; x += 23.3f)
      for (float z = 2900; z < 3990; z += 17.9f) places.push_back(Vec3(x, 50.0f, z));
  }
  BenchRig rig;
  bool ok = false;
  std::vector<Vec3> places;
};

Town& town() {
  static Town t;
  return t;
}

template <class Cast> void castAround(benchmark::State& state, Cast cast) {
  Town& t = town();
  if (!t.ok) return state.SkipWithError("GamePlayScene did not load");
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    RaycastHit hit;
    hits += cast(t.places[i], hit);
    if (++i == t.places.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

// A wheel's ray: from under the chassis down past the wheel's reach.
void BM_RayStraightDown(benchmark::State& state) {
  castAround(state, [](const Vec3& p, RaycastHit& hit) { return Physics::raycast(p + Vec3(0, 0.9f, 0), Vec3(0, -1, 0), 1.2f, hit); });
}
BENCHMARK(BM_RayStraightDown);

// The follow camera's ray: from over the bus's roof back and up to where the camera wants to be.
void BM_RayCameraPullIn(benchmark::State& state) {
  castAround(state, [](const Vec3& p, RaycastHit& hit) {
    return Physics::raycast(p + Vec3(0, 3.0f, 0), Vec3(-0.55f, 0.12f, -0.83f), 14.0f, hit);
  });
}
BENCHMARK(BM_RayCameraPullIn);

// A fixed probe: the same ray every step.
void BM_RayFixedProbe(benchmark::State& state) {
  castAround(state, [](const Vec3&, RaycastHit& hit) {
    return Physics::raycast(Vec3(3150.0f, 50.5f, 3470.0f), Vec3(1, 0, 0), 4.0f, hit);
  });
}
BENCHMARK(BM_RayFixedProbe);

// The camera's ray in a frame in which the traffic moved: every kinematic body (the cars) is moved
// by code a step along, as its waypoints move it, before the ray. What the ray costs beyond the
// still case is what it takes to bring the moved bodies up to date for it.
void BM_RayCameraAfterTrafficMoved(benchmark::State& state) {
  town();  // the scene is loaded before its bodies are looked for
  std::vector<Object*> cars;
  for (Rigidbody* rb : Rigidbody::live().items())
    if (rb->isKinematic()) cars.push_back(&rb->object());
  float step = 0.1f;
  castAround(state, [&](const Vec3& p, RaycastHit& hit) {
    step = -step;  // to and fro, so the cars stay on their streets
    for (Object* car : cars) car->setPosition(car->position() + Vec3(step, 0, 0));
    return Physics::raycast(p + Vec3(0, 3.0f, 0), Vec3(-0.55f, 0.12f, -0.83f), 14.0f, hit);
  });
  state.counters["moved"] = static_cast<double>(cars.size());
}
BENCHMARK(BM_RayCameraAfterTrafficMoved);

}  // namespace
}  // namespace bg
BENCHMARK_MAIN();
