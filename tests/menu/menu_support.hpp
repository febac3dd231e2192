#pragma once
// A menu scene with all eight buses, the four mode garages, the shared garage and the volume
// sliders, loaded in a fresh game with the cross-scene fields back at their start values.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "gameplay/GameManager.hpp"
#include "gameplay/Gamecontroller.hpp"
#include "menu/MenuManager.hpp"
#include "menu/MenuManagerFestive.hpp"
#include "support/game_fixture.hpp"
#include "support/content.hpp"

namespace menutest {

inline bg::Json readScene(const std::string& file) {
  std::ifstream in(std::string(BUSGAME_TEST_DIR) + "/scenes/" + file);
  std::stringstream ss;
  ss << in.rdbuf();
  return bg::Json::parse(ss.str());
}

/// The components of the scene object named `name`.
inline bg::Json& componentsOf(bg::Json& scene, const std::string& name) {
  for (auto& o : scene["objects"])
    if (o["name"] == name) return o["components"];
  throw std::runtime_error("no object " + name);
}

class MenuFixture : public bgtest::GameFixture {
protected:
  MenuFixture() {
    MenuManager::_index = 0;
    MenuManager::currentLevelIndex = 0;
    MenuManager::instance.reset();
    MenuManagerFestive::instance.reset();
    GameManager::isNexttrain = GameManager::isNextschool = GameManager::isNextambu = GameManager::isNextPass = false;
    Gamecontroller::ms = false;
    engine().scenes().loadBuildList(bgtest::contentDir() + "/scenes");
    scene = readScene("menu_test.json");
  }

  /// The menu controller's scene fields, to adjust before start().
  bg::Json& menuFields() { return componentsOf(scene, "Menu")[0]["fields"]; }

  void start() { loadScene(scene.dump(), scene["name"]); }

  MenuController& menu() {
    if (MenuManagerFestive::instance) return *MenuManagerFestive::instance;
    return *MenuManager::instance;
  }
  bool on(const bg::ObjRef& r) const { return r->activeSelf(); }
  bool busOn(int i) { return menu().buses.at(i)->activeSelf(); }
  int busesOn() {
    int n = 0;
    for (auto& b : menu().buses) n += b->activeSelf() ? 1 : 0;
    return n;
  }
  /// The ad manager logs each top banner it shows; that count stands for the menu's ad calls.
  int bannersShown() const {
    int n = 0;
    for (const auto& l : logLines()) n += l == "Mediation Show Banner Top" ? 1 : 0;
    return n;
  }
  void press(const std::string& command) { menu().Buttons(command); }

  bg::Json scene;
};

}  // namespace menutest
