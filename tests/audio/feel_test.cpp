// The figures behind the bus's feel: where the engine sits between its loops, how hard a knock
// was, how many stars a drive earns, which inputs stand for the horn, indicators and camera, and
// what the corner map shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gameplay/BusSounds.hpp"
#include "gameplay/CrashFeedback.hpp"
#include "gameplay/Minimap.hpp"
#include "gameplay/ResultPanel.hpp"
#include "platform/overlay.hpp"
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

class MinimapTest : public bgtest::GameFixture {
protected:
  ~MinimapTest() override { bg::overlay().setShown(false); }
  // The bus at (100, 0, 200) turned by yaw degrees; the next checkpoint 50 m ahead of it and the
  // one after 30 m to its right, then far off; a street under the bus, one far away and a box of
  // another material beside it.
  void load(float yaw) {
    const float r = yaw * 3.14159265f / 180.0f;
    const bg::Vec3 at(100, 0, 200), ahead(std::sin(r), 0, std::cos(r)), right(std::cos(r), 0, -std::sin(r));
    auto pos = [](const bg::Vec3& p) {
      return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
    };
    const std::string yawJson = "[0, " + std::to_string(yaw) + ", 0]";
    loadScene(R"({"name": "TestScene", "settings": {"materials": {"Road": {"color": [0.3, 0.3, 0.3, 1]}}}, "objects": [
      {"name": "Bus", "tag": "Player", "position": )" + pos(at) + R"(, "rotation": )" + yawJson + R"(},
      {"name": "Street", "position": )" + pos(at) + R"(, "rotation": )" + yawJson + R"(, "scale": [10, 1, 1000],
       "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Road"}}]},
      {"name": "FarStreet", "position": [5000, 0, 5000], "scale": [10, 1, 100],
       "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Road"}}]},
      {"name": "Wall", "position": )" + pos(at + right * 20.0f) + R"(, "scale": [5, 5, 5],
       "components": [{"class": "MeshRenderer", "fields": {"mesh": "box"}}]},
      {"name": "CP1", "active": false, "position": )" + pos(at + ahead * 50.0f) + R"(},
      {"name": "CP2", "active": false, "position": )" + pos(at + ahead * 50.0f + right * 30.0f) + R"(},
      {"name": "CP3", "active": false, "position": )" + pos(at + ahead * 2000.0f) + R"(},
      {"name": "Route", "components": [{"class": "CheckPoints", "fields": {"checkPoints": ["/CP1", "/CP2", "/CP3"]}}]},
      {"name": "Map", "components": [{"class": "Minimap"}]}
    ]})");
  }
};

TEST_F(MinimapTest, StreetsCutToTheSquareAndTheRouteAheadTurnWithTheBus) {
  engine().setScreenSize(1280, 720);
  const bg::Rect r = Minimap::area(1280, 720);
  const glm::vec2 mid(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  const float scale = r.w * 0.5f / 160.0f;
  auto insideSquare = [&](const glm::vec2& p) {
    return p.x >= r.x - 0.01f && p.x <= r.x + r.w + 0.01f && p.y >= r.y - 0.01f && p.y <= r.y + r.h + 0.01f;
  };
  for (float yaw : {0.0f, 90.0f, 215.0f}) {
    SCOPED_TRACE(yaw);
    load(yaw);
    // Nothing puts the overlay on a screen: the map is not worked out at all.
    frames(1);
    EXPECT_TRUE(bg::overlay().shapes().empty());
    bg::overlay().setShown(true);
    frames(1);
    const auto& shapes = bg::overlay().shapes();
    ASSERT_EQ(shapes.size(), 5u) << "back, one street, the route, the next checkpoint, the bus";
    // The street under the bus runs along it: a strip up the middle, cut at the square's edges.
    const bg::OverlayShape& street = shapes[1];
    ASSERT_EQ(street.kind, bg::OverlayShape::Polygon);
    float top = 1e9f, bottom = -1e9f;
    for (const auto& p : street.points) {
      EXPECT_TRUE(insideSquare(p)) << p.x << "," << p.y;
      EXPECT_NEAR(p.x, mid.x, 5 * scale + 0.1f);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    EXPECT_NEAR(top, r.y, 0.1f);
    EXPECT_NEAR(bottom, r.y + r.h, 0.1f);
    // The route: from the bus straight up to the next checkpoint, right to the one after, then
    // toward the far one up to the edge.
    const bg::OverlayShape& route = shapes[2];
    ASSERT_EQ(route.kind, bg::OverlayShape::Line);
    ASSERT_EQ(route.points.size(), 4u);
    EXPECT_NEAR(glm::distance(route.points[0], mid), 0, 0.01f);
    EXPECT_NEAR(glm::distance(route.points[1], mid + glm::vec2(0, -50 * scale)), 0, 0.05f);
    EXPECT_NEAR(glm::distance(route.points[2], mid + glm::vec2(30 * scale, -50 * scale)), 0, 0.05f);
    EXPECT_TRUE(insideSquare(route.points[3]));
    EXPECT_LT(route.points[3].y, r.y + 0.06f * r.h);
    const bg::OverlayShape& next = shapes[3];
    ASSERT_EQ(next.kind, bg::OverlayShape::Disc);
    EXPECT_NEAR(glm::distance(next.points[0], route.points[1]), 0, 0.05f);
    EXPECT_EQ(shapes[4].kind, bg::OverlayShape::Polygon);
    bg::overlay().setShown(false);
  }
}

}  // namespace
