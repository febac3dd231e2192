// What the renderer decides before the GL sees anything: what is in view and in which order, the
// bounds of what it draws, the quality levels, and the generated textures.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/gl/textures.hpp"
#include "platform/render.hpp"
#include "support/game_fixture.hpp"

namespace {

using bg::DrawItem;
using bg::Vec3;

class RenderPipelineTest : public bgtest::GameFixture {};

// Culling needs a bounding sphere, so centre and radius are filled in and the remaining fields
// keep their defaults.
DrawItem item(Vec3 c, float r) {
  DrawItem d;
  d.center = c;
  d.radius = r;
  return d;
}

// Half the view's width at 10 m is 10 * tan(30) * 16 / 9, about 10.3 m. A sphere centred at x =
// -12 with radius 5 therefore reaches in, while one at x = 100 with radius 1 does not.
TEST(Culling, KeepsWhatTheViewSeesWithinTheDrawDistanceNearestFirst) {
  // The eye at the origin looking down +z, 60 degrees, far plane 1000.
  const glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9, 0.3f, 1000.0f) *
                       glm::lookAtLH(Vec3(0), Vec3(0, 0, 1), Vec3(0, 1, 0));
  const bg::Frustum f = bg::Frustum::fromMatrix(vp);
  struct Case {
    const char* what;
    Vec3 center;
    float radius;
    bool kept;
  } cases[] = {
      {"ahead, far", {0, 0, 200}, 1, true},
      {"ahead, near", {0, 0, 10}, 1, true},
      {"behind the eye", {0, 0, -10}, 1, false},
      {"beside the view", {100, 0, 10}, 1, false},
      {"straddling the left edge", {-12, 0, 10}, 5, true},
      {"past the draw distance", {0, 0, 420}, 5, false},
      {"ground wider than the draw distance", {0, -1, 900}, 950, true},
      {"behind the near plane but reaching past it", {0, 0, -1}, 2, true},
  };
  std::vector<DrawItem> items;
  for (const auto& c : cases) items.push_back(item(c.center, c.radius));
  // The kept items are moved to the front of the vector and their number is returned; what lies
  // beyond that number must not be drawn. The limit of 400 applies to the near side of a sphere:
  // 420 - 5 is still too far, but 900 - 950 puts the eye inside the ground.
  const std::size_t kept = bg::cullAndSortFrontToBack(items, f, Vec3(0), 400);
  std::vector<Vec3> want;
  for (const auto& c : cases)
    if (c.kept) want.push_back(c.center);
  // Stops here on a wrong count, because the loops below index the vector up to it.
  ASSERT_EQ(kept, want.size());
  for (const auto& c : cases) {
    bool found = false;
    for (std::size_t i = 0; i < kept; ++i) found = found || items[i].center == c.center;
    EXPECT_EQ(found, c.kept) << c.what;
  }
  // Order goes by the distance to the centres. The ground, whose sphere contains the eye, still
  // comes last because its centre is 900 m away.
  for (std::size_t i = 1; i < kept; ++i)
    EXPECT_LE(glm::length(items[i - 1].center), glm::length(items[i].center)) << "not nearest first at " << i;
}

// Size on screen is judged as radius over distance. 0.2 / 300 is about 0.0007 and falls below the
// limit of 0.001, while 5 / 300 is about 0.017 and stays. The tiny item at 3 m goes too, although
// it is the nearest: 0.001 / 3 is about 0.0003.
TEST(Culling, LeavesOutWhatIsSeenUnderTheSmallestAngle) {
  const glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9, 0.3f, 1000.0f) *
                       glm::lookAtLH(Vec3(0), Vec3(0, 0, 1), Vec3(0, 1, 0));
  // 0.2 m seen from 100 m is 2 milliradians; the limit is 1.
  std::vector<DrawItem> items = {item({0, 0, 100}, 0.2f), item({0, 0, 300}, 0.2f), item({0, 0, 300}, 5.0f),
                                 item({0, 0, 3}, 0.001f)};
  ASSERT_EQ(bg::cullAndSortFrontToBack(items, bg::Frustum::fromMatrix(vp), Vec3(0), 400, 0.001f), 2u);
  EXPECT_EQ(items[0].center, Vec3(0, 0, 100));
  EXPECT_EQ(items[1].radius, 5.0f);
}

