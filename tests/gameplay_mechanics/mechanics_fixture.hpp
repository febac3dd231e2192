#pragma once
// A running game whose cross-scene fields start as at program start, plus helpers to hand
// contacts to the components directly.
#include <string>

#include "gameplay/CheckPoints.hpp"
#include "gameplay/DropPoint.hpp"
#include "gameplay/NextCheckPoint.hpp"
#include "gameplay/PickPassengers.hpp"
#include "menu/MenuManager.hpp"
#include "platform/physics.hpp"
#include "support/game_fixture.hpp"

namespace bgtest {

class MechanicsFixture : public GameFixture {
protected:
  MechanicsFixture() {
    NextCheckPoint::checkPointNumber = 0;
    NextCheckPoint::no = 0;
    CheckPoints::pass = false;
    DropPoint::Droped = true;
    PickPassengers::instance.reset();
    MenuManager::currentLevelIndex = 0;
  }

  template <class T> T& comp(const std::string& path) {
    T* c = at(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
  }

  /// A collider on a fresh root object with that tag: what a contact hands to the handlers.
  bg::Collider& colliderTagged(const std::string& tag) {
    bg::Object& o = engine().createObject("Contact-" + tag);
    o.tag = tag;
    return engine().addComponent<bg::BoxCollider>(o);
  }
  bg::Collision collisionWith(bg::Object& other) {
    bg::Collision c;
    c.gameObject = &other;
    c.collider = other.getComponent<bg::Collider>();
    return c;
  }

  static bool near(const bg::Vec3& a, const bg::Vec3& b, float tol = 1e-3f) { return glm::distance(a, b) <= tol; }
  /// Angle in degrees between the object's rotation and the one made by these Euler angles.
  static float angleTo(const bg::Object& o, const bg::Vec3& euler) {
    return bg::angleBetween(o.rotation(), bg::eulerToQuat(euler));
  }
};

}  // namespace bgtest
