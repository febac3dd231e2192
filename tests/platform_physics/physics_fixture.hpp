/*
 * Gives each test an engine with working physics and navigation, and builds its scenes as JSON
 * text. A test joins object strings with scene(), loads the result and runs frames. Recorders are
 * attached after the load, since record() looks up an object by its path, and they then gather
 * tags for the test to compare.
 */
#pragma once
// A game fixture with the Bullet and Detour modules installed, and a component that records the
// contacts its object receives.
#include <string>
#include <vector>

#include "platform/bullet/bullet_physics.hpp"
#include "platform/detour/detour_navigation.hpp"
#include "platform/physics.hpp"
#include "support/game_fixture.hpp"

namespace bgtest {

class ContactRecorder : public bg::Component {
public:
  void onTriggerEnter(bg::Collider& other) override { triggers.push_back(other.tag()); }
  void onTriggerExit(bg::Collider& other) override { triggerExits.push_back(other.tag()); }
  // The tag is that of the collider touched, while the object is the one owning its body, so the
  // two differ when a child's collider is hit.
  void onCollisionEnter(const bg::Collision& c) override {
    collisions.push_back(c.collider->tag());
    collisionObjects.push_back(c.gameObject);
  }
  void onCollisionExit(const bg::Collision& c) override { collisionExits.push_back(c.collider->tag()); }
  std::vector<std::string> triggers, collisions, triggerExits, collisionExits;
  std::vector<bg::Object*> collisionObjects;
};

class PhysicsFixture : public GameFixture {
protected:
  PhysicsFixture() {
    engine().addModule(&physics);
    engine().addModule(&navigation);
    bg::Physics::install(&physics);
  }
  ~PhysicsFixture() override {
    // The scene's objects go first, while both modules are still registered and alive. The modules
    // are members, destroyed after this body but before the base fixture.
    engine().clear();
    engine().removeModule(&physics);
    engine().removeModule(&navigation);
  }
  ContactRecorder& record(const std::string& path) { return engine().addComponent<ContactRecorder>(at(path)); }

  bg::BulletPhysics physics{engine()};
  bg::DetourNavigation navigation{engine()};
};

/// A flat ground 400 x 400 with its top at y = 0.
inline std::string groundObject(const std::string& extra = "") {
  // The extra text lands inside the component list after the box, so it must begin with a comma.
  return R"({"name": "Ground", "tag": "Ground", "position": [0, -0.5, 0], "components": [
      {"class": "BoxCollider", "fields": {"size": [400, 1, 400]}})" + extra + "]}";
}

/// A 12 t bus facing +z at the origin, driven by its joystick drive.
inline std::string busObject(float z = 0) {
  // The box's bottom is at the object's origin, so the bus starts 1.2 above the ground and drops
  // onto it.
  return R"({"name": "Bus", "tag": "Player", "position": [0, 1.2, )" + std::to_string(z) + R"(], "components": [
      {"class": "Rigidbody", "fields": {"mass": 12000}},
      {"class": "BoxCollider", "fields": {"size": [2.5, 3, 11], "center": [0, 1.5, 0]}},
      {"class": "VehicleController"},
      {"class": "JoystickDrive"}]})";
}

inline std::string scene(const std::vector<std::string>& objects) {
  std::string s = R"({"name": "PhysicsTest", "objects": [)";
  for (std::size_t i = 0; i < objects.size(); ++i) s += (i ? "," : "") + objects[i];
  return s + "]}";
}

}  // namespace bgtest
