// The generated models as the renderer reads them: every file loads with its parts, the clips
// move the parts they should (doors slide, legs swing), and a scene's model renderer hands the
// renderer posed parts wearing the scene's materials. No GL: reading and posing need none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/animator.hpp"
#include "platform/gl/models.hpp"
#include "platform/render.hpp"
#include "platform/scene_loader.hpp"
#include "platform/vehicle.hpp"
#include "support/game_fixture.hpp"
#include "support/content.hpp"

namespace {

using bg::Vec3;
namespace fs = std::filesystem;

std::string modelsDir() { return bgtest::contentDir() + "/models"; }

bg::gl::ModelData load(const std::string& name) {
  bg::gl::ModelData m;
  std::string error;
  EXPECT_TRUE(bg::gl::loadModel(modelsDir() + "/" + name + ".glb", name, m, error)) << error;
  return m;
}

int node(const bg::gl::ModelData& m, const std::string& name) {
  for (std::size_t i = 0; i < m.nodes.size(); ++i)
    if (m.nodes[i].name == name) return static_cast<int>(i);
  ADD_FAILURE() << m.name << " has no node " << name;
  return 0;
}

Vec3 origin(const glm::mat4& m) { return Vec3(m[3]); }

TEST(Models, EveryGeneratedModelLoadsWithClosedPartsAndUnitNormals) {
  const char* names[] = {"bus", "wheel", "person", "car", "car_far", "tree", "tree_far", "lamp", "stop"};
  for (const char* name : names) {
    const bg::gl::ModelData m = load(name);
    ASSERT_FALSE(m.parts.empty()) << name;
    for (const auto& p : m.parts) {
      EXPECT_FALSE(p.indices.empty()) << name;
      EXPECT_EQ(p.indices.size() % 3, 0u) << name;
      EXPECT_GT(p.radius, 0.0f) << name;
      EXPECT_LT(p.slot, 3) << name;
      for (std::size_t i = 0; i + 7 < p.vertices.size(); i += 8) {
        const float n = glm::length(Vec3(p.vertices[i + 3], p.vertices[i + 4], p.vertices[i + 5]));
        ASSERT_NEAR(n, 1.0f, 1e-3) << name << " vertex " << i / 8;
      }
    }
  }
  // What the scenes rely on: the bus's livery slots, the doors' clip, the walk.
  const bg::gl::ModelData bus = load("bus");
  int slots = 0;
  for (const auto& p : bus.parts) slots |= p.slot >= 0 ? 1 << p.slot : 0;
  EXPECT_EQ(slots, 7) << "body, stripe and roof slots";
  EXPECT_GE(bus.clip("open"), 0);
  EXPECT_GE(load("person").clip("walk"), 0);
}

std::size_t triangles(const bg::gl::ModelData& m) {
  std::size_t n = 0;
  for (const auto& p : m.parts) n += p.indices.size() / 3;
  return n;
}

// A stand-in must wear what the scene gives the full model, fill about the same space and cost
// a fraction of its triangles, or swapping to it would show (or gain nothing).
TEST(Models, FarStandInsKeepTheSlotsAndSizeAtAFractionOfTheTriangles) {
  for (const char* name : {"car", "tree"}) {
    const bg::gl::ModelData full = load(name), far = load(std::string(name) + "_far");
    std::set<int> fullSlots, farSlots;
    for (const auto& p : full.parts) fullSlots.insert(p.slot);
    for (const auto& p : far.parts) farSlots.insert(p.slot);
    fullSlots.erase(-1);
    farSlots.erase(-1);
    EXPECT_EQ(farSlots, fullSlots) << name;
    EXPECT_NEAR(far.radius, full.radius, 0.15f * full.radius) << name;
    EXPECT_LT(triangles(far) * 4, triangles(full)) << name;
  }
}

TEST(Models, TheFarStandInIsDrawnOnlyOnceTheModelIsSmallOnScreen) {
  bg::gl::ModelData full = load("car"), far = load("car_far"), alone = load("lamp");
  full.far = &far;
  ASSERT_GT(full.radius, 2.0f);
  // About 720 lines over 60 degrees; the stand-in below 80 pixels across.
  const float rpp = 0.0016f;
  const float edge = 2.0f * full.radius / (80.0f * rpp);  // the distance where it is 80 pixels across
  struct Case {
    const bg::gl::ModelData* model;
    float distance, radiansPerPixel;
    const bg::gl::ModelData* expected;
  } cases[] = {
      {&full, 10.0f, rpp, &full},         {&full, edge * 0.9f, rpp, &full}, {&full, edge * 1.1f, rpp, &far},
      {&full, 5000.0f, 0.0f, &full},      // no view given: always in full
      {&alone, 5000.0f, rpp, &alone},     // no stand-in
  };
  for (const Case& c : cases) {
    const bg::gl::ModelView view{Vec3(1, 2, 3), c.radiansPerPixel, 80.0f};
    const Vec3 at = Vec3(1, 2, 3) + glm::normalize(Vec3(1, 0, 1)) * c.distance;
    EXPECT_EQ(&bg::gl::modelForView(*c.model, at, view), c.expected) << c.model->name << " at " << c.distance;
  }
}

TEST(Models, UnreadableFilesAreRefusedWithTheirPath) {
  const fs::path dir = fs::temp_directory_path() / "busgame-models-test";
  fs::create_directories(dir);
  std::ofstream(dir / "junk.glb") << "glTF but not really";
  struct Case {
    std::string file;
  } cases[] = {{(dir / "junk.glb").string()}, {(dir / "absent.glb").string()}};
  for (const Case& c : cases) {
    bg::gl::ModelData m;
    std::string error;
    EXPECT_FALSE(bg::gl::loadModel(c.file, "x", m, error)) << c.file;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
  }
  fs::remove_all(dir);
}

TEST(Models, DoorsSlideOpenAndLegsSwingOppositeWays) {
  const bg::gl::ModelData bus = load("bus");
  std::vector<glm::mat4> shut, open;
  const int clip = bus.clip("open");
  bg::gl::poseModel(bus, {}, shut);
  bg::gl::poseModel(bus, {{clip, bus.clips[static_cast<std::size_t>(clip)].duration}}, open);
  for (const char* door : {"DoorFront", "DoorRear"}) {
    const Vec3 move = origin(open[static_cast<std::size_t>(node(bus, door))]) - origin(shut[static_cast<std::size_t>(node(bus, door))]);
    // Out of the right-hand side, then back along it past the opening.
    EXPECT_GT(move.x, 0.05f) << door;
    EXPECT_LT(move.z, -1.0f) << door;
    EXPECT_NEAR(move.y, 0.0f, 1e-4) << door;
  }
  EXPECT_EQ(origin(open[static_cast<std::size_t>(node(bus, "Body"))]), origin(shut[static_cast<std::size_t>(node(bus, "Body"))]));

  const bg::gl::ModelData person = load("person");
  const int walk = person.clip("walk");
  std::vector<glm::mat4> pose;
  // A quarter stride in: the left foot forward of the hip, the right one behind.
  bg::gl::poseModel(person, {{walk, person.clips[static_cast<std::size_t>(walk)].duration * 0.25f}}, pose);
  auto footZ = [&](const char* leg) { return Vec3(pose[static_cast<std::size_t>(node(person, leg))] * glm::vec4(0, -0.9f, 0, 1)).z; };
  EXPECT_GT(std::abs(footZ("LegL") - footZ("LegR")), 0.5f);
  EXPECT_LT(footZ("LegL") * footZ("LegR"), 0.0f);
  auto handZ = [&](const char* arm) { return Vec3(pose[static_cast<std::size_t>(node(person, arm))] * glm::vec4(0, -0.6f, 0, 1)).z; };
  // Each arm swings against the leg on its side.
  EXPECT_LT(handZ("ArmL") * footZ("LegL"), 0.0f);
}

class ModelSceneTest : public bgtest::GameFixture {
protected:
  ModelSceneTest() { bg::setModelFolder(modelsDir()); }
  ~ModelSceneTest() override { bg::setModelFolder(""); }
};

TEST_F(ModelSceneTest, PartsArePosedByTheAnimatorAboveAndWearTheSceneMaterials) {
  loadScene(R"({"settings": {"materials": {"Shirt": {"color": [1, 0, 0, 1]}}},
    "objects": [{"name": "Walker", "position": [10, 0, 0], "components": [{"class": "Animator"}], "children": [
      {"name": "Figure", "components": [{"class": "ModelRenderer", "fields": {"model": "person", "materials": ["Shirt"]}}]}]},
      {"name": "Hidden", "components": [{"class": "ModelRenderer", "fields": {"model": "person", "visible": false}}]}]})");
  const bg::gl::ModelData person = load("person");
  auto find = [&](const std::string& n) { return n == "person" ? &person : nullptr; };
  std::vector<bg::DrawItem> still, walking;
  bg::gl::collectModelItems(engine(), find, still);
  ASSERT_EQ(still.size(), person.parts.size()) << "the hidden renderer draws nothing";
  int worn = 0;
  for (std::size_t i = 0; i < still.size(); ++i) {
    EXPECT_GT(still[i].center.x, 9.0f) << "placed at the object";
    if (person.parts[i].slot == 0) {
      ASSERT_NE(still[i].colorFrom, nullptr);
      EXPECT_EQ(still[i].colorFrom->name, "Shirt");
      ++worn;
    } else {
      // Slots the renderer does not fill keep the model's own colour.
      EXPECT_EQ(still[i].colorFrom, nullptr);
    }
  }
  EXPECT_GT(worn, 0);