TEST_F(RenderPipelineTest, BoundsFollowTheMeshAndItsLargestScale) {
  loadScene(R"({"settings": {"materials": {"Road": {"color": [1, 1, 1, 1], "texture": "asphalt", "tile": [0, 8]}}},
    "objects": [
      {"name": "Crate", "position": [1, 2, 3], "scale": [2, 4, 1], "components": [{"class": "MeshRenderer", "fields": {"mesh": "box"}}]},
      {"name": "Ball", "components": [{"class": "MeshRenderer", "fields": {"mesh": "sphere", "material": "Road"}}]},
      {"name": "Gone", "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "visible": false}}]}]})");
  std::vector<DrawItem> items;
  bg::collectDrawItems(engine(), items);
  // The invisible box yields no item. The check is fatal because the lines below read both
  // entries.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].center, Vec3(1, 2, 3));
  // A unit box has a half diagonal of sqrt(3) / 2, about 0.87. Scaling it by the largest axis, 4,
  // gives about 3.46, which encloses the box however it is turned, at the price of being loose for
  // uneven scales.
  EXPECT_NEAR(items[0].radius, 4 * std::sqrt(3.0f) / 2, 1e-3);
  EXPECT_NEAR(items[1].radius, 0.5f, 1e-5);
  EXPECT_EQ(items[1].material->texture, "asphalt");
  // The second number of the material's tile setting is the repeat along v.
  EXPECT_EQ(items[1].material->tileV, 8.0f);
  // Every point of each primitive lies inside its sphere.
  EXPECT_GE(bg::meshBoundingRadius("cylinder"), std::sqrt(0.25f + 1.0f));
  // A plane 10 m on a side has its corners at sqrt(25 + 25) from the centre.
  EXPECT_GE(bg::meshBoundingRadius("plane"), std::sqrt(50.0f));
  EXPECT_GE(bg::meshBoundingRadius("capsule"), 1.0f);
}

TEST(Quality, NamesRoundTripAndTheMeasuredFrameTimePicksTheLevel) {
  for (auto q : {bg::RenderQuality::Low, bg::RenderQuality::Medium, bg::RenderQuality::High}) {
    bg::RenderQuality back = bg::RenderQuality::Low;
    ASSERT_TRUE(bg::parseQuality(bg::qualityName(q), back));
    EXPECT_EQ(back, q);
  }
  // A name that cannot be parsed must leave the output as it was, so a caller can keep its
  // default. Names are matched with their case, so the capitalised one is refused.
  bg::RenderQuality untouched = bg::RenderQuality::High;
  for (const char* bad : {"", "Medium", "ultra"}) EXPECT_FALSE(bg::parseQuality(bad, untouched)) << bad;
  EXPECT_EQ(untouched, bg::RenderQuality::High);
  // Times are in seconds per frame: 4 ms earns the highest level, 15 ms the middle one and 40 ms
  // the lowest.
  EXPECT_EQ(bg::qualityForFrameTime(0.004), bg::RenderQuality::High);
  EXPECT_EQ(bg::qualityForFrameTime(0.015), bg::RenderQuality::Medium);
  EXPECT_EQ(bg::qualityForFrameTime(0.040), bg::RenderQuality::Low);
}

TEST(Textures, EveryNamedTextureHasItsOwnStableLayer) {
  const auto& layers = bg::gl::textureLayers();
  // A name without a texture falls back to layer 0, which is why the named ones below must all lie
  // above it.
  EXPECT_EQ(bg::gl::textureLayer(""), 0);
  EXPECT_EQ(bg::gl::textureLayer("no such"), 0);
  // The shader finds the facade's street storey in the layer after the facade.
  EXPECT_EQ(bg::gl::textureLayer("facade_ground"), bg::gl::textureLayer("facade") + 1);
  std::vector<std::vector<unsigned char>> seen;
  for (const auto& name : bg::textureNames()) {
    EXPECT_GT(bg::gl::textureLayer(name), 0) << name;
    const auto img = bg::gl::generateTexture(name);
    // Four bytes per texel, red, green, blue and alpha, for a square image.
    ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(bg::gl::kTextureSize) * bg::gl::kTextureSize * 4) << name;
    // Generating the same name twice must give identical bytes, so no random state may carry over
    // from one call to the next.
    EXPECT_EQ(img.rgba, bg::gl::generateTexture(name).rgba) << name << " differs between two starts";
    // Each image is compared with all those before it, so a copied pattern is caught under
    // whichever name comes later.
    for (const auto& other : seen) EXPECT_NE(img.rgba, other) << name << " repeats another texture";
    seen.push_back(img.rgba);
  }
  EXPECT_EQ(layers.size(), bg::textureNames().size() + 2);
  // Road markings keep their own white while the tarmac takes the material's grey.
  const auto road = bg::gl::generateTexture("asphalt");
  bool tinted = false, own = false;
  // Starts at byte 3 and steps by 4 to read just the alpha values. Here alpha is not transparency
  // but a mark: nonzero where the material's colour applies, zero where the texture keeps its own.
  for (std::size_t i = 3; i < road.rgba.size(); i += 4) (road.rgba[i] ? tinted : own) = true;
  EXPECT_TRUE(tinted && own);
  const auto plain = bg::gl::generateTexture("plain");
  // Full white multiplied by a colour gives that colour back, so a plain material looks
  // untextured. The check is fatal so that a wrong image reports one byte and not thousands.
  for (unsigned char v : plain.rgba) ASSERT_EQ(v, 255);
}

}  // namespace
