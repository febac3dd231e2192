#include "app/backends.hpp"

namespace bg {

void installPhysicsBackend(Engine& engine, BackendSet& set) {
  (void)engine;
  (void)set;
}

void addPhysicsCommands(ScenarioRunner& runner) { (void)runner; }

}  // namespace bg
