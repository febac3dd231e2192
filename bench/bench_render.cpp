// Whole frames of the windowed game on the real levels: the gameplay scene with one level of each
// mode, a camera behind and above the route from the level's start through its checkpoints, at
// 1280 x 720 and 1920 x 1080 and each quality; the menu; a synthetic field of 2,000 boxes; and the
// gameplay scene's load without a window.
// Counters: fps_median (the figure to read), draws, instances and triangles per frame (averages),
// lp_threads (the llvmpipe threads the run asked for with LP_NUM_THREADS; 0 = all cores), cpu_ms
// (CPU time of every thread per frame: what the frame costs the machine, whatever else runs).
#include <benchmark/benchmark.h>

#include "bench_rig.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/backends.hpp"
#include "app/game.hpp"
#include "app/register.hpp"
#include "app/window_loop.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/gl/gl_renderer.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/registry.hpp"
#include "platform/render.hpp"

namespace {

using namespace bg;

struct Rig : BenchRig {
  Rig() : BenchRig("render") {}
};

struct Mode {
  const char* name;
  int level, bus;
};
const Mode kModes[] = {{"training", 1, 0}, {"school", 7, 3}, {"ambulance", 12, 4}, {"passenger", 17, 7}};
const int kSizes[][2] = {{1280, 720}, {1920, 1080}};

double lpThreads() {
  const char* t = std::getenv("LP_NUM_THREADS");
  return t ? std::atof(t) : 0.0;
}

void setStatic(const char* cls, const char* field, int value) {
  if (const ClassInfo* info = registry().find(cls))
    if (const StaticInfo* st = info->staticField(field)) st->set(Value(value));
}

// Points along the level's route: its start pose, then its checkpoints in scene order.
std::vector<Vec3> route(Engine& e, int level) {
  std::vector<Vec3> pts;
  if (Object* start = e.findPath("/StartPoses/P" + std::to_string(level))) pts.push_back(start->position());
  std::vector<Object*> stack;
  if (Object* l = e.findPath("/Levels/Level" + std::to_string(level))) stack.push_back(l);
  std::vector<Vec3> cps;
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (o->tag == "CheckPoint") cps.push_back(o->position());
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
  }
  pts.insert(pts.end(), cps.begin(), cps.end());
  return pts;
}

// n evenly spaced points along a polyline.
std::vector<Vec3> resample(const std::vector<Vec3>& pts, int n) {
  if (pts.size() < 2) return pts;
  float total = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) total += glm::length(pts[i] - pts[i - 1]);
  std::vector<Vec3> out;
  for (int k = 0; k < n; ++k) {
    float at = total * static_cast<float>(k) / static_cast<float>(n - 1);
    std::size_t i = 1;
    while (i + 1 < pts.size() && at > glm::length(pts[i] - pts[i - 1])) {
      at -= glm::length(pts[i] - pts[i - 1]);
      ++i;
    }
    const float len = std::max(glm::length(pts[i] - pts[i - 1]), 1e-3f);
    out.push_back(glm::mix(pts[i - 1], pts[i], std::min(at / len, 1.0f)));
  }
  return out;
}

struct FrameFigures {
  std::vector<double> seconds;
  double draws = 0, instances = 0, triangles = 0;
  double cpuSeconds = 0;  // every thread of the process, the renderer's included
};

// CPU time of the whole process: llvmpipe's rasterizer threads included, and far steadier than the
// wall clock on a machine others are using.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, FrameFigures& f) {
  if (f.seconds.empty()) return;
  std::sort(f.seconds.begin(), f.seconds.end());
  const double median = f.seconds[f.seconds.size() / 2];
  const double n = static_cast<double>(f.seconds.size());
  state.counters["fps_median"] = median > 0 ? 1.0 / median : 0.0;
  state.counters["draws"] = f.draws / n;
  state.counters["instances"] = f.instances / n;
  state.counters["triangles"] = f.triangles / n;
  state.counters["lp_threads"] = lpThreads();
  state.counters["cpu_ms"] = f.cpuSeconds / n * 1000.0;
}

// Whole frames of the engine with the window, as the game runs them: the window keeps one frame in
// flight (a frame is submitted only once the GL has finished the one before), so the main thread
// works out frame N+1 while the GL's threads still draw frame N. A frame's time is the interval
// from its start to the next frame's start, the last one ended by waiting for the GL to finish:
// queued frames cannot flatter the figure, and neither does a per-frame read-back the game does
// not do take the overlap away.
template <class Before> void timedFrames(benchmark::State& state, Engine& engine, WindowSession& window, Before before, FrameFigures& f) {
  const double c0 = processCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  bool first = true;
  for (auto _ : state) {
    const auto now = std::chrono::steady_clock::now();
    if (!first) f.seconds.push_back(std::chrono::duration<double>(now - start).count());
    first = false;
    start = now;
    before();
    engine.frame(1.0 / 60.0);
    const gl::RenderStats& s = window.renderStats();
    f.draws += s.draws;
    f.instances += s.instances;
    f.triangles += static_cast<double>(s.triangles);
  }
  if (first) return;
  benchmark::DoNotOptimize(gl::GlRenderer::readPixels(1, 1));
  f.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  f.cpuSeconds = processCpuSeconds() - c0;
}

