// The gameplay scene in a real window on SDL's offscreen driver, as CI screenshots run it. Nothing
// there blocks a swap, so this is where a runaway frame queue shows. Counters: peak_300_MB and
// peak_3000_MB (VmHWM after 300 and after 3,000 frames; target: within 20 MB of each other),
// wall_fps (frames / wall time over the last 300 frames), overlay_fps (the rate the F10 overlay
// shows, its frame time averaged over those frames) and overlay_error (their relative difference;
// target <= 0.05); engine_fps and engine_error the same for the engine's own unsmoothed frame
// times. With BUSGAME_BENCH_SMOKE set the run is 150 frames, only to prove it still works: the
// overlay's smoothing remembers about ten frames, so a tail much shorter than 90 reads its lag
// rather than the rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/autopilot.hpp"
#include "app/backends.hpp"
#include "app/game.hpp"
#include "app/register.hpp"
#include "app/window_loop.hpp"
#include "diag/FPSDisplay.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/memory_prefs.hpp"

using namespace bg;

namespace {

void BM_OffscreenLevelFrames(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  const bool smoke = std::getenv("BUSGAME_BENCH_SMOKE") != nullptr;
  const long first = smoke ? 30 : 300, total = smoke ? 150 : 3000, tail = smoke ? 90 : 300;
  registerAll(registry());
  const auto dir = std::filesystem::temp_directory_path() / "busgame-bench-offscreen";
  std::filesystem::create_directories(dir);
  setPersistentDataPath(dir.string());
  MemoryPrefs prefs;
  installPrefs(&prefs);
  {
    BackendSet set;  // outlives the engine that uses its modules
    Engine engine(registry());
    engine.scenes().loadBuildList(contentDir() + "/scenes");
    set.dataDir = dir.string();
    installPhysicsBackend(engine, set);
    installUiBackend(engine, set);
    installAdsBackend(engine, set);
    WindowConfig config;
    WindowSession window(engine, config, dir.string());
    std::string error;
    if (!window.open(error)) {
      state.SkipWithError(("no window: " + error).c_str());
    } else if (!engine.loadSceneNow("GamePlayScene")) {
      state.SkipWithError("GamePlayScene did not load");
    } else {
      // The overlay is switched on the way a player does it: F10.
      engine.input().queueKeyTap("F10");
      using Clock = std::chrono::steady_clock;
      double peak300 = 0, peakAll = 0, wallFps = 0, overlayFps = 0, engineFps = 0;
      for (auto _ : state) {
        window.run(first, "");
        peak300 = static_cast<double>(peakMemoryKb()) / 1024.0;
        window.run(total - first - tail, "");
        // The tail is played a frame at a time so the overlay can be read after each: its reading
        // is smoothed over the last few frames, so one reading at the end would compare a dozen
        // frames against three hundred, and on a busy machine those differ for real. A frame's
        // time is taken at the start of the next one, so the readings are those of the frames
        // after the ones the wall clock times: both sides cover the same frames.
        const FPSDisplay* overlay = engine.findObjectOfType<FPSDisplay>();
        double shownFrames = 0, engineFrames = 0, wall = 0;
        const auto t0 = Clock::now();
        for (long i = 0; i <= tail; ++i) {
          window.run(1, "");
          if (i == tail - 1) wall = std::chrono::duration<double>(Clock::now() - t0).count();
          if (i == 0) continue;
          if (overlay) shownFrames += overlay->deltaTime;
          engineFrames += engine.time().unscaledDeltaTime();
        }
        peakAll = static_cast<double>(peakMemoryKb()) / 1024.0;
        wallFps = static_cast<double>(tail) / wall;
        overlayFps = shownFrames > 0 ? static_cast<double>(tail) / shownFrames : 0.0;
        engineFps = engineFrames > 0 ? static_cast<double>(tail) / engineFrames : 0.0;
      }
      state.counters["peak_300_MB"] = peak300;
      state.counters["peak_3000_MB"] = peakAll;
      state.counters["wall_fps"] = wallFps;
      state.counters["overlay_fps"] = overlayFps;
      state.counters["engine_fps"] = engineFps;
      state.counters["engine_error"] = wallFps > 0 ? std::fabs(engineFps - wallFps) / wallFps : 1.0;
      state.counters["overlay_error"] = wallFps > 0 ? std::fabs(overlayFps - wallFps) / wallFps : 1.0;
      if (overlayFps <= 0) state.SkipWithError("the frame-rate overlay did not come on");
    }
    engine.clear();
  }
  installPrefs(nullptr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OffscreenLevelFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
