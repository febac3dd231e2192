#pragma once
// One engine with the game's components, scenes and headless backends, as the composition root
// sets it up, on a temporary data folder named after the benchmark.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/backends.hpp"
#include "app/game.hpp"
#include "app/register.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loader.hpp"

namespace bg {

struct BenchRig {
  explicit BenchRig(const std::string& name) {
    static bool registered = false;
    if (!registered) registerAll(registry());
    registered = true;
    dir = std::filesystem::temp_directory_path() / ("busgame-bench-" + name);
    std::filesystem::create_directories(dir);
    setPersistentDataPath(dir.string());
    installPrefs(&prefs);
    engine = std::make_unique<Engine>(registry());
    engine->scenes().loadBuildList(contentDir() + "/scenes");
    // The scene files are read ahead as the game does at start-up.
    std::vector<std::string> files;
    for (const auto& n : engine->scenes().names()) files.push_back(engine->scenes().fileOf(n));
    prefetchSceneFiles(std::move(files));
    set.dataDir = dir.string();
    installPhysicsBackend(*engine, set);
    installUiBackend(*engine, set);
    installAdsBackend(*engine, set);
  }
  ~BenchRig() {
    engine->clear();
    engine.reset();
    set.owned.clear();
    installPrefs(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  MemoryPrefs prefs;
  BackendSet set;
  std::unique_ptr<Engine> engine;
};

}  // namespace bg
