// The follow camera on a bus with its own colliders: a solid wall on its line of sight pulls it
// in, short of the wall; triggers and the bus itself do not.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.hpp"
#include "platform/follow_camera.hpp"

using namespace bg;

namespace bgtest {
namespace {

class FollowCameraTest : public PhysicsFixture {};

TEST_F(FollowCameraTest, ComesInAlongItsLineOfSightWhenAWallIsInTheWay) {
  struct Case {
    const char* what;
    const char* wall;  // an extra object between the bus and the camera's place, or ""
    float wantZ;       // where the camera ends up along z (the line runs from z 0 back to z -14)
  } cases[] = {
      {"open ground", "", -14.0f},
      {"a building behind the bus",
       R"({"name": "Building", "position": [0, 5, -12], "components": [
           {"class": "BoxCollider", "fields": {"size": [20, 10, 4]}}]})",
       -10.0f + 0.4f * 14.0f / std::sqrt(14.0f * 14.0f + 4.0f * 4.0f)},
      {"a trigger volume behind the bus",
       R"({"name": "Zone", "position": [0, 5, -12], "components": [
           {"class": "BoxCollider", "fields": {"isTrigger": true, "size": [20, 10, 4]}}]})",
       -14.0f},
  };
  for (const auto& c : cases) {
    std::vector<std::string> objects = {
        R"({"name": "Bus", "tag": "Player", "components": [
            {"class": "Rigidbody", "fields": {"isKinematic": true}},
            {"class": "BoxCollider", "fields": {"size": [2.5, 3, 11], "center": [0, 1.5, 0]}}],
          "children": [{"name": "Check", "components": [{"class": "BoxCollider", "fields": {"size": [2, 2, 10]}}]}]})",
        R"({"name": "Camera", "components": [{"class": "FollowCamera"}]})"};
    if (*c.wall) objects.push_back(c.wall);
    loadScene(scene(objects));
    frames(2);
    const Vec3 cam = at("/Camera").position();
    // Looked-at point (0, 2, 0), wanted place (0, 6, -14): the camera stays on that line.
    EXPECT_NEAR(cam.x, 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(cam.z, c.wantZ, 0.02f) << c.what;
    EXPECT_NEAR(cam.y, 2.0f + 4.0f * cam.z / -14.0f, 0.02f) << c.what;
    const Vec3 toBus = glm::normalize(Vec3(0, 2, 0) - cam);
    EXPECT_GT(glm::dot(at("/Camera").forward(), toBus), 0.999f) << c.what << ": it still looks at the bus";
  }
}

}  // namespace
}  // namespace bgtest
