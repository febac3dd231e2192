#include "app/game.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/autopilot.hpp"
#include "app/content_dir.hpp"
#include "app/ghost.hpp"
#include "app/record.hpp"
#include "app/register.hpp"
#include "app/scenario.hpp"
#include "app/window_settings.hpp"
#include "app/window_loop.hpp"
#include "platform/crash_report.hpp"
#include "platform/data_dir.hpp"
#include "platform/file_text.hpp"
#include "platform/log.hpp"
#include "platform/memory_prefs.hpp"
#include "platform/render.hpp"
#include "platform/scene_loader.hpp"
#include "platform/sqlite/data_folder_lock.hpp"
#include "platform/sqlite/sqlite_prefs.hpp"
#include "platform/ui_ad_clearance.hpp"
#include "platform/ui_contrast.hpp"
#include "state/game_table.hpp"

namespace bg {

namespace fs = std::filesystem;

Game::Game(const Options& opts) : opts_(opts) {
  setContentDir(findContentDir(opts.contentDir, std::getenv("BUSGAME_CONTENT"), executableDir()).string());
  setGameTableFile(contentDir() + "/" + kGameTableFileName);
  // A table that cannot be read stops the game here, before any scene asks it for a number; the
  // scene check reports it among the problems it finds.
  if (!opts.checkScenes) gameTable();
  registerAll(registry());
  engine_ = std::make_unique<Engine>(registry());
  engine_->scenes().loadBuildList(contentDir() + "/scenes");
  setModelFolder(contentDir() + "/models");
  // The scene files are parsed while the splash shows, so that no load waits for its parse.
  if (!opts.checkScenes) {
    std::vector<std::string> files;
    for (const auto& name : engine_->scenes().names()) files.push_back(engine_->scenes().fileOf(name));
    prefetchSceneFiles(std::move(files));
  }
}

Game::~Game() {
  ghosts_.reset();
  recorder_.reset();
  engine_.reset();
  backends_.owned.clear();
  installPrefs(nullptr);
  installSettingsService(nullptr);
  prefs_.reset();
  lock_.reset();
  Log::get().flush();
  Log::get().openFile("");
  if (!tempDir_.empty()) {
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
  }
}

namespace {

std::string utcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return b;
}

std::uint64_t clockSeed() {
  const auto ns = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(ns) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
}

}  // namespace

void Game::setUpServices(const std::string& dataDir, bool headless) {
  DataDirs dirs = resolveDataDirs(dataDir);
  setPersistentDataPath(dirs.data);
  // One game per data folder: a second one would share the store behind the first one's back.
  // Taken before the log opens, so a refused second game leaves the first one's log alone.
  lock_ = std::make_unique<DataFolderLock>(dirs.data);
  // With the folder locked, no live process can be half-way through writing a save.
  removeStaleSaveTemps(dirs.data);
  logPath_ = dirs.state + "/busgame.log";
  const std::string header = std::string("busgame ") + BUSGAME_VERSION + ", started " + utcNow() + ", data folder " + dirs.data;
  if (!Log::get().openFile(logPath_, header)) {
    std::cerr << "busgame: cannot open the log file in " << dirs.state << "\n";
    logPath_.clear();
  }
  Log::get().setStderr(opts_.logStderr);
  installCrashHandler(dirs.state, dirs.state + "/busgame.log");
  const std::string settingsFile = settingsPath(dataDir);
  settings_ = std::make_unique<SettingsService>(
      loadSettingsReporting(settingsFile), [settingsFile](const Settings& s, std::string& error) {
        if (settingsFile.empty()) {
          error = "there is no folder for them (neither XDG_CONFIG_HOME nor HOME is set)";
          return false;
        }
        return saveSettings(settingsFile, s, error);
      });
  installSettingsService(settings_.get());
  prefs_ = SqlitePrefs::open(dirs.data + "/" + kPrefsFileName);
  installPrefs(prefs_.get());
  // Headless runs repeat themselves; a window plays a new game each time unless told otherwise.
  engine_->random().reseed(opts_.seed ? *opts_.seed : headless ? 1 : clockSeed());
  backends_.headless = headless;
  // A scenario in a window (for a screenshot) checks events as it does headless; a plain window
  // session sends them to the file only, so a long game does not keep them all.
  backends_.keepEvents = headless || !opts_.scenario.empty();
  backends_.dataDir = dirs.data;
  installPhysicsBackend(*engine_, backends_);
  installUiBackend(*engine_, backends_);
  installAdsBackend(*engine_, backends_);
}