  auto& anim = *at("/Walker").getComponent<bg::Animator>();
  anim.setBool("walk", true);
  for (int k = 0; k < 15; ++k) engine().frame(1.0 / 60);
  bg::gl::collectModelItems(engine(), find, walking);
  ASSERT_EQ(walking.size(), still.size());
  int moved = 0;
  for (std::size_t i = 0; i < still.size(); ++i)
    if (glm::length(walking[i].center - still[i].center) > 0.02f) ++moved;
  EXPECT_GT(moved, 0) << "a walking figure's limbs move";
  EXPECT_GT(anim.phase, 0.2f);
}

TEST_F(ModelSceneTest, TheDoorsFollowTheAnimatorsFlagBothWays) {
  loadScene(R"({"objects": [{"name": "Bus", "components": [{"class": "Animator"}], "children": [
      {"name": "Body", "components": [{"class": "ModelRenderer", "fields": {"model": "bus"}}]}]}]})");
  auto& anim = *at("/Bus").getComponent<bg::Animator>();
  anim.setBool("open", true);
  for (int k = 0; k < 30; ++k) engine().frame(1.0 / 60);
  EXPECT_NEAR(anim.amount("open"), 30.0f / 60 / anim.transitionSeconds, 0.03f) << "part way after half a second";
  for (int k = 0; k < 60; ++k) engine().frame(1.0 / 60);
  EXPECT_EQ(anim.amount("open"), 1.0f);
  anim.setBool("open", false);
  for (int k = 0; k < 60; ++k) engine().frame(1.0 / 60);
  EXPECT_EQ(anim.amount("open"), 0.0f);
}

