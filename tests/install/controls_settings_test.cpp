// The controller settings between the stick and the game's axes: the autopilot holds the stick
// so that the input map, reading it with the player's dead zone and inversion, steers as it means.
#include <gtest/gtest.h>

#include "app/autopilot_internal.hpp"
#include "platform/input_map.hpp"
#include "platform/settings_service.hpp"

namespace {

TEST(ControlsSettings, AutopilotSteersAsMeantWhateverTheStickSettings) {
  const struct {
    float deadZone;
    bool invert;
  } cases[] = {{0.2f, false}, {0.3f, false}, {0.1f, true}, {0.25f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dead zone " << c.deadZone << (c.invert ? ", inverted" : ""));
    bg::Settings s;
    s.deadZone = c.deadZone;
    s.invertSteering = c.invert;
    bg::SettingsService service(s, nullptr);
    bg::installSettingsService(&service);
    bg::Input in;
    bg::InputMap map;
    bg::autopilot::holdPad(in, 0.0f, 0.5f);
    in.beginFrame();
    map.apply(in, 1.0f / 60.0f, 1280, 720);
    EXPECT_NEAR(in.axis("Horizontal"), 0.5f, 1e-4f);
    bg::installSettingsService(nullptr);
  }
}

}  // namespace
