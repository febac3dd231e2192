#pragma once
// Backends chosen by the composition root, one installer per subsystem, and the scenario
// commands each subsystem brings.
#include <memory>
#include <string>
#include <vector>

#include "app/scenario.hpp"
#include "platform/engine.hpp"

namespace bg {

struct BackendSet {
  bool headless = true;
  /// Keep every analytics event in memory, for a scenario's expectations to read back.
  bool keepEvents = true;
  std::string dataDir;
  /// Owned modules and services; destroyed in reverse order after the engine is cleared.
  std::vector<std::shared_ptr<void>> owned;
  template <class T, class... A> T& make(A&&... args) {
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    owned.push_back(p);
    return *p;
  }
};

/// Physics, vehicle and navigation modules.
void installPhysicsBackend(Engine& engine, BackendSet& set);
/// UI events, audio device, application services.
void installUiBackend(Engine& engine, BackendSet& set);
/// The simulated ad network and the analytics sink.
void installAdsBackend(Engine& engine, BackendSet& set);

void addPhysicsCommands(ScenarioRunner& runner);
void addUiCommands(ScenarioRunner& runner);
void addAdsCommands(ScenarioRunner& runner);

}  // namespace bg
