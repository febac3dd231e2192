// The engine frame with many updating components, and loading a large scene file.
#include <benchmark/benchmark.h>

#include "app/register.hpp"
#include "platform/engine.hpp"
#include "platform/scene_loader.hpp"

namespace {

class Spinner : public bg::Component {
public:
  float angle = 0;
  void update() override { angle += 1.0f; }
};

void ensureRegistered() {
  static bool done = [] {
    bg::registerAll(bg::registry());
    bg::ClassBuilder<Spinner>(bg::registry(), "BenchSpinner").field("angle", &Spinner::angle);
    return true;
  }();
  (void)done;
}

bg::Json sceneOf(int objects, bool withComponent) {
  bg::Json objs = bg::Json::array();
  for (int i = 0; i < objects; ++i) {
    bg::Json o = {{"name", "O" + std::to_string(i)}, {"position", {i * 1.0, 0.0, 0.0}}};
    if (withComponent) o["components"] = bg::Json::array({{{"class", "BenchSpinner"}}});
    else o["components"] = bg::Json::array({{{"class", "MeshRenderer"}, {"fields", {{"mesh", "box"}}}}});
    objs.push_back(o);
  }
  return {{"name", "Bench"}, {"objects", objs}};
}

// Reports nanoseconds per update call: the frame's fixed cost is spread over 10,000 calls.
void BM_FrameWith10kUpdates(benchmark::State& state) {
  ensureRegistered();
  bg::Engine engine(bg::registry());
  engine.loadSceneJson(sceneOf(10000, true), "Bench");
  engine.frame(1.0 / 60);
  for (auto _ : state) engine.frame(1.0 / 60);
  // Seconds per update call (shown with an SI prefix: "4.6n" is 4.6 ns).
  state.counters["per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith10kUpdates)->Unit(benchmark::kMicrosecond);

void BM_Load5000ObjectScene(benchmark::State& state) {
  ensureRegistered();
  const std::string text = sceneOf(5000, false).dump();
  bg::Engine engine(bg::registry());
  for (auto _ : state) {
    bg::Json doc = bg::Json::parse(text);
    engine.loadSceneJson(doc, "Bench");
  }
}
BENCHMARK(BM_Load5000ObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
