// Whole frames of the windowed renderer: 2,000 boxes (one instanced call), sky, light, fog, the
// UI pass and the swap, at 1280 x 720. The "fps" counter is the figure to read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "app/window_loop.hpp"
#include "platform/gl/gl_renderer.hpp"
#include "platform/engine.hpp"
#include "platform/render.hpp"

namespace {

void buildBoxes(bg::Engine& engine) {
  auto mat = std::make_shared<bg::Material>();
  mat->name = "Crate";
  mat->color = {0.8f, 0.5f, 0.2f, 1};
  bg::Object& cam = engine.createObject("Main Camera");
  cam.tag = "MainCamera";
  cam.localPosition = {0, 25, -60};
  cam.setEulerAngles({20, 0, 0});
  engine.addComponent<bg::Camera>(cam);
  bg::Object& sun = engine.createObject("Sun");
  sun.setEulerAngles({50, -30, 0});
  engine.addComponent<bg::Light>(sun);
  // A 50 x 40 field of boxes in front of the camera, every one in view.
  for (int i = 0; i < 2000; ++i) {
    bg::Object& box = engine.createObject("Box");
    box.localPosition = {static_cast<float>(i % 50 - 25) * 2.0f, 0.5f, static_cast<float>(i / 50) * 2.0f};
    engine.addComponent<bg::MeshRenderer>(box).material = mat;
  }
  auto sky = std::make_shared<bg::Material>();
  sky->color = {0.4f, 0.6f, 0.9f, 1};
  bg::renderSettings().skybox = sky;
  bg::renderSettings().fog = true;
}

void BM_Frame2000Boxes(benchmark::State& state) {
  bg::Engine engine;
  bg::WindowConfig config;
  config.width = 1280;
  config.height = 720;
  bg::WindowSession window(engine, config, ".");
  std::string error;
  if (!window.open(error)) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  buildBoxes(engine);
  for (auto _ : state) {
    engine.frame(1.0 / 60.0);
    // Reading a pixel waits for the GL to finish, so queued frames cannot flatter the figure.
    benchmark::DoNotOptimize(bg::gl::GlRenderer::readPixels(1, 1));
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  engine.clear();
}
BENCHMARK(BM_Frame2000Boxes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
