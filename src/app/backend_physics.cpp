/*
 * Creates the Bullet physics and Detour navigation modules, registers them with the engine, and
 * adds scenario commands that fake contacts and check rigid bodies. The commands find the physics
 * through Physics::world() when they run, so installPhysicsBackend has to come before the scenario
 * is played. BackendSet owns both modules; the engine gets plain pointers.
 */
#include "app/backends.hpp"

#include "platform/bullet/bullet_physics.hpp"
#include "platform/detour/detour_navigation.hpp"
#include "platform/physics.hpp"

namespace bg {

void installPhysicsBackend(Engine& engine, BackendSet& set) {
  auto& physics = set.make<BulletPhysics>(engine);
  engine.addModule(&physics);
  Physics::install(&physics);
  auto& navigation = set.make<DetourNavigation>(engine);
  engine.addModule(&navigation);
}

namespace {

// A null world and a world of another type both give a null cast, and so the same error, which
// names the command.
BulletPhysics& physicsOf(const ScenarioLine& l) {
  auto* p = dynamic_cast<BulletPhysics*>(Physics::world());
  if (!p) throw ScenarioError(l.words[0].text + " needs the physics subsystem, which this build does not have");
  return *p;
}

// A hidden stand-in for the other party of a scripted contact; it never touches anything itself.
Collider& standIn(Engine& engine, const std::string& tag, bool body) {
  // Each contact command creates a fresh object; nothing here removes it afterwards.
  Object& o = engine.createObject("Scripted contact " + tag);
  o.tag = tag;
  // Switched off before the components are added, so that they join an object that is already
  // inactive.
  o.setActive(false);
  if (body) engine.addComponent<Rigidbody>(o);
  return engine.addComponent<BoxCollider>(o);
}

// A missing body is reported as a failed expectation, not as a mistake in the scenario's wording.
Rigidbody& bodyOn(Object& o) {
  auto* rb = o.getComponent<Rigidbody>();
  if (!rb) throw ScenarioFailure(o.path() + " to have a Rigidbody", "none");
  return *rb;
}

}  // namespace

void addPhysicsCommands(ScenarioRunner& runner) {
  auto contact = [](bool trigger) {
    return [trigger](ScenarioRunner& r, const ScenarioLine& l) {
      ScenarioRunner::argCount(l, 2, 2);
      r.requireStarted(l);
      BulletPhysics& physics = physicsOf(l);
      Object& target = r.resolveRef(l.words[1]);
      physics.injectContact(target, standIn(r.engine(), l.words[2].text, !trigger), trigger);
    };
  };
  runner.addCommand("enter", contact(true), false);
  runner.addCommand("collide", contact(false), false);
  runner.addCommand(
      "expect-kinematic",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 2, 2);
        Object& o = r.resolveRef(l.words[1]);
        const bool want = ScenarioRunner::parseBool(l.words[2]);
        const bool got = bodyOn(o).isKinematic();
        if (got != want)
          throw ScenarioFailure(o.path() + " kinematic " + (want ? "true" : "false"), got ? "true" : "false");
      },
      true);
  runner.addCommand(
      "expect-frozen",
      [](ScenarioRunner& r, const ScenarioLine& l) {
        ScenarioRunner::argCount(l, 2, 2);
        Object& o = r.resolveRef(l.words[1]);
        const bool want = ScenarioRunner::parseBool(l.words[2]);
        // Every bit of FreezeAll has to be set. A body frozen on some axes only counts as not
        // frozen, so expecting `false` passes for it.
        const bool got = (bodyOn(o).constraints() & FreezeAll) == FreezeAll;
        if (got != want)
          throw ScenarioFailure(o.path() + " frozen " + (want ? "true" : "false"), got ? "true" : "false");
      },
      true);
}

}  // namespace bg