bool Game::headlessRun() const {
  // A screenshot needs the window even when a scenario sets the scene up.
  if (!opts_.screenshot.empty()) return false;
  return opts_.headless || !opts_.scenario.empty() || !opts_.autoplay.empty();
}

bool Game::chooseDataDir(bool headless, std::string& dataDir) {
  dataDir = opts_.dataDir;
  if (!dataDir.empty()) return true;
  if (const char* env = std::getenv("BUSGAME_DATA_DIR"); env && *env) {
    dataDir = env;
    return true;
  }
  if (headless || !opts_.scenario.empty()) return makeTempDataDir(dataDir);
  return true;
}

int Game::run() {
  if (opts_.checkScenes) return checkScenes();
  // Folders of earlier runs that died before they could clean up.
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (!ec) removeStaleRunFolders(tmp.string(), "busgame-scenario-", DataFolderLock::kFileName);
  int rc = 1;
  try {
    rc = dispatch();
  } catch (...) {
    reportFailure();
    throw;
  }
  if (rc != 0) reportFailure();
  return rc;
}

std::string Game::firstScene() const { return opts_.scene.empty() ? engine_->scenes().nameAt(0) : opts_.scene; }

int Game::dispatch() {
  if (!opts_.scene.empty() && engine_->scenes().indexOf(opts_.scene) < 0) {
    std::string names;
    for (const auto& n : engine_->scenes().names()) names += (names.empty() ? "" : ", ") + n;
    std::cerr << "busgame: --scene: there is no scene " << opts_.scene << " in the build list (" << names
              << "); see 'busgame --help'\n";
    return 2;
  }
  if (!opts_.autoplay.empty() && opts_.scenario.empty()) {
    std::string dataDir;
    if (!chooseDataDir(true, dataDir)) return 2;
    setUpServices(dataDir, true);
    return runAutoplay(*engine_, opts_.autoplay, std::cout);
  }
  if (!headlessRun()) return runWindowed();
  if (!opts_.scenario.empty()) return runScenario();
  return runHeadless();
}

void Game::reportFailure() {
  Log::get().flush();
  if (engine_ && !engine_->lastLoadError().empty())
    std::cerr << "busgame: a scene could not load: " << engine_->lastLoadError() << "\n";
  if (logPath_.empty()) return;
  if (tempDir_.empty()) {
    std::cerr << "busgame: the log is in " << logPath_ << "\n";
    return;
  }
  // The temporary folder goes with the run: show its log's end now.
  std::ifstream in(logPath_);
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(line);
    if (last.size() > 20) last.pop_front();
  }
  std::cerr << "busgame: the last lines of the log (its temporary folder is removed with the run):\n";
  for (const auto& l : last) std::cerr << "  " << l << "\n";
}

