// The half-size picture stretched over the window as it is drawn (SDL's offscreen driver and
// Mesa's software GPU): low doubles each of its pixels, medium blends across them, high stretches
// its smaller picture through the edge pass.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "window_shot.hpp"

namespace {

using nlohmann::json;

constexpr int kW = 320, kH = 180;

struct Shot : bgtest::WindowShot {
  int red(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4]; }
};

// A red wall over the left of the view, a slanted edge to it, and the sky beside it.
Shot draw(const char* quality) {
  const json materials = {{"Sky", {{"color", {0, 0, 0, 1}}, {"unlit", true}}}, {"Wall", {{"color", {0.9, 0, 0, 1}}, {"unlit", true}}}};
  const json objects = json::array(
      {{{"name", "Camera"}, {"tag", "MainCamera"}, {"components", {{{"class", "Camera"}}}}},
       {{"name", "Wall"}, {"position", {-4, 0, 10}}, {"rotation", {0, 0, 12}}, {"scale", {8, 20, 0.2}},
        {"components", {{{"class", "MeshRenderer"}, {"fields", {{"mesh", "box"}, {"material", "Wall"}}}}}}}});
  const json scene = {{"name", "StretchDraw"}, {"settings", {{"materials", materials}, {"sky", "Sky"}}}, {"objects", objects}};
  return {bgtest::drawInWindow(scene, quality, 3, 1.0 / 60, kW, kH)};
}

// Pixels of the window that differ from their partner in the same 2 x 2 block, and those between
// the wall's red and the sky's (neither one nor the other), over the whole picture.
struct Count {
  int unlikePartners = 0, between = 0, wall = 0;
};
Count count(const Shot& s) {
  Count c;
  int lo = 255, hi = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) lo = std::min(lo, s.red(x, y)), hi = std::max(hi, s.red(x, y));
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const int r = s.red(x, y);
      if (r != s.red(x ^ 1, y) || r != s.red(x, y ^ 1)) ++c.unlikePartners;
      if (r > lo + 8 && r < hi - 8) ++c.between;
      if (r > hi - 8) ++c.wall;
    }
  return c;
}

TEST(StretchDrawTest, LowDoublesThePixelsOfItsHalfSizePictureAndMediumBlendsThem) {
  const Shot low = draw("low");
  if (!low.opened) GTEST_SKIP() << "no window: " << low.error;
  ASSERT_TRUE(low.ok) << low.error;
  const Count l = count(low);
  // The wall is in the picture, with an edge, and every 2 x 2 block of the window is one pixel.
  EXPECT_GT(l.wall, kW * kH / 10);
  EXPECT_LT(l.wall, kW * kH * 9 / 10);
  EXPECT_EQ(l.unlikePartners, 0);

  const Shot medium = draw("medium");
  ASSERT_TRUE(medium.ok) << medium.error;
  const Count m = count(medium);
  EXPECT_GT(m.wall, kW * kH / 10);
  // Along the slanted edge the stretch blends the two colours.
  EXPECT_GT(m.unlikePartners, 0);
  EXPECT_GT(m.between, kH / 2);
}

TEST(StretchDrawTest, HighStretchesThroughTheEdgePassWithTheWallWhereMediumHasIt) {
  const Shot medium = draw("medium");
  if (!medium.opened) GTEST_SKIP() << "no window: " << medium.error;
  const Shot high = draw("high");
  ASSERT_TRUE(medium.ok && high.ok) << medium.error << high.error;
  // The smaller picture covers the whole window, neither shifted nor short of its edges: the wall
  // takes the same share of it as in medium's.
  EXPECT_NEAR(count(high).wall, count(medium).wall, kH);
  // The slants are smoothed: in most rows a pixel between the wall's red and the sky's beside it.
  const int wallRed = high.red(kW / 4, kH / 2), skyRed = high.red(kW - 2, kH / 2);
  int blendedRows = 0;
  for (int y = 0; y < kH; ++y) {
    bool blended = false;
    for (int x = 0; x < kW; ++x) blended = blended || (high.red(x, y) > skyRed + 8 && high.red(x, y) < wallRed - 8);
    blendedRows += blended ? 1 : 0;
  }
  EXPECT_GT(wallRed, skyRed + 64);
  EXPECT_GT(blendedRows, kH * 3 / 4);
}

}  // namespace
