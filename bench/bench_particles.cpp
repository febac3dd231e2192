// What 10,000 live particles cost a frame in the window at 1280 x 720 (SDL's offscreen driver,
// llvmpipe on LP_NUM_THREADS=2 unless set): the same lit set is drawn with its emitter switched
// off and then with it holding 10,000 smoke puffs (alpha blended, soft depth fade) in view, and
// particle_ms is the difference per frame: simulation, upload and drawing together (target < 2).
// With BUSGAME_BENCH_SMOKE set the runs are short, only to prove it still works.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/backends.hpp"
#include "app/register.hpp"
#include "app/window_loop.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/particles.hpp"

using namespace bg;

namespace {

// A ground, a few boxes for the depth fade to meet, and one emitter of 10,000 long-lived puffs
// in a 24 m cloud 30 m ahead of the camera.
const char* kScene = R"({"name": "ParticleBench",
 "settings": {"materials": {"Sky": {"color": [0.5, 0.7, 0.9, 1], "unlit": true},
                             "Ground": {"color": [0.3, 0.5, 0.25, 1]}, "Box": {"color": [0.7, 0.6, 0.5, 1]}},
              "sky": "Sky"},
 "objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 6, -30], "rotation": [8, 0, 0], "components": [{"class": "Camera"}]},
  {"name": "Sun", "rotation": [50, 30, 0], "components": [{"class": "Light"}]},
  {"name": "Ground", "scale": [20, 1, 20], "components": [{"class": "MeshRenderer", "fields": {"mesh": "plane", "material": "Ground"}}]},
  {"name": "BoxA", "position": [-4, 1, 2], "scale": [3, 2, 3], "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Box"}}]},
  {"name": "BoxB", "position": [5, 1.5, -3], "scale": [2, 3, 2], "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Box"}}]},
  {"name": "Cloud", "active": false, "position": [0, 6, 0], "components": [{"class": "ParticleEmitter", "fields": {
    "rate": 0.0, "burstOnPlay": 10000, "maxParticles": 10000, "lifetimeMin": 1000.0, "lifetimeMax": 1000.0,
    "speedMin": 0.0, "speedMax": 0.3, "radius": 12.0, "startSize": 0.5, "endSize": 0.5,
    "startColor": [0.6, 0.6, 0.62, 0.5], "endColor": [0.6, 0.6, 0.62, 0.5], "blend": "alpha", "shape": "soft",
    "softness": 0.5}}]}
 ]})";

double secondsFor(WindowSession& window, long frames) {
  const auto t0 = std::chrono::steady_clock::now();
  window.run(frames, "");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TenThousandParticles(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  const bool smoke = std::getenv("BUSGAME_BENCH_SMOKE") != nullptr;
  const long frames = smoke ? 20 : 300;
  registerAll(registry());
  const auto dir = std::filesystem::temp_directory_path() / "busgame-bench-particles";
  std::filesystem::create_directories(dir);
  setPersistentDataPath(dir.string());
  const std::string sceneFile = (dir / "particle_bench.json").string();
  std::ofstream(sceneFile) << kScene;
  MemoryPrefs prefs;
  installPrefs(&prefs);
  {
    BackendSet set;
    Engine engine(registry());
    engine.scenes().add("ParticleBench", sceneFile);
    set.dataDir = dir.string();
    installPhysicsBackend(engine, set);
    installUiBackend(engine, set);
    installAdsBackend(engine, set);
    WindowConfig config;
    config.width = 1280;
    config.height = 720;
    config.vsync = false;
    WindowSession window(engine, config, dir.string());
    // The quality the game picks for llvmpipe: per-pixel light and shadows, no multisampling.
    window.setRenderOptions("medium", false);
    std::string error;
    if (!window.open(error)) {
      state.SkipWithError(("no window: " + error).c_str());
    } else if (!engine.loadSceneNow("ParticleBench")) {
      state.SkipWithError("the bench scene did not load");
    } else {
      double without = 0, with = 0;
      int live = 0;
      for (auto _ : state) {
        Object* cloud = nullptr;
        engine.forEachObject([&](Object& o) {
          if (o.name == "Cloud") cloud = &o;
        });
        cloud->setActive(false);
        window.run(10, "");
        without = secondsFor(window, frames) / static_cast<double>(frames);
        cloud->setActive(true);
        window.run(10, "");
        with = secondsFor(window, frames) / static_cast<double>(frames);
        live = cloud->getComponent<ParticleEmitter>()->liveCount();
      }
      state.counters["frame_ms_without"] = without * 1000.0;
      state.counters["frame_ms_with"] = with * 1000.0;
      state.counters["particle_ms"] = (with - without) * 1000.0;
      state.counters["particles"] = live;
      if (live != 10000) state.SkipWithError("the cloud does not hold 10,000 particles");
    }
    engine.clear();
  }
  installPrefs(nullptr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TenThousandParticles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
