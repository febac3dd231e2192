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
