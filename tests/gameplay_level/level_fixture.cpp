/*
 * Sets up and inspects a running level for the gameplay tests. A test may first edit the scene as
 * JSON, then play() stores the chosen level and bus in MenuManager's statics, loads the document
 * and runs one frame. After that, objects are looked up by path in the live scene and compared
 * with the wanted states. Paths start with a slash and name one object per step, both in the JSON
 * and in the running scene.
 */
#include "level_fixture.hpp"

#include <fstream>
#include <glm/gtc/quaternion.hpp>

#include "gameplay/fadeinout.hpp"

namespace bgtest {

namespace {
const std::string kScenes = std::string(BUSGAME_TEST_DIR) + "/scenes/";

// Returns the first match, or null if there is none. The pointer leads into the list itself, so
// edits through it change the document.
bg::Json* findIn(bg::Json& list, const std::string& name) {
  for (auto& o : list)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}
}  // namespace

LevelFixture::LevelFixture() {
  // These statics outlive a test, so values left by an earlier one would leak into the next
  // without this reset.
  MenuManager::currentLevelIndex = 0;
  MenuManager::_index = 0;
  GameManager::isNexttrain = GameManager::isNextschool = GameManager::isNextambu = GameManager::isNextPass = false;
  GameManager1::isNexttrain = GameManager1::isNextschool = GameManager1::isNextambu = GameManager1::isNextPass = false;
  Gamecontroller::ms = false;
  engine().scenes().add("level_play", kScenes + "level_play.json");
  // Both menu names load the same file; a test tells them apart by the name of the active scene.
  engine().scenes().add("newmain", kScenes + "level_menu.json");
  engine().scenes().add("MainMenu", kScenes + "level_menu.json");
  engine().time().timeScale = 1.0f;
}

bg::Json LevelFixture::sceneJson() {
  std::ifstream in(kScenes + "level_play.json");
  return bg::Json::parse(in);
}

bg::Json LevelFixture::copySceneJson() {
  bg::Json doc = sceneJson();
  for (auto& c : (*findIn(doc["objects"], "Level"))["components"]) {
    if (c["class"] != "GameManager") continue;
    c["class"] = "GameManager1";
    auto& f = c["fields"];
    f["playercontroller"] = f["controlgui"];
    f.erase("controlgui");
    f.erase("garageBuses");
  }
  return doc;
}

void LevelFixture::setStartActive(bg::Json& doc, const std::string& path, bool on) {
  bg::Json* list = &doc["objects"];
  bg::Json* node = nullptr;
  // Starts behind the leading slash: "/Canvas/Fade" gives "Canvas", then "Fade" from its children.
  std::size_t pos = 1;
  while (pos <= path.size()) {
    const std::size_t next = path.find('/', pos);
    const std::string name = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    node = findIn(*list, name);
    if (!node) throw std::runtime_error("no object " + path + " in the test scene");
    if (next == std::string::npos) break;
    list = &(*node)["children"];
    pos = next + 1;
  }
  (*node)["active"] = on;
}

void LevelFixture::play(int level, int bus, bg::Json doc) {
  // The level and bus have to be in place before the load, since they are the only way the choice
  // reaches the scene.
  MenuManager::currentLevelIndex = level;
  MenuManager::_index = bus;
  engine().loadSceneJson(doc, "level_play");
  frames(1);
}

bg::Object& LevelFixture::obj(const std::string& path) {
  bg::Object* cur = nullptr;
  std::size_t pos = 1;
  while (pos <= path.size()) {
    const std::size_t next = path.find('/', pos);
    const std::string name = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    bg::Object* found = nullptr;
    if (!cur) {
      for (const auto& r : engine().roots())
        if (r->name == name) found = r.get();
    } else {
      for (const auto& c : cur->children())
        if (c->name == name) found = c.get();
    }
    if (!found) throw std::runtime_error("no object at " + path);
    cur = found;
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return *cur;
}

bool LevelFixture::busAtPose(int k) {
  const bg::Object& pose = obj("/BusPos/Pos" + std::to_string(k));
  const bg::Object& bus = obj("/Bus");
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  return glm::distance(bus.position(), pose.position()) < 1e-4f &&
         std::abs(glm::dot(bus.rotation(), pose.rotation())) > 1.0f - 1e-5f;
}

bool LevelFixture::busAtOrigin() {
  const bg::Object& bus = obj("/Bus");
  return glm::length(bus.position()) < 1e-4f && std::abs(glm::dot(bus.rotation(), bg::Quat(1, 0, 0, 0))) > 1.0f - 1e-5f;
}

bg::Collider& LevelFixture::collider(const std::string& tag) {
  bg::Object& o = engine().createObject("Contact-" + tag);
  o.tag = tag;
  auto& c = engine().addComponent<bg::BoxCollider>(o);
  c.isTrigger = true;
  return c;
}

void LevelFixture::callOn(bg::Component& c, const std::string& method, const bg::Value& arg) {
  bg::Registry::callMethod(c, method, arg);
}

// Compares each object's own flag, so an inactive parent does not matter. Returning the paths lets
// one failure name every wrong object; an empty list means all match.
std::vector<std::string> LevelFixture::switchedWrong(const std::vector<Switch>& want) {
  std::vector<std::string> wrong;
  for (const auto& [path, on] : want)
    if (self(path) != on) wrong.push_back(path + (on ? " should be on" : " should be off"));
  return wrong;
}

}  // namespace bgtest