void BM_Level(benchmark::State& state) {
  const Mode& mode = kModes[state.range(0)];
  const int* size = kSizes[state.range(1)];
  const auto quality = static_cast<RenderQuality>(state.range(2));
  Rig rig;
  WindowConfig config;
  config.width = size[0];
  config.height = size[1];
  WindowSession window(*rig.engine, config, rig.dir.string());
  window.setRenderOptions(qualityName(quality), false);
  std::string error;
  if (!window.open(error)) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  Engine& e = *rig.engine;
  setStatic("MenuManager", "currentLevelIndex", mode.level);
  setStatic("MenuManager", "_index", mode.bus);
  rig.prefs.setInt("SelectedLevel", mode.level);
  if (!e.loadSceneNow("GamePlayScene")) {
    state.SkipWithError("the gameplay scene does not load");
    return;
  }
  for (int i = 0; i < 10; ++i) e.frame(1.0 / 60.0);
  const std::vector<Vec3> pts = resample(route(e, mode.level), 60);
  if (pts.size() < 2) {
    state.SkipWithError("the level has no route");
    return;
  }
  // The benchmark's camera outranks the game's: the view a follow camera gives, along the route.
  Object& cam = e.createObject("BenchCamera");
  Camera& c = e.addComponent<Camera>(cam);
  c.depth = 100;
  std::size_t k = 0;
  FrameFigures f;
  timedFrames(
      state, e, window,
      [&] {
        const std::size_t i = k++ % (pts.size() - 1);
        Vec3 dir = pts[i + 1] - pts[i];
        dir.y = 0;
        dir = glm::length(dir) > 1e-3f ? glm::normalize(dir) : Vec3(0, 0, 1);
        cam.setPosition(pts[i] - dir * 12.0f + Vec3(0, 5.0f, 0));
        cam.lookAt(pts[i] + dir * 10.0f + Vec3(0, 1.0f, 0));
      },
      f);
  report(state, f);
  e.clear();
}
void LevelArgs(benchmark::internal::Benchmark* b) {
  for (int q = 0; q < 3; ++q)
    for (int s = 0; s < 2; ++s)
      for (int m = 0; m < 4; ++m) b->Args({m, s, q});
  b->ArgNames({"mode", "size", "quality"});
}
BENCHMARK(BM_Level)->Apply(LevelArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The main menu with its turning bus behind the buttons.
void BM_Menu(benchmark::State& state) {
  const auto quality = static_cast<RenderQuality>(state.range(0));
  Rig rig;
  WindowConfig config;
  WindowSession window(*rig.engine, config, rig.dir.string());
  window.setRenderOptions(qualityName(quality), false);
  std::string error;
  if (!window.open(error)) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  rig.prefs.setInt("levelZero", 1);
  if (!rig.engine->loadSceneNow("newmain")) {
    state.SkipWithError("the menu does not load");
    return;
  }
  for (int i = 0; i < 10; ++i) rig.engine->frame(1.0 / 60.0);
  FrameFigures f;
  timedFrames(state, *rig.engine, window, [] {}, f);
  report(state, f);
  rig.engine->clear();
}
BENCHMARK(BM_Menu)->DenseRange(0, 2)->ArgName("quality")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The gameplay scene loading as a headless run loads it: no window, so no model file is read (the
// window reads each the first time it draws it).
void BM_LoadGameplaySceneHeadless(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    if (!rig.engine->loadSceneNow("GamePlayScene")) {
      state.SkipWithError("the gameplay scene does not load");
      return;
    }
  }
  rig.engine->clear();
}
BENCHMARK(BM_LoadGameplaySceneHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

void buildBoxes(Engine& engine) {
  auto mat = std::make_shared<Material>();
  mat->name = "Crate";
  mat->color = {0.8f, 0.5f, 0.2f, 1};
  Object& cam = engine.createObject("Main Camera");
  cam.tag = "MainCamera";
  cam.localPosition = {0, 25, -60};
  cam.setEulerAngles({20, 0, 0});
  engine.addComponent<Camera>(cam);
  Object& sun = engine.createObject("Sun");
  sun.setEulerAngles({50, -30, 0});
  engine.addComponent<Light>(sun);
  // A 50 x 40 field of boxes in front of the camera, every one in view.
  for (int i = 0; i < 2000; ++i) {
    Object& box = engine.createObject("Box");
    box.localPosition = {static_cast<float>(i % 50 - 25) * 2.0f, 0.5f, static_cast<float>(i / 50) * 2.0f};
    engine.addComponent<MeshRenderer>(box).material = mat;
  }
  auto sky = std::make_shared<Material>();
  sky->color = {0.4f, 0.6f, 0.9f, 1};
  renderSettings().skybox = sky;
  renderSettings().fog = true;
}

void BM_Frame2000Boxes(benchmark::State& state) {
  Engine engine;
  WindowConfig config;
  WindowSession window(engine, config, ".");
  window.setRenderOptions("medium", false);
  std::string error;
  if (!window.open(error)) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  buildBoxes(engine);
  FrameFigures f;
  timedFrames(state, engine, window, [] {}, f);
  report(state, f);
  engine.clear();
  renderSettings() = RenderSettings{};
}
BENCHMARK(BM_Frame2000Boxes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
