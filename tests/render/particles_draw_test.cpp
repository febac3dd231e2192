// Particles as the window draws them (SDL's offscreen driver and Mesa's software GPU): a small
// sprite as a point, one too large for a point as a quad, soft puffs many deep in the half-size
// pass, and those puffs behind something solid, which must hide them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "window_shot.hpp"

// Mesa's drivers, loaded into this process to draw, keep allocations to the end of the process:
// under the sanitizers the leak check would report the driver, not the game. This binary holds only
// the tests that draw, so the check is off here and stays on in every other test binary. It is
// switched off in code because the sanitizer options come from the environment of the whole run.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

using nlohmann::json;

constexpr int kW = 320, kH = 180;

struct Pixel {
  int r = 0, g = 0, b = 0;
};

struct Shot : bgtest::WindowShot {
  Pixel at(int x, int y) const {  // from the top left
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// One white additive emitter 10 m ahead of the camera over a black sky, its particles still and
// long-lived, and perhaps a red wall `wallAt` metres ahead, `wallScale` across (0: none).
json sceneOf(const json& fields, double wallAt = 0, double wallScale = 0) {
  json f = {{"rate", 0.0}, {"lifetimeMin", 100.0}, {"lifetimeMax", 100.0}, {"speedMin", 0.0}, {"speedMax", 0.0},
            {"startColor", {1, 1, 1, 1}}, {"endColor", {1, 1, 1, 1}}, {"blend", "additive"}, {"shape", "soft"},
            {"softness", 0.0}, {"radius", 0.0}};
  for (const auto& [k, v] : fields.items()) f[k] = v;
  json objects = json::array();
  objects.push_back({{"name", "Camera"}, {"tag", "MainCamera"}, {"components", {{{"class", "Camera"}}}}});
  objects.push_back({{"name", "Fx"}, {"position", {0, 0, 10}}, {"components", {{{"class", "ParticleEmitter"}, {"fields", f}}}}});
  if (wallAt > 0)
    objects.push_back({{"name", "Wall"}, {"position", {0, 0, wallAt}}, {"scale", {wallScale, wallScale, 0.02}},
                       {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", "box"}, {"material", "Wall"}}}}}}});
  json materials = {{"Sky", {{"color", {0, 0, 0, 1}}, {"unlit", true}}}, {"Wall", {{"color", {0.8, 0, 0, 1}}, {"unlit", true}}}};
  return {{"name", "ParticleDraw"}, {"settings", {{"materials", materials}, {"sky", "Sky"}}}, {"objects", objects}};
}

Shot draw(const json& scene) {
  // Medium: soft edges on, as the game picks for a software GPU. A second a frame: the particles
  // are past their fade-in (a twelfth of their life) at the tenth.
  return {bgtest::drawInWindow(scene, "medium", 10, 1.0, kW, kH)};
}

TEST(ParticleDrawTest, PointsQuadsAndTheHalfSizePassDrawWhereTheyShould) {
  // At 10 m one metre is about 15.6 pixels across at this size (60 degrees of view over 180).
  struct Case {
    const char* what;
    json fields;
    bool cornerLit;  // the sprites reach the view's corner
  };
  const Case cases[] = {
      {"one small sprite: a point", {{"burstOnPlay", 1}, {"startSize", 2.0}, {"endSize", 2.0}}, false},
      {"one sprite wider than a point can be: a quad", {{"burstOnPlay", 1}, {"startSize", 60.0}, {"endSize", 60.0}}, true},
      {"soft puffs many deep: the half-size pass",
       {{"burstOnPlay", 200}, {"radius", 0.5}, {"startSize", 4.0}, {"endSize", 4.0}, {"softness", 0.5},
        {"startColor", {0.2, 0.2, 0.2, 1}}, {"endColor", {0.2, 0.2, 0.2, 1}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Shot shot = draw(sceneOf(c.fields));
    if (!shot.opened) GTEST_SKIP() << "no window: " << shot.error;
    ASSERT_TRUE(shot.ok) << shot.error;
    const Pixel mid = shot.at(kW / 2, kH / 2), corner = shot.at(2, 2);
    // White where the sprites are; the sky (about 40 after the picture's tone curve) elsewhere.
    EXPECT_GT(mid.r, 180);
    EXPECT_GT(mid.b, 180);
    if (c.cornerLit)
      EXPECT_GT(corner.r, 70);
    else
      EXPECT_LT(corner.r, 60);
  }
}

// Soft puffs many deep (the half-size pass) against a red wall: one in front hides them; one just
// behind them dims them where they meet it, more with a longer fade, not at all with none.
TEST(ParticleDrawTest, SoftPuffsHideBehindTheSceneAndFadeWhereTheyMeetIt) {
  auto puffs = [](double softness) {
    return json{{"burstOnPlay", 20}, {"radius", 0.3}, {"startSize", 4.0}, {"endSize", 4.0}, {"softness", softness},
                {"startColor", {0.1, 0.1, 0.1, 1}}, {"endColor", {0.1, 0.1, 0.1, 1}}};
  };
  const Shot front = draw(sceneOf(puffs(0.5), 5.0, 0.6));
  if (!front.opened) GTEST_SKIP() << "no window: " << front.error;
  ASSERT_TRUE(front.ok) << front.error;
  // The wall's red where it stands in front; the puffs' white just past its edge.
  const Pixel wall = front.at(kW / 2, kH / 2);
  EXPECT_GT(wall.r, 150);
  EXPECT_LT(wall.g, 60);
  EXPECT_GT(front.at(kW / 2 + 16, kH / 2).g, 100);

  // The wall 0.4 m behind the puffs' centre: green is only what the puffs add to its red.
  int green[3] = {};
  const double softness[3] = {0.0, 2.0, 8.0};
  for (int i = 0; i < 3; ++i) {
    const Shot behind = draw(sceneOf(puffs(softness[i]), 10.4, 20.0));
    ASSERT_TRUE(behind.ok) << behind.error;
    green[i] = behind.at(kW / 2, kH / 2).g;
  }

  EXPECT_GT(green[0], 150);
  EXPECT_LT(green[1], green[0] - 20);
  EXPECT_LT(green[2], green[1] / 2);
}

}  // namespace
