#pragma once
// The composition root: chooses backends, wires services, registers components, runs the loop.
#include <memory>
#include <string>

#include "app/backends.hpp"
#include "app/content_dir.hpp"
#include "app/options.hpp"
#include "platform/engine.hpp"
#include "platform/prefs.hpp"
#include "platform/settings_service.hpp"
#include "platform/sqlite/data_folder_lock.hpp"

namespace bg {

class SessionRecorder;
class GhostKeeper;

class Game {
public:
  explicit Game(const Options& opts);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  /// Runs what the options ask for; returns the process exit code.
  int run();

  Engine& engine() { return *engine_; }

private:
  int dispatch();
  void reportFailure();
  /// The data folder of this run: --data-dir, BUSGAME_DATA_DIR, a fresh temporary folder for a
  /// headless run (never the player's), or "" for the XDG folders. False when none can be made.
  bool chooseDataDir(bool headless, std::string& dataDir);
  int runHeadless();
  int runScenario();
  int runWindowed();
  int playScenario();
  void finishRecording();
  int checkScenes();
  bool headlessRun() const;
  /// The scene a window or headless run starts in: --scene, else build index 0.
  std::string firstScene() const;
  bool makeTempDataDir(std::string& dataDir);
  void setUpServices(const std::string& dataDir, bool headless);

  Options opts_;
  std::string tempDir_;
  std::string logPath_;
  BackendSet backends_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<DataFolderLock> lock_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<SettingsService> settings_;
  std::unique_ptr<SessionRecorder> recorder_;
  std::unique_ptr<GhostKeeper> ghosts_;
  /// The frame time the last scenario ended with; the window's frames after it keep it.
  float scenarioFrameTime_ = 1.0f / 60.0f;
};

}  // namespace bg
