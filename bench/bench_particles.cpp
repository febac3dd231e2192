// What particles cost a frame in the window at 1280 x 720 (SDL's offscreen driver, llvmpipe on
// LP_NUM_THREADS=2 unless set), in two parts that add up to the whole:
//
// BM_GameEffects: 10,000 live particles of the game's own effects (exhaust, wheel dust, sparks and
//   their puff, rain and spray, the gate burst, confetti, snow and glitter, their emitters copied
//   from the showcase scene) where the game shows them: on a few buses seen by the follow camera,
//   the rain around it. Emitters that only burst in the game emit steadily here at the rate that
//   keeps the same number alive, so every frame holds the same mix. Counters: particle_ms (the
//   frame with them against the frame without: simulation, upload, drawing and fill together,
//   target < 2), cpu_ms (simulation and packing into sprites on the game's thread, timed apart),
//   covered_Mpx (the sprites' squares on screen: what the rasteriser shades and blends),
//   particle_threads_ms (the same difference in the seconds all threads of the process worked:
//   the game's and llvmpipe's two; steadier than the wall clock on a busy machine).
// BM_Fill/px:N: 10,000 soft puffs all N pixels across, the same distance from the camera: how the
//   cost grows with covered pixels (ns_per_px) against what a sprite costs whatever its size.
//   (All puffs are N pixels across at the ball's centre, nearer ones larger.)
//
// BM_Headless/level:L/effects:E: the headless game (no renderer, so no particle is simulated)
//   playing level L through the autopilot, from the splash, with the shipped scenes as they are
//   (effects:1) and with every effect component taken out of them (effects:0). Wall figures on a
//   shared machine drift by more than the few percent looked for: bench/headless_effects.sh runs
//   both under callgrind and compares instruction counts. Both must play the level alike
//   (game_s: the game time the level took).
//
// With BUSGAME_BENCH_SMOKE set the runs are short, only to prove they still work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>

#include "app/autopilot.hpp"
#include "app/backends.hpp"
#include "app/content_dir.hpp"
#include "app/register.hpp"
#include "app/window_loop.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/file_text.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/particles.hpp"
#include "platform/render.hpp"

using namespace bg;
using nlohmann::json;

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kStep = 1.0 / 60.0;

// The follow camera's place behind and above the bus at the origin, looking at its roof.
json cameraObject() {
  return {{"name", "Camera"}, {"tag", "MainCamera"}, {"position", {0, 6, -14}}, {"rotation", {16, 0, 0}},
          {"components", {{{"class", "Camera"}}}}};
}

