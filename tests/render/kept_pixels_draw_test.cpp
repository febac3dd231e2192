// A still view redraws only what changed since the last frame (SDL's offscreen driver and Mesa's
// software GPU): a box turning over the ground, with its shadow, must come out as a view drawn
// whole from the start would show it, however many frames kept the rest of the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "window_shot.hpp"

namespace {

using nlohmann::json;

constexpr int kWidth = 320, kHeight = 180;

// Ground, a still post, and a long box over the ground that turns `speed` x 5 degrees a frame
// about the view's axis from `angle` degrees, its shadow thrown to the side by a sun from the left.
json turningBox(int speed, double angle) {
  const json materials = {{"Sky", {{"color", {0.4, 0.6, 0.9, 1}}, {"unlit", true}}},
                          {"Ground", {{"color", {0.6, 0.6, 0.55, 1}}}},
                          {"Box", {{"color", {0.9, 0.3, 0.1, 1}}, {"texture", "busbody"}}}};
  json box = {{"name", "Box"},
              {"position", {0, 2.2, 0}},
              {"rotation", {0, 0, angle}},
              {"scale", {3, 0.6, 0.6}},
              {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", "box"}, {"material", "Box"}}}}}}};
  if (speed) box["components"].push_back({{"class", "Rotation"}, {"fields", {{"speed", speed}}}});
  const json objects = json::array(
      {{{"name", "Camera"},
        {"tag", "MainCamera"},
        {"position", {0, 3, -9}},
        {"rotation", {12, 0, 0}},
        {"components", {{{"class", "Camera"}}}}},
       {{"name", "Sun"},
        {"rotation", {40, 70, 0}},
        {"components", {{{"class", "Light"}, {"fields", {{"intensity", 1.0}}}}}}},
       {{"name", "Ground"},
        {"scale", {4, 1, 4}},
        {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", "plane"}, {"material", "Ground"}}}}}}},
       {{"name", "Post"},
        {"position", {-3, 1, 2}},
        {"scale", {0.4, 2, 0.4}},
        {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", "box"}, {"material", "Box"}}}}}}},
       box});
  return {{"name", "KeptPixels"}, {"settings", {{"materials", materials}, {"sky", "Sky"}}}, {"objects", objects}};
}

// Pixels whose colour differs by more than a rounding's worth in some channel.
int differing(const bgtest::WindowShot& a, const bgtest::WindowShot& b) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > 12) {
        ++n;
        break;
      }
  return n;
}

TEST(KeptPixelsDrawTest, ATurningBoxAndItsShadowLookAsIfTheViewWereDrawnWhole) {
  for (const char* quality : {"low", "medium", "high"}) {
    SCOPED_TRACE(quality);
    // Eight frames of 15 degrees each: the last shows the box at 120 degrees, and every frame from
    // the second on kept what did not change.
    const bgtest::WindowShot turned = bgtest::drawInWindow(turningBox(3, 0), quality, 8, 1.0 / 60, kWidth, kHeight);
    if (!turned.opened) GTEST_SKIP() << "no window: " << turned.error;
    ASSERT_TRUE(turned.ok) << turned.error;
    // Drawn whole in its first frame; the two after it change nothing, so they draw nothing.
    const bgtest::WindowShot whole = bgtest::drawInWindow(turningBox(0, 120), quality, 3, 1.0 / 60, kWidth, kHeight);
    ASSERT_TRUE(whole.ok) << whole.error;
    // Where the box started (level) it has gone, as has its shadow: a stale copy of either would
    // leave hundreds of pixels.
    const bgtest::WindowShot start = bgtest::drawInWindow(turningBox(0, 0), quality, 1, 1.0 / 60, kWidth, kHeight);
    ASSERT_TRUE(start.ok) << start.error;
    EXPECT_GT(differing(start, whole), 500);
    EXPECT_LT(differing(turned, whole), 20);
  }
}

}  // namespace
