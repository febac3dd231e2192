// The camera view setting moves the follow camera along its offset, and a change applies at once.
#include <gtest/gtest.h>

#include "platform/settings_service.hpp"
#include "support/game_fixture.hpp"

namespace {

class CameraViewTest : public bgtest::GameFixture {
protected:
  ~CameraViewTest() override { bg::installSettingsService(nullptr); }
};

TEST_F(CameraViewTest, ViewSetsTheCameraDistance) {
  bg::SettingsService service(bg::Settings{}, nullptr);
  bg::installSettingsService(&service);
  loadScene(R"({"name": "TestScene", "objects": [
      {"name": "Bus", "tag": "Player"},
      {"name": "Camera", "components": [{"class": "FollowCamera"}]}]})");
  const struct {
    const char* view;
    float distance;  // from the bus, along the offset (0, 6, -14)
  } cases[] = {{"follow", 1.0f}, {"near", 0.7f}, {"far", 1.4f}};
  for (const auto& c : cases) {
    bg::Settings s = service.current();
    s.cameraView = c.view;
    std::string error;
    ASSERT_EQ(service.change(s, error), bg::SettingsService::Change::Kept) << error;
    frames(1);
    const bg::Vec3 cam = at("/Camera").position();
    EXPECT_NEAR(cam.y, 6.0f * c.distance, 1e-3f) << c.view;
    EXPECT_NEAR(cam.z, -14.0f * c.distance, 1e-3f) << c.view;
  }
}

}  // namespace

namespace {

class CameraViewCycleTest : public bgtest::GameFixture {
protected:
  ~CameraViewCycleTest() override { bg::installSettingsService(nullptr); }
};

// The camera key steps through the views the player drives with, and the choice is the
// settings', so it holds for the next level and the next run; the two other views sit where a
// driver and a map would.
TEST_F(CameraViewCycleTest, CameraKeyCyclesTheViewsAndKeepsTheChoice) {
  bg::Settings saved;
  int saves = 0;
  bg::SettingsService service(bg::Settings{}, [&](const bg::Settings& s, std::string&) {
    saved = s;
    ++saves;
    return true;
  });
  bg::installSettingsService(&service);
  // Two follow cameras, as the level has: one key press is one step, not one per camera.
  loadScene(R"({"name": "TestScene", "objects": [
      {"name": "Bus", "tag": "Player"},
      {"name": "Camera", "components": [{"class": "FollowCamera"}]},
      {"name": "Camera2", "components": [{"class": "FollowCamera"}]}]})");
  const struct {
    const char* view;
    bg::Vec3 place;  // the camera's place with the bus at the origin facing +z
  } steps[] = {{"near", {0, 6 * 0.7f, -14 * 0.7f}},
               {"driver", {0, 2.3f, 5.7f}},
               {"top", {0, 42, 0}},
               {"follow", {0, 6, -14}}};
  for (const auto& s : steps) {
    engine().input().queueKeyTap("C");
    frames(2);
    EXPECT_EQ(service.current().cameraView, s.view);
    EXPECT_EQ(saved.cameraView, s.view);
    const bg::Vec3 cam = at("/Camera").position();
    EXPECT_NEAR(glm::length(cam - s.place), 0.0f, 1e-3f) << s.view;
  }
  EXPECT_EQ(saves, 4);
  // Top-down looks straight down with the bus's heading at the top of the screen.
  engine().input().queueKeyTap("C");
  frames(2);
  engine().input().queueKeyTap("C");
  frames(2);
  engine().input().queueKeyTap("C");
  frames(2);
  ASSERT_EQ(service.current().cameraView, "top");
  EXPECT_NEAR(at("/Camera").forward().y, -1.0f, 1e-3f);
  EXPECT_GT(at("/Camera").up().z, 0.99f);
}

}  // namespace
