#pragma once
// A running gameplay scene (tests/scenes/level_play.json) with its level manager, fade image,
// outcome controller and bus; the menu scenes are stand-ins so that loads can be seen.
#include <string>
#include <utility>
#include <vector>

#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "gameplay/LevelFinish.hpp"
#include "menu/MenuManager.hpp"
#include "platform/physics.hpp"
#include "support/game_fixture.hpp"

namespace bgtest {

/// An object's wanted state before and after an operation.
using Switch = std::pair<std::string, bool>;

class LevelFixture : public GameFixture {
 protected:
  LevelFixture();

  /// The test scene as JSON, for changing start states before it loads.
  static bg::Json sceneJson();
  /// The same scene run by GameManager1 instead of GameManager.
  static bg::Json copySceneJson();
  /// Sets the "active" flag of the object at path in a scene document.
  static void setStartActive(bg::Json& doc, const std::string& path, bool on);

  /// Launches level L with bus B (as the menu would) in the given scene document.
  void play(int level, int bus, bg::Json doc = sceneJson());
  /// Any object by path, active or not.
  bg::Object& obj(const std::string& path);
  bool self(const std::string& path) { return obj(path).activeSelf(); }
  bg::Rigidbody& busBody() { return *obj("/Bus").getComponent<bg::Rigidbody>(); }
  /// Whether the bus stands exactly at the start pose of level index k.
  bool busAtPose(int k);
  bool busAtOrigin();
  /// A collider tagged tag, as the other side of a contact.
  bg::Collider& collider(const std::string& tag);
  void callOn(bg::Component& c, const std::string& method, const bg::Value& arg = {});
  std::vector<std::string> switchedWrong(const std::vector<Switch>& want);
};

}  // namespace bgtest