TEST_F(ModelSceneTest, AModelThatIsNotThereIsASceneError) {
  EXPECT_TRUE(bg::modelExists("bus"));
  EXPECT_FALSE(bg::modelExists("spaceship"));
  try {
    bg::SceneLoader(engine()).loadJson(bg::Json::parse(R"({"objects": [{"name": "X", "components": [
      {"class": "ModelRenderer", "fields": {"model": "spaceship"}}]}]})"), "Bad");
    ADD_FAILURE() << "loaded";
  } catch (const bg::SceneLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown model spaceship"), std::string::npos) << e.what();
  }
}

TEST_F(ModelSceneTest, FrontWheelsSteerWithTheControllerAndEveryWheelTurns) {
  loadScene(R"({"objects": [{"name": "Bus", "components": [{"class": "VehicleController"}], "children": [
      {"name": "Front", "components": [{"class": "VehicleAnimation", "fields": {"steerDegrees": 30}}]},
      {"name": "Rear", "components": [{"class": "VehicleAnimation"}]}]}]})");
  auto& vc = *at("/Bus").getComponent<bg::VehicleController>();
  auto yaw = [&](const char* wheel) {
    const Vec3 axle = at(std::string("/Bus/") + wheel).localRotation.get() * Vec3(1, 0, 0);
    return glm::degrees(std::atan2(-axle.z, axle.x));
  };
  // Three quarters of a second at 30 km/h: three quarters of a turn at the default spin.
  for (int k = 0; k < 45; ++k) {
    vc.setReadings(30.0f, 1.0f, 1.0f);
    engine().frame(1.0 / 60);
  }
  EXPECT_NEAR(std::abs(yaw("Front")), 30.0f, 0.5f) << "full lock within a second";
  EXPECT_NEAR(yaw("Rear"), 0.0f, 0.5f) << "rear wheels do not steer";
  // Both spin about their axles as the bus rolls.
  const Vec3 up = at("/Bus/Front").localRotation.get() * Vec3(0, 1, 0);
  EXPECT_LT(up.y, 0.999f);
  // Straight again: the wheel comes back to the scene's pose about its upright.
  for (int k = 0; k < 60; ++k) {
    vc.setReadings(0.0f, 0.0f, 0.0f);
    engine().frame(1.0 / 60);
  }
  EXPECT_NEAR(yaw("Front"), 0.0f, 0.5f);
  // Parked, both hold their poses frame after frame; rolling again, both turn from them.
  auto pose = [&](const char* wheel) { return at(std::string("/Bus/") + wheel).localRotation.get(); };
  const bg::Quat front = pose("Front"), rear = pose("Rear");
  engine().frame(1.0 / 60);
  EXPECT_EQ(pose("Front"), front);
  EXPECT_EQ(pose("Rear"), rear);
  vc.setReadings(10.0f, 0.0f, 0.0f);
  engine().frame(1.0 / 60);
  EXPECT_NE(pose("Front"), front);
  EXPECT_NE(pose("Rear"), rear);
}

}  // namespace
