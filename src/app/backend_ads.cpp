#include "app/backends.hpp"

namespace bg {

void installAdsBackend(Engine& engine, BackendSet& set) {
  (void)engine;
  (void)set;
}

void addAdsCommands(ScenarioRunner& runner) { (void)runner; }

}  // namespace bg