int Game::runWindowed() {
  std::string dataDir;
  if (!chooseDataDir(false, dataDir)) return 2;
  setUpServices(dataDir, false);
  const Settings settings = settings_->current();
  WindowConfig config = windowConfigFor(settings, opts_);
  config.iconPath = contentDir() + "/icon.png";
  WindowSession window(*engine_, config, backends_.dataDir);
  window.setRenderOptions(opts_.quality, opts_.debugOverlay);
  std::string error;
  if (!window.open(error)) {
    std::cerr << "busgame: " << error << " (try --headless)\n";
    return 1;
  }
  // The last input is kept for bug reports; --record and F9 write the session down.
  recorder_ = std::make_unique<SessionRecorder>(*engine_);
  if (!logPath_.empty()) recorder_->enableBugReports(fs::path(logPath_).parent_path().string());
  if (!opts_.record.empty()) recorder_->recordTo(opts_.record);
  window.setRecorder(recorder_.get(), backends_.dataDir + "/recordings");
  // The best run of each level is kept, and drives alongside the next attempt as a ghost.
  ghosts_ = std::make_unique<GhostKeeper>(*engine_, backends_.dataDir + "/ghosts", recorder_.get());
  recorder_->onEvent = [g = ghosts_.get()](const std::string& name, const EventParams& params) { g->onEvent(name, params); };
  int rc = 0;
  if (!opts_.scenario.empty()) {
    rc = playScenario();
  } else {
    recorder_->sessionStart(firstScene());
    if (!engine_->loadSceneNow(firstScene())) return 1;  // reportFailure says why
  }
  // After a scenario the window's frames step at the scenario's frame time, not the wall clock's:
  // what a screenshot shows must not depend on how fast the machine draws.
  std::optional<double> fixedStep;
  if (!opts_.scenario.empty()) fixedStep = scenarioFrameTime_;
  const int windowRc = window.run(opts_.frames, opts_.screenshot, fixedStep);
  finishRecording();
  // A scenario's run is a test's: it leaves the player's settings alone.
  if (opts_.scenario.empty()) {
    std::string saveError;
    const Settings after = rememberWindow(settings_->current(), window.window().placement(), opts_);
    if (settings_->change(after, saveError) != SettingsService::Change::Kept)
      std::cerr << "busgame: the settings were not saved: " << saveError << "\n";
  }
  return rc != 0 ? rc : windowRc;
}

bool Game::makeTempDataDir(std::string& dataDir) {
  std::string tmpl = (fs::temp_directory_path() / "busgame-scenario-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::cerr << "busgame: cannot make a temporary data folder\n";
    return false;
  }
  tempDir_ = dataDir = tmpl;
  return true;
}

int Game::runHeadless() {
  std::string dataDir;
  if (!chooseDataDir(true, dataDir)) return 2;
  setUpServices(dataDir, true);
  // An autoplay run without --headless shows what happens through the log.
  if (!opts_.headless) Log::get().setStderr(true);
  if (!engine_->loadSceneNow(firstScene())) return 1;
  const double dt = 1.0 / 60.0;
  long frame = 0;
  std::uint64_t lastGeneration = engine_->sceneGeneration();
  double sceneSince = 0;
  while (true) {
    if (opts_.frames && frame >= *opts_.frames) break;
    engine_->frame(dt);
    ++frame;
    if (engine_->sceneGeneration() != lastGeneration) {
      lastGeneration = engine_->sceneGeneration();
      sceneSince = engine_->time().unscaledTime();
    }
    // Without a window nobody can press a control: stop once a scene has waited a while.
    if (!opts_.frames && engine_->time().unscaledTime() - sceneSince > 10.0) {
      Log::get().flush();
      std::cerr << "busgame: scene " << engine_->activeSceneName()
                << " is waiting for a player; stopping the headless run\n";
      break;
    }
  }
  Log::get().flush();
  return 0;
}

int Game::runScenario() {
  std::string dataDir;
  if (!chooseDataDir(true, dataDir)) return 2;
  setUpServices(dataDir, true);
  if (!opts_.record.empty()) {
    recorder_ = std::make_unique<SessionRecorder>(*engine_);
    recorder_->recordTo(opts_.record);
  }
  const int rc = playScenario();
  finishRecording();
  return rc;
}

void Game::finishRecording() {
  if (!recorder_) return;
  const std::string path = recorder_->finish();
  if (!path.empty()) std::cout << "busgame: the session is recorded in " << path << "\n";
  else if (!opts_.record.empty()) std::cerr << "busgame: nothing was recorded to " << opts_.record << "\n";
}