json setObjects() {
  auto box = [](const char* name, json pos, json scale, const char* mesh, const char* mat) {
    return json{{"name", name}, {"position", pos}, {"scale", scale},
                {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", mesh}, {"material", mat}}}}}}};
  };
  json out = json::array();
  out.push_back(cameraObject());
  out.push_back({{"name", "Sun"}, {"rotation", {50, 30, 0}}, {"components", {{{"class", "Light"}}}}});
  out.push_back(box("Ground", {0, 0, 0}, {20, 1, 20}, "plane", "Ground"));
  // Bus-sized blocks: what the smoke and dust meet, and what hides part of them.
  for (int i = 0; i < 4; ++i) {
    const double x = i == 0 ? 0.0 : (i % 2 ? -4.0 : 4.0), z = i * 12.0;
    out.push_back(box(("Bus" + std::to_string(i)).c_str(), {x, 1.6, z}, {2.5, 3.2, 11}, "box", "Box"));
  }
  return out;
}

json sceneWith(json objects) {
  json materials = {{"Sky", {{"color", {0.5, 0.7, 0.9, 1}}, {"unlit", true}}},
                    {"Ground", {{"color", {0.3, 0.5, 0.25, 1}}}},
                    {"Box", {{"color", {0.7, 0.6, 0.5, 1}}}}};
  return {{"name", "ParticleBench"}, {"settings", {{"materials", materials}, {"sky", "Sky"}}}, {"objects", objects}};
}

// The fields of the showcase's emitters, by the path of their object under the effect list.
std::map<std::string, json> showcaseEmitters() {
  std::map<std::string, json> out;
  std::string error;
  auto scene = readJsonFile(contentDir() + "/scenes/Effects.json", error);
  if (!scene) return out;
  std::function<void(const json&, const std::string&)> walk = [&](const json& o, const std::string& path) {
    const std::string here = path.empty() ? o.value("name", "") : path + "/" + o.value("name", "");
    for (const json& c : o.value("components", json::array()))
      if (c.value("class", "") == "ParticleEmitter") out[here] = c.value("fields", json::object());
    for (const json& k : o.value("children", json::array())) walk(k, here);
  };
  for (const json& o : (*scene)["objects"]) walk(o, "");
  return out;
}

// One kind of effect in the mix: the showcase emitter, how many particles of it live, where.
struct Share {
  const char* emitter;
  int live;
  std::vector<std::array<double, 3>> at;
};

// The mix: what a busy moment of a level holds, scaled up to 10,000. Smoke and dust on four buses
// (the player's nearest), sparks on a hit ahead, rain around the camera and spray off the wheels,
// a gate passed ahead, the confetti thrown over the player's bus with the festive snow and glitter.
const std::vector<Share>& mix() {
  static const std::vector<Share> m = {
      {"Showcase/Effects/Exhaust", 1200, {{0.85, 0.45, -5.6}, {-3.15, 0.45, 6.4}, {4.85, 0.45, 18.4}, {-3.15, 0.45, 30.4}}},
      {"Showcase/Effects/WheelDust/Rear", 1600,
       {{-1.15, 0.1, -3.6}, {1.15, 0.1, -3.6}, {-5.15, 0.1, 8.4}, {-2.85, 0.1, 8.4}, {2.85, 0.1, 20.4},
        {5.15, 0.1, 20.4}, {-5.15, 0.1, 32.4}, {-2.85, 0.1, 32.4}}},
      {"Showcase/Effects/Sparks/Sparks", 600, {{-1.35, 0.8, 6.5}}},
      {"Showcase/Effects/Sparks/Puff", 200, {{-1.35, 0.8, 6.5}}},
      {"Showcase/Effects/Rain/Drops", 3000, {{0, 12, -6}}},
      {"Showcase/Effects/Rain/Spray0", 400, {{-1.25, 0.15, -3.6}, {1.25, 0.15, -3.6}, {-1.25, 0.15, 3.6}, {1.25, 0.15, 3.6}}},
      {"Showcase/Effects/GateBurst/Burst", 300, {{0, 3, 24}}},
      {"Showcase/Effects/FestiveConfetti/Confetti", 1200, {{0, 0, 0}}},
      {"Showcase/Effects/FestiveConfetti/Snow", 1000, {{0, 14, 0}}},
      {"Showcase/Effects/FestiveConfetti/Glitter", 500, {{0, 0, 0}}},
  };
  return m;
}

// The emitters of the mix as scene objects, each emitting steadily at the rate that keeps its
// share alive (rate times mean life), its looks and motion as they are.
json mixObjects(std::string& error) {
  const auto emitters = showcaseEmitters();
  json out = json::array();
  for (const Share& s : mix()) {
    auto it = emitters.find(s.emitter);
    if (it == emitters.end()) {
      error = std::string("no emitter ") + s.emitter + " in the showcase";
      return out;
    }
    for (std::size_t i = 0; i < s.at.size(); ++i) {
      json f = it->second;
      const double lifeMin = f.value("lifetimeMin", 1.0), lifeMax = f.value("lifetimeMax", 2.0);
      const double live = static_cast<double>(s.live) / static_cast<double>(s.at.size());
      f["playing"] = true;
      f["rate"] = live / (0.5 * (lifeMin + lifeMax));
      f["burstOnPlay"] = static_cast<int>(live);  // full from the first frame
      f["maxParticles"] = static_cast<int>(live);
      // The game's live multipliers at full throttle and speed (exhaust, dust, spray).
      f["rateScale"] = 1.0;
      const auto& p = s.at[i];
      const std::string path = s.emitter;
      out.push_back({{"name", "Fx" + path.substr(path.rfind('/') + 1) + "_" + std::to_string(i)},
                     {"position", {p[0], p[1], p[2]}},
                     {"components", {{{"class", "ParticleEmitter"}, {"fields", f}}}}});
    }
  }
  return out;
}

// 10,000 soft puffs `pixels` across at 30 m, in a 20 m ball around that distance (nearer ones
// larger: covered_Mpx counts what they really cover).
json fillObjects(double pixels) {
  const double ppm = 0.5 * kHeight / std::tan(glm::radians(30.0));  // 60 degrees of view
  const double distance = 30.0;
  const double size = pixels * distance / ppm;
  json f = {{"rate", 0.0}, {"burstOnPlay", 10000}, {"maxParticles", 10000}, {"lifetimeMin", 1000.0},
            {"lifetimeMax", 1000.0}, {"speedMin", 0.0}, {"speedMax", 0.0}, {"radius", 10.0},
            {"startSize", size}, {"endSize", size}, {"startColor", {0.6, 0.6, 0.62, 0.5}},
            {"endColor", {0.6, 0.6, 0.62, 0.5}}, {"blend", "alpha"}, {"shape", "soft"}, {"softness", 0.5}};
  json cam = cameraObject();
  cam["position"] = {0, 6, -distance};
  cam["rotation"] = {0, 0, 0};
  json out = json::array();
  out.push_back(cam);
  out.push_back({{"name", "Sun"}, {"rotation", {50, 30, 0}}, {"components", {{{"class", "Light"}}}}});
  out.push_back({{"name", "Ground"}, {"scale", {20, 1, 20}},
                 {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", "plane"}, {"material", "Ground"}}}}}}});
  out.push_back({{"name", "Fx0"}, {"position", {0, 6, 0}},
                 {"components", {{{"class", "ParticleEmitter"}, {"fields", f}}}}});
  return out;
}

struct Figures {
  double without = 0, with = 0, cpu = 0, coveredPx = 0;
  double sim = 0, pack = 0;  // the game thread's two shares of cpu
  double cpuWithout = 0, cpuWith = 0;  // every thread's seconds a frame
  std::map<std::string, double> byEffect;  // covered pixels by the effect's name
  long live = 0;
  long quads = 0;  // sprites drawn as quads (the rest are points)
};

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wall seconds for the frames; `cpu` gets the seconds of every thread of the process (the game's
// and llvmpipe's), which others' load on the machine stretches far less than the wall clock.
double secondsFor(WindowSession& window, long frames, double& cpu) {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = processSeconds();
  window.run(frames, "", kStep);
  cpu = processSeconds() - c0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<ParticleEmitter*> benchEmitters(Engine& engine) {
  std::vector<ParticleEmitter*> out;
  engine.forEachObject([&](Object& o) {
    if (o.name.rfind("Fx", 0) == 0)
      if (auto* e = o.getComponent<ParticleEmitter>()) out.push_back(e);
  });
  return out;
}

// The sprites the renderer would send this frame, and the screen they cover.
double coveredPixels(Engine& engine, const std::vector<ParticleEmitter*>& emitters, std::vector<ParticleSprite>& points,
                     std::vector<ParticleSprite>& quads, std::map<std::string, double>* byEffect = nullptr,
                     long* quadCount = nullptr) {
  Camera* cam = activeCamera(engine);
  if (!cam) return 0;
  const float aspect = static_cast<float>(kWidth) / kHeight;
  const glm::mat4 proj = projectionMatrix(*cam, aspect);
  const glm::mat4 view = viewMatrix(cam->object());
  SpriteView sv;
  sv.viewProj = proj * view;
  sv.pixelsPerMetre = proj[1][1] * 0.5f * kHeight;
  sv.width = kWidth;
  sv.height = kHeight;
  sv.nearClip = cam->nearClip;
  double covered = 0;
  std::vector<ParticleDraw> draws;
  collectParticleDraws(engine, draws);
  for (const ParticleDraw& d : draws) {
    points.clear();
    quads.clear();
    packSprites(d, sv, points, quads);
    if (std::find(emitters.begin(), emitters.end(), d.emitter) == emitters.end()) continue;
    if (quadCount) *quadCount += static_cast<long>(quads.size());
    const std::string& name = d.emitter->object().name;
    double& mine = byEffect ? (*byEffect)[name.substr(2, name.rfind('_') - 2)] : covered;
    const double before = covered;
    for (const auto* list : {&points, &quads})
      for (const ParticleSprite& s : *list) {
        const glm::vec4 c = sv.viewProj * glm::vec4(s.position, 1.0f);
        const float px = s.size * (d.emitter->shape == ParticleShape::Flake ? 1.42f : 1.0f) * sv.pixelsPerMetre / c.w;
        const float x = (c.x / c.w * 0.5f + 0.5f) * kWidth, y = (c.y / c.w * 0.5f + 0.5f) * kHeight;
        const float w = std::max(0.0f, std::min<float>(x + px / 2, kWidth) - std::max(x - px / 2, 0.0f));
        const float h = std::max(0.0f, std::min<float>(y + px / 2, kHeight) - std::max(y - px / 2, 0.0f));
        covered += static_cast<double>(w) * h;
      }
    if (byEffect) mine += covered - before;
  }
  return covered;
}

// Runs the scene with the bench's emitters off and then on, and times the game's own share of
// the particles (one step of every emitter and its packing) apart.
Figures measure(benchmark::State& state, const json& scene) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  const bool smoke = std::getenv("BUSGAME_BENCH_SMOKE") != nullptr;
  const char* frameText = std::getenv("BUSGAME_BENCH_FRAMES");
  const long frames = smoke ? 10 : frameText ? std::atol(frameText) : 30;
  static bool registered = false;
  if (!registered) registerAll(registry());
  registered = true;
  const auto dir = std::filesystem::temp_directory_path() / "busgame-bench-particles";
  std::filesystem::create_directories(dir);
  setPersistentDataPath(dir.string());
  const std::string sceneFile = (dir / "particle_bench.json").string();
  std::ofstream(sceneFile) << scene.dump();
  MemoryPrefs prefs;
  installPrefs(&prefs);
  Figures fig;
  {
    BackendSet set;
    Engine engine(registry());
    engine.scenes().add("ParticleBench", sceneFile);
    set.dataDir = dir.string();
    installPhysicsBackend(engine, set);
    installUiBackend(engine, set);
    installAdsBackend(engine, set);
    WindowConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.vsync = false;
    WindowSession window(engine, config, dir.string());
    // The quality the game picks for llvmpipe: per-pixel light and shadows, no multisampling.
    const char* quality = std::getenv("BUSGAME_BENCH_QUALITY");
    window.setRenderOptions(quality ? quality : "medium", false);
    std::string error;
    if (!window.open(error)) {
      state.SkipWithError(("no window: " + error).c_str());
    } else if (!engine.loadSceneNow("ParticleBench")) {
      state.SkipWithError("the bench scene did not load");
    } else {
      std::vector<ParticleEmitter*> emitters = benchEmitters(engine);
      for (auto _ : state) {
        // Rounds of each, the quickest of them kept: the machine is shared, and a busy moment
        // of someone else's should not land on one side only.
        const int rounds = smoke ? 1 : 5;
        fig.without = fig.with = fig.cpuWithout = fig.cpuWith = 1e9;
        const double n = static_cast<double>(frames);
        for (int r = 0; r < rounds; ++r) {
          double cpu = 0;
          for (ParticleEmitter* e : emitters) e->object().setActive(false);
          window.run(3, "", kStep);
          fig.without = std::min(fig.without, secondsFor(window, frames, cpu) / n);
          fig.cpuWithout = std::min(fig.cpuWithout, cpu / n);
          for (ParticleEmitter* e : emitters) e->object().setActive(true);
          window.run(30, "", kStep);
          fig.with = std::min(fig.with, secondsFor(window, frames, cpu) / n);
          fig.cpuWith = std::min(fig.cpuWith, cpu / n);
        }
        fig.live = 0;
        for (ParticleEmitter* e : emitters) fig.live += e->liveCount();
        std::vector<ParticleSprite> points, quads;
        fig.coveredPx = coveredPixels(engine, emitters, points, quads, &fig.byEffect, &fig.quads);
        // The game's thread: every emitter's step and its sprites, as in a frame.
        const int reps = smoke ? 5 : 60;
        std::vector<ParticleDraw> draws;
        using Clock = std::chrono::steady_clock;
        Clock::duration sim{}, pack{};
        for (int r = 0; r < reps; ++r) {
          const auto t0 = Clock::now();
          for (ParticleEmitter* e : emitters) e->step(static_cast<float>(kStep));
          const auto t1 = Clock::now();
          coveredPixels(engine, {}, points, quads);
          pack += Clock::now() - t1;
          sim += t1 - t0;
        }
        fig.sim = std::chrono::duration<double>(sim).count() / reps;
        fig.pack = std::chrono::duration<double>(pack).count() / reps;
        fig.cpu = fig.sim + fig.pack;
      }
    }
    engine.clear();
  }
  installPrefs(nullptr);
  std::filesystem::remove_all(dir);
  state.counters["frame_ms_without"] = fig.without * 1000.0;
  state.counters["frame_ms_with"] = fig.with * 1000.0;
  state.counters["particle_ms"] = (fig.with - fig.without) * 1000.0;
  state.counters["cpu_ms"] = fig.cpu * 1000.0;
  state.counters["sim_ms"] = fig.sim * 1000.0;
  state.counters["pack_ms"] = fig.pack * 1000.0;
  state.counters["particle_threads_ms"] = (fig.cpuWith - fig.cpuWithout) * 1000.0;
  state.counters["covered_Mpx"] = fig.coveredPx / 1e6;
  state.counters["particles"] = static_cast<double>(fig.live);
  state.counters["quads"] = static_cast<double>(fig.quads);
  return fig;
}

void BM_GameEffects(benchmark::State& state) {
  std::string error;
  json objects = setObjects();
  for (json& o : mixObjects(error)) objects.push_back(o);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    for (auto _ : state) {
    }
    return;
  }
  const Figures f = measure(state, sceneWith(objects));
  for (const auto& [name, px] : f.byEffect) state.counters["Mpx_" + name] = px / 1e6;
  // Rates keep the mix near 10,000; a fresh burst or a death more or less is no fault.
  if (f.live < 9000 || f.live > 10000) state.SkipWithError("the mix does not hold about 10,000 particles");
}
BENCHMARK(BM_GameEffects)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Fill(benchmark::State& state) {
  const Figures f = measure(state, sceneWith(fillObjects(static_cast<double>(state.range(0)))));
  state.counters["ns_per_px"] = f.coveredPx > 0 ? (f.with - f.without) * 1e9 / f.coveredPx : 0.0;
  if (f.live != 10000) state.SkipWithError("the sheet does not hold 10,000 particles");
}
BENCHMARK(BM_Fill)->ArgName("px")->Arg(2)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1);

// The classes that make up the effects: the emitters and every component that drives them.
const std::set<std::string> kEffectClasses = {"ParticleEmitter", "ExhaustSmoke", "WheelDust", "CollisionSparks",
                                              "GateBurst", "LevelConfetti", "FlashingGlow", "Weather"};

// Kept in file order: the loader reads fields and objects in the order the scene lists them.
using ordered = nlohmann::ordered_json;

void stripEffects(ordered& o) {
  if (o.contains("components")) {
    ordered kept = ordered::array();
    for (ordered& c : o["components"])
      if (!kEffectClasses.count(c.value("class", ""))) kept.push_back(c);
    o["components"] = kept;
  }
  if (o.contains("children"))
    for (ordered& k : o["children"]) stripEffects(k);
}

// The shipped scenes copied to `to`, without their effect components when `effects` is false.
bool copyScenes(const std::filesystem::path& to, bool effects, std::string& error) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(contentDir() + "/scenes")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    ordered scene = ordered::parse(in, nullptr, false);
    if (scene.is_discarded()) {
      error = entry.path().string() + " is not valid JSON";
      return false;
    }
    if (!effects && scene.contains("objects")) {
      for (ordered& o : scene["objects"]) stripEffects(o);
      if (scene.contains("templates"))
        for (auto& [name, t] : scene["templates"].items()) stripEffects(t);
    }
    std::ofstream(to / entry.path().filename()) << scene.dump();
  }
  return true;
}

void BM_Headless(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool effects = state.range(1) != 0;
  static bool registered = false;
  if (!registered) registerAll(registry());
  registered = true;
  const auto dir = std::filesystem::temp_directory_path() / ("busgame-bench-headless-effects-" + std::to_string(effects));
  std::string error;
  if (!copyScenes(dir / "scenes", effects, error)) {
    state.SkipWithError(("the scenes could not be copied: " + error).c_str());
    for (auto _ : state) {
    }
    return;
  }
  setPersistentDataPath(dir.string());
  // The models stay in the content folder; only the scenes are copied.
  setModelFolder(contentDir() + "/models");
  MemoryPrefs prefs;
  installPrefs(&prefs);
  AutoplayFigures f;
  double wall = 0;
  {
    BackendSet set;
    Engine engine(registry());
    engine.scenes().loadBuildList((dir / "scenes").string());
    set.dataDir = dir.string();
    installPhysicsBackend(engine, set);
    installUiBackend(engine, set);
    installAdsBackend(engine, set);
    for (auto _ : state) {
      std::ostringstream out;
      const auto t0 = std::chrono::steady_clock::now();
      if (runAutoplay(engine, std::to_string(level), out, &f) != 0) {
        std::fprintf(stderr, "%s", out.str().c_str());
        state.SkipWithError("the level was not completed");
      }
      wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    engine.clear();
  }
  installPrefs(nullptr);
  setModelFolder("");
  std::filesystem::remove_all(dir);
  state.counters["wall_s"] = wall;
  state.counters["game_s"] = f.gameplayGameSeconds;
  state.counters["frame_wall_s"] = f.frameWallSeconds;
}
BENCHMARK(BM_Headless)
    ->ArgNames({"level", "effects"})
    ->ArgsProduct({{2, 7, 12, 17}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
