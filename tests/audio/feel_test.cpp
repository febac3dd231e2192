// The figures behind the bus's feel: where the engine sits between its loops, how hard a knock
// was, how many stars a drive earns, and which inputs stand for the horn, indicators and camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gameplay/BusSounds.hpp"
#include "gameplay/CrashFeedback.hpp"
#include "gameplay/ResultPanel.hpp"
#include "platform/settings_service.hpp"
#include "support/game_fixture.hpp"

namespace {

TEST(BusSoundsTest, RevsClimbWithSpeedAndTheLoopsCrossFadeAtEqualPower) {
  float last = -1;
  for (float kmh : {0.0f, 5.0f, 10.0f, 20.0f, 35.0f, 50.0f, 60.0f, 90.0f}) {
    const float p = BusSounds::revPosition(kmh, 0.5f, 60.0f);
    EXPECT_GT(p, last) << kmh;
    EXPECT_LE(p, 3.0f);
    // Reversing revs as driving forward does.
    EXPECT_FLOAT_EQ(BusSounds::revPosition(-kmh, 0.5f, 60.0f), p);
    float power = 0;
    for (int i = 0; i < 4; ++i) power += BusSounds::loopShare(i, p) * BusSounds::loopShare(i, p);
    EXPECT_NEAR(power, 1.0f, 1e-4f) << kmh;
    if (kmh < 60.0f) last = p;
  }
  EXPECT_FLOAT_EQ(BusSounds::revPosition(0, 0, 60), 0.0f);
  EXPECT_GT(BusSounds::revPosition(0, 1, 60), 0.0f) << "throttle at a standstill revs the engine";
  // 10 km/h is mostly the low loop, 50 km/h mostly the highest.
  EXPECT_GT(BusSounds::loopShare(1, BusSounds::revPosition(10, 0.3f, 60)), BusSounds::loopShare(0, BusSounds::revPosition(10, 0.3f, 60)));
  EXPECT_GT(BusSounds::loopShare(3, BusSounds::revPosition(50, 0.3f, 60)), BusSounds::loopShare(2, BusSounds::revPosition(50, 0.3f, 60)));
}

TEST(CrashFeedbackTest, ImpulseIsTheSpeedLostOrTheSpeedTowardTheContact) {
  const float m = 12000.0f;
  const struct {
    const char* what;
    bg::Vec3 before, after, toPoint;
    float impulse;
  } cases[] = {
      {"into a wall ahead, stopped dead", {0, 0, 10}, {0, 0, 0}, {0, 0, 5.5f}, m * 10},
      {"a scripted knock with no point, at speed", {0, 0, 10}, {0, 0, 10}, {0, 0, 0}, m * 10},
      {"something brushing the side at speed", {0, 0, 10}, {0, 0, 9.8f}, {1.3f, 0, 0}, m * 0.2f},
      {"hit from behind while backing away", {0, 0, 2}, {0, 0, 2}, {0, 0, -5.5f}, 0},
      {"standing still", {0, 0, 0}, {0, 0, 0}, {0, 0, 5.5f}, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(CrashFeedback::impulseOf(m, c.before, c.after, c.toPoint), c.impulse, 1.0f) << c.what;
}

TEST(ResultPanelTest, StarsForFinishingWithinParAndWithoutACrash) {
  EXPECT_EQ(ResultPanel::starsFor(50, 60, 0), 3);
  EXPECT_EQ(ResultPanel::starsFor(60, 60, 0), 3);
  EXPECT_EQ(ResultPanel::starsFor(61, 60, 0), 2);
  EXPECT_EQ(ResultPanel::starsFor(50, 60, 1), 2);
  EXPECT_EQ(ResultPanel::starsFor(500, 60, 7), 1);
}

class ActionKeysTest : public bgtest::GameFixture {
protected:
  ~ActionKeysTest() override { bg::installSettingsService(nullptr); }
  bool actionAfter(const std::function<void(bg::Input&)>& press, const std::string& action) {
    press(engine().input());
    engine().frame(1.0 / 60.0);
    return engine().inputMap().actionDown(action);
  }
};

TEST_F(ActionKeysTest, KeysAndButtonsStandForTheActionsAsTheSettingsBindThem) {
  loadScene(R"({"name": "TestScene", "objects": []})");
  EXPECT_TRUE(actionAfter([](bg::Input& in) { in.queueKeyTap("H"); }, "horn"));
  EXPECT_TRUE(actionAfter([](bg::Input& in) { in.queueButtonTap("y"); }, "horn"));
  EXPECT_TRUE(actionAfter([](bg::Input& in) { in.queueKeyTap("Q"); }, "indicator_left"));
  EXPECT_TRUE(actionAfter([](bg::Input& in) { in.queueButtonTap("rightshoulder"); }, "indicator_right"));
  // The controller's Back changes the view; only B goes back.
  EXPECT_TRUE(actionAfter([](bg::Input& in) { in.queueButtonTap("back"); }, "camera"));
  EXPECT_FALSE(engine().input().keyDown("Escape"));
  frames(2);
  engine().input().queueButtonTap("b");
  engine().frame(1.0 / 60.0);
  EXPECT_TRUE(engine().input().keyDown("Escape"));
  frames(2);
  // A player who binds the horn to J: J sounds it, H no longer does.
  bg::Settings s;
  s.keys["horn"] = "J";
  bg::SettingsService service(s, nullptr);
  bg::installSettingsService(&service);
  EXPECT_TRUE(actionAfter([](bg::Input& in) { in.queueKeyTap("J"); }, "horn"));
  frames(2);
  EXPECT_FALSE(actionAfter([](bg::Input& in) { in.queueKeyTap("H"); }, "horn"));
}

}  // namespace