int Game::playScenario() {
  ScenarioRunner runner(*engine_, [this](const std::string& scene) {
    if (recorder_) recorder_->sessionStart(scene);
    std::string name = scene;
    // Test-only: a scene file path (relative to the scenario file) starts its own scene; it joins
    // the scene list under its name so that loads by that name (a restart) find it again.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
      fs::path file(name);
      // Relative to the scenario file, or else to the working folder.
      if (file.is_relative() && fs::exists(fs::path(opts_.scenario).parent_path() / file))
        file = fs::path(opts_.scenario).parent_path() / file;
      // The name its file declares (a test may stand in for a real scene), else the file's stem.
      std::string key = file.stem().string();
      std::string unread;  // an unreadable file keeps its stem; its load says what is wrong
      if (const auto doc = readJsonFile(file.string(), unread))
        if (doc->is_object() && doc->contains("name") && (*doc)["name"].is_string()) key = (*doc)["name"].get<std::string>();
      engine_->scenes().setFile(key, file.string());
      return engine_->loadSceneNow(key);
    }
    bool numeric = !scene.empty() && scene.find_first_not_of("0123456789") == std::string::npos;
    if (numeric) name = scene.size() > 9 ? std::string() : engine_->scenes().nameAt(std::atoi(scene.c_str()));
    if (name.empty()) return false;
    return engine_->loadSceneNow(name);
  });
  addPhysicsCommands(runner);
  addUiCommands(runner);
  addAdsCommands(runner);
  const int rc = runner.runFile(opts_.scenario);
  scenarioFrameTime_ = runner.frameTime();
  return rc;
}

namespace {

/// Texts too faint against what is behind them, at the reference screen size; the number found.
int reportLowContrast(Engine& scratch, const LoadedScene& scene, const std::string& file) {
  scratch.setScreenSize(1280, 720);
  Color backdrop(0.5f, 0.5f, 0.5f, 1.0f);
  if (scene.sceneData && scene.sceneData->contains("sky") && (*scene.sceneData)["sky"].is_string()) {
    auto it = scene.materials.find((*scene.sceneData)["sky"].get<std::string>());
    if (it != scene.materials.end() && it->second) backdrop = it->second->color;
  }
  const auto found = lowContrastTexts(scene.roots, backdrop);
  for (const auto& p : found) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", p.ratio);
    std::cout << file << ": " << p.path << ": text contrast " << ratio
              << ":1 against what is behind it, needs at least 4.5:1\n";
  }
  return static_cast<int>(found.size());
}

/// Controls and texts an ad would cover, on the screen shapes players use; the number found.
int reportAdOverlaps(Engine& scratch, const LoadedScene& scene, const std::string& file) {
  const std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1920, 1080}, {1280, 800}, {1024, 768}, {2560, 1080}};
  const auto found = adCoveredElements(scratch, scene.roots, sizes);
  for (const auto& p : found)
    std::cout << file << ": " << p.path << ": lies under the " << p.ad << " ad at " << p.width << "x" << p.height
              << "\n";
  return static_cast<int>(found.size());
}

}  // namespace

int Game::checkScenes() {
  int problems = 0;
  std::vector<std::string> files = opts_.checkFiles;
  const auto& lib = engine_->scenes();
  // Every scene is built from the table's numbers and the game reads them: a table it cannot use
  // is one problem of its own.
  try {
    gameTable();
  } catch (const GameTableError& e) {
    std::cout << e.what() << "\n";
    ++problems;
  }
  if (files.empty())
    for (int i = 0; i < lib.count(); ++i) files.push_back(lib.fileOf(lib.nameAt(i)));
  for (const auto& file : files) {
    // Each file on its own: whatever one throws, the next is still checked.
    try {
      Engine scratch(registry());
      SceneLoader loader(scratch);
      const LoadedScene scene = loader.loadFile(file);
      problems += reportLowContrast(scratch, scene, file);
      problems += reportAdOverlaps(scratch, scene, file);
    } catch (const SceneLoadError& e) {
      for (const auto& p : e.problems()) {
        std::cout << p.str() << "\n";
        ++problems;
      }
    } catch (const std::exception& e) {
      std::cout << file << ": /: " << e.what() << "\n";
      ++problems;
    } catch (...) {
      std::cout << file << ": /: the check failed with an unknown error\n";
      ++problems;
    }
  }
  if (problems) {
    std::cout << problems << " problem" << (problems == 1 ? "" : "s") << " in " << files.size() << " scene file"
              << (files.size() == 1 ? "" : "s") << "\n";
    // The exit code counts the problems, kept below the shell's own codes.
    return std::min(problems, 125);
  }
  std::cout << "scenes: " << files.size() << " checked, no problems\n";
  return 0;
}

}  // namespace bg
