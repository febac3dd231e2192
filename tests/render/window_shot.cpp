/*
 * Writes the scene to a temporary folder, loads it into an engine of its own, runs a window
 * session over it and reads back the PNG that the run leaves. The engine, its backends and the
 * window live in an inner scope, so they are gone before the preference store is uninstalled and
 * the folder deleted. Failures come back in the returned struct's flags and error text.
 */
#include "window_shot.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/backends.hpp"
#include "app/register.hpp"
#include "app/window_loop.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/gl/png.hpp"
#include "platform/memory_prefs.hpp"

namespace bgtest {

WindowShot drawInWindow(const nlohmann::json& scene, const char* quality, int frames, double dt, int width, int height) {
  // The final 0 keeps a value already in the environment, so a caller can choose another driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  bg::registerAll(bg::registry());
  const std::string name = scene.at("name").get<std::string>();
  const auto dir = std::filesystem::temp_directory_path() / ("busgame-window-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  bg::setPersistentDataPath(dir.string());
  const std::string file = (dir / "scene.json").string(), png = (dir / "shot.png").string();
  // The unnamed stream closes at the semicolon, so the file is complete before the engine reads
  // it.
  std::ofstream(file) << scene.dump();
  bg::MemoryPrefs prefs;
  bg::installPrefs(&prefs);
  WindowShot shot;
  {
    bg::BackendSet set;
    bg::Engine engine(bg::registry());
    engine.scenes().add(name, file);
    set.dataDir = dir.string();
    bg::installPhysicsBackend(engine, set);
    bg::installUiBackend(engine, set);
    bg::installAdsBackend(engine, set);
    bg::WindowConfig config;
    config.width = width;
    config.height = height;
    config.vsync = false;
    bg::WindowSession window(engine, config, dir.string());
    window.setRenderOptions(quality, false);
    shot.opened = window.open(shot.error);
    if (!shot.opened) {
    } else if (!engine.loadSceneNow(name)) {
      shot.error = "the scene did not load";
    } else {
      window.run(frames, png, dt);
      // A picture of another size counts as none.
      shot.ok = bg::gl::readPng(png, shot.w, shot.h, shot.rgba) && shot.w == width && shot.h == height;
      if (!shot.ok) shot.error = "no screenshot";
    }
    engine.clear();
  }
  bg::installPrefs(nullptr);
  std::filesystem::remove_all(dir);
  return shot;
}

}  // namespace bgtest
