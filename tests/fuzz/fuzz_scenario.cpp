// Feeds arbitrary scenario scripts to the runner on a headless game: every outcome is an exit code
// of 0, 1 or 2, never a crash or a hang. Scripts that ask for more frames than a fuzzing run can
// afford are skipped (their bounds are the runner's business, checked by the hostile input tests).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/backends.hpp"
#include "app/register.hpp"
#include "app/scenario.hpp"
#include "platform/analytics.hpp"
#include "platform/app_services.hpp"
#include "platform/data_dir.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/value.hpp"

namespace {

std::string g_content, g_tests, g_data;

// Frames a script would run, roughly; large when it asks for many.
double frameCost(const std::string& text) {
  int errLine = 0;
  std::vector<bg::ScenarioLine> lines;
  try {
    lines = bg::parseScenario(text, errLine);
  } catch (const std::exception&) {
    return 0;
  }
  double frameTime = 1.0 / 60.0, cost = 0;
  auto num = [](const bg::ScenarioLine& l, std::size_t i) {
    try {
      return i < l.words.size() ? bg::parse::number(l.words[i].text) : 0.0;
    } catch (const std::exception&) {
      return 0.0;
    }
  };
  for (const auto& l : lines) {
    const std::string& c = l.words[0].text;
    cost += 3;
    if (c == "frames") cost += num(l, 1);
    else if (c == "wait" || c == "within") cost += num(l, 1) / frameTime;
    else if (c == "frame-time" && num(l, 1) > 0) frameTime = num(l, 1);
    else if (c == "start" || c == "restart") cost += 20;
  }
  return cost;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bg::registerAll(bg::registry());
  const char* content = std::getenv("BUSGAME_CONTENT");
  g_content = content ? content : "content";
  const char* tests = std::getenv("BUSGAME_FUZZ_TESTS");
  g_tests = tests ? tests : "tests";
  g_data = (std::filesystem::temp_directory_path() / "busgame-fuzz-scenario").string();
  std::filesystem::create_directories(g_data);
  bg::setPersistentDataPath(g_data);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (frameCost(text) > 400) return 0;
  bg::MemoryPrefs prefs;
  bg::installPrefs(&prefs);
  bg::RecordingAppServices app;
  bg::installApp(&app);
  int rc = 0;
  {
    bg::BackendSet backends;  // outlives the engine, as in the game
    bg::Engine engine(bg::registry());
    engine.scenes().loadBuildList(g_content + "/scenes");
    // The game's large scenes stand in as the small test scenes of the same names, so that a run
    // costs milliseconds and the fuzzer explores the language rather than the loading of levels.
    for (const auto& [name, file] : {std::pair{"GamePlayScene", "level_play"}, {"GamePlayScene01", "theme_gameplay01"},
                                     {"MainMenu", "menu_test"}, {"newmain", "menu_festive_test"}})
      engine.scenes().setFile(name, g_tests + "/scenes/" + file + ".json");
    for (const char* name : {"core_counter", "core_gate", "physics_yard", "mechanics_route", "mechanics_stops"})
      engine.scenes().setFile(name, g_tests + "/scenes/" + std::string(name) + ".json");
    backends.headless = true;
    backends.dataDir = g_data;
    bg::installPhysicsBackend(engine, backends);
    bg::installUiBackend(engine, backends);
    bg::ScenarioRunner runner(engine, [&engine](const std::string& scene) {
      // Build-list scenes by name or index only: a script here reads no other file.
      if (!scene.empty() && scene.find_first_not_of("0123456789") == std::string::npos)
        return scene.size() < 4 && engine.loadSceneNow(engine.scenes().nameAt(std::atoi(scene.c_str())));
      return engine.scenes().indexOf(scene) >= 0 && engine.loadSceneNow(scene);
    });
    bg::addPhysicsCommands(runner);
    bg::addUiCommands(runner);
    rc = runner.runText(text, "fuzz.scen");
    bg::Log::get().clearMemory();
  }
  bg::installApp(nullptr);
  bg::installPrefs(nullptr);
  if (rc < 0 || rc > 2) __builtin_trap();
  return 0;
}
