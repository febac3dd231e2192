#pragma once
// The best run of each level, kept in the data folder (ghosts/level-N.track: the path the bus took;
// ghosts/level-N.scen: the inputs of that run as a scenario), and the ghost bus that drives it
// alongside the player on the next attempt of the level.
#include <string>

#include "gameplay/GhostTrack.hpp"
#include "platform/analytics.hpp"
#include "platform/engine.hpp"
#include "platform/module.hpp"

namespace bg {

class SessionRecorder;

class GhostKeeper : public EngineModule {
public:
  /// folder: where the runs are kept; recorder: the session's input (for the run's scenario), or nullptr.
  GhostKeeper(Engine& engine, std::string folder, SessionRecorder* recorder);
  ~GhostKeeper() override;
  GhostKeeper(const GhostKeeper&) = delete;
  GhostKeeper& operator=(const GhostKeeper&) = delete;

  /// The game's analytics events: a level's start names it, its completion ends the run.
  void onEvent(const std::string& name, const EventParams& params);

  void beginFrame(Engine& engine) override;
  void sceneUnloading(Engine& engine) override;
  void sceneLoaded(Engine& engine) override;
  void endFrame(Engine& engine) override;

  std::string trackPath(int level) const;
  std::string inputsPath(int level) const;

private:
  void spawnGhost(Engine& engine, const Object& bus, const GhostTrack& best);

  Engine& engine_;
  std::string folder_;
  SessionRecorder* recorder_;
  int pendingLevel_ = -1;   // named by the last level start
  int level_ = -1;          // the level being played, -1 outside one
  bool running_ = false;    // the bus is there and its path is being kept
  std::uint64_t busId_ = 0;
  double startTime_ = 0, lastSample_ = -1;
  GhostTrack run_;
  // The ghost of the best run, a root of the running scene (gone with it), and its clock.
  Object* ghost_ = nullptr;
  GhostTrack best_;
  double ghostStart_ = 0;
};

}  // namespace bg
