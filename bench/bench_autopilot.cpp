// The autopilot playing real levels headlessly (from the splash through the menus), and the load
// of the gameplay scene. Counters: game_s_per_s (target >= 300), physics_s and rest_s inside the
// gameplay frames (target: rest <= physics), peak_MB (VmHWM, target < 150).
#include <benchmark/benchmark.h>

#include "bench_rig.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/autopilot.hpp"
#include "app/backends.hpp"
#include "app/game.hpp"
#include "app/register.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/file_text.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/scene_loader.hpp"

using namespace bg;

namespace {

struct Rig : BenchRig {
  Rig() : BenchRig("autopilot") {}
};

void BM_AutoplayLevel(benchmark::State& state) {
  Rig rig;
  AutoplayFigures total;
  int failures = 0;
  for (auto _ : state) {
    rig.prefs = MemoryPrefs();  // a fresh player every time, in a freshly started game
    rig.engine->time().timeScale = 1.0f;
    rig.engine->masterVolume = 1.0f;
    std::ostringstream out;
    AutoplayFigures f;
    if (runAutoplay(*rig.engine, std::to_string(state.range(0)), out, &f) != 0) {
      ++failures;
      std::fprintf(stderr, "%s", out.str().c_str());
    }
    total.gameplayGameSeconds += f.gameplayGameSeconds;
    total.gameplayWallSeconds += f.gameplayWallSeconds;
    total.physicsWallSeconds += f.physicsWallSeconds;
    total.frameWallSeconds += f.frameWallSeconds;
    total.loadWallSecondsMax = std::max(total.loadWallSecondsMax, f.loadWallSecondsMax);
  }
  if (failures) state.SkipWithError("a level was not completed");
  state.counters["game_s_per_s"] = total.gameplayGameSeconds / std::max(1e-9, total.gameplayWallSeconds);
  state.counters["physics_s"] = total.physicsWallSeconds;
  state.counters["rest_s"] = total.frameWallSeconds - total.physicsWallSeconds;
  state.counters["load_frame_ms"] = total.loadWallSecondsMax * 1000.0;
  state.counters["peak_MB"] = static_cast<double>(peakMemoryKb()) / 1024.0;
}
// One level of each mode, one play each: a second play in the same engine after an ambulance level
// stays on the splash (state left over in the engine; under investigation).
BENCHMARK(BM_AutoplayLevel)->Arg(2)->Arg(7)->Arg(12)->Arg(17)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every level in one run, as `busgame --autoplay all` plays them (the process, loads included).
// Counters: play_x is game time over the wall time of the play frames alone (target >= 1000),
// pilot_x the same with the autopilot's own decisions, run_x the whole run with menus and loads;
// rest_per_physics is everything in a play frame outside the physics step (the engine, the game's
// code, its ray queries, the autopilot) over the step; bench/frame_split.sh tells the game's own
// code from the engine's and from Bullet's.
void BM_AutoplayAll(benchmark::State& state) {
  Rig rig;
  AutoplayFigures f;
  double wall = 0;
  for (auto _ : state) {
    rig.prefs = MemoryPrefs();
    std::ostringstream out;
    const auto t0 = std::chrono::steady_clock::now();
    if (runAutoplay(*rig.engine, "all", out, &f) != 0) {
      std::fprintf(stderr, "%s", out.str().c_str());
      state.SkipWithError("a level was not completed");
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double rest = f.frameWallSeconds - f.physicsWallSeconds;
  state.counters["play_x"] = f.gameplayGameSeconds / std::max(1e-9, f.frameWallSeconds);
  state.counters["pilot_x"] = f.gameplayGameSeconds / std::max(1e-9, f.gameplayWallSeconds);
  state.counters["run_x"] = f.gameplayGameSeconds / std::max(1e-9, wall);
  state.counters["physics_s"] = f.physicsWallSeconds;
  state.counters["rest_s"] = rest;
  state.counters["rest_per_physics"] = rest / std::max(1e-9, f.physicsWallSeconds);
  state.counters["peak_MB"] = static_cast<double>(peakMemoryKb()) / 1024.0;
}
BENCHMARK(BM_AutoplayAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadGamePlayScene(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    if (!rig.engine->loadSceneNow("GamePlayScene")) state.SkipWithError("GamePlayScene did not load");
    rig.engine->frame(0.02);  // start-up of its components: part of the load a player waits for
  }
  state.counters["peak_MB"] = static_cast<double>(peakMemoryKb()) / 1024.0;
}
BENCHMARK(BM_LoadGamePlayScene)->Unit(benchmark::kMillisecond);

// The parse of the gameplay scene's file alone: what the read-ahead at start-up spends on it, and
// what a load would add if it came before the read-ahead had reached the file.
void BM_ParseGamePlayScene(benchmark::State& state) {
  Rig rig;
  std::string text;
  if (readFileText(rig.engine->scenes().fileOf("GamePlayScene"), text) != FileRead::Read) {
    state.SkipWithError("cannot read the GamePlayScene file");
    return;
  }
  for (auto _ : state) {
    Json doc = parseSceneJson(text, "GamePlayScene");
    benchmark::DoNotOptimize(doc);
    state.PauseTiming();  // the parsed scenes are kept, not freed after each load
    doc = Json();
    state.ResumeTiming();
  }
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseGamePlayScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
