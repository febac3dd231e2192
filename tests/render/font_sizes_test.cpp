// The UI font atlas follows the pixel sizes text is drawn at: a new window size rebuilds it with
// the new sizes, a steady screen never rebuilds, and a window dragged through sizes rebuilds only
// every few frames.
#include <gtest/gtest.h>

#include "platform/imgui/font_sizes.hpp"

namespace {

using bg::FontSizes;

// One frame of a screen whose texts are at `scale` times their 720p sizes.
void frame(FontSizes& f, float scale) {
  for (float size : {22.0f, 28.0f, 36.0f}) f.pick(size * scale);
}

// Frames at `scale` until the atlas is rebuilt: how many it took (0: none within 10).
int framesUntilRebuilt(FontSizes& f, float scale) {
  for (int k = 1; k <= 10; ++k) {
    frame(f, scale);
    if (f.rebuildDue()) {
      f.take(28);
      return k;
    }
  }
  return 0;
}

TEST(FontSizes, TheAtlasHoldsTheSizesTextIsDrawnAtAndFollowsAResize) {
  FontSizes f;
  f.take(28);
  const int first = framesUntilRebuilt(f, 1.0f);
  EXPECT_GT(first, 0) << "22 and 36 are missing";
  EXPECT_LE(first, FontSizes::kMinFramesBetweenBuilds);
  EXPECT_EQ(f.built(), (std::set<int>{22, 28, 36}));
  for (int k = 0; k < 10; ++k) {
    frame(f, 1.0f);
    EXPECT_FALSE(f.rebuildDue()) << "a steady screen never rebuilds (frame " << k << ")";
  }
  // Until the rebuild, a size the atlas lacks is drawn from the next larger one, scaled down.
  EXPECT_EQ(f.pick(30.0f), 36);
  EXPECT_EQ(f.pick(80.0f), 36);
  // Twice the pixels (1440p, or a screen of twice the density): the sizes double, the old ones go.
  EXPECT_GT(framesUntilRebuilt(f, 2.0f), 0);
  frame(f, 2.0f);
  EXPECT_TRUE(f.built().count(44) && f.built().count(56) && f.built().count(72));
  // Sizes nobody asked for since the last build leave at the next one.
  EXPECT_GT(framesUntilRebuilt(f, 1.5f), 0);
  EXPECT_TRUE(f.built().count(33) && f.built().count(42) && f.built().count(54));
  EXPECT_FALSE(f.built().count(22));
  EXPECT_EQ(f.pick(56.2f), 56) << "rounded to whole pixels";
}

TEST(FontSizes, AWindowDraggedThroughSizesRebuildsOnlyEveryFewFrames) {
  FontSizes f;
  f.take(28);
  int builds = 0;
  for (int k = 0; k < 30; ++k) {
    frame(f, 1.0f + 0.05f * static_cast<float>(k));
    if (f.rebuildDue()) {
      f.take(28);
      ++builds;
    }
  }
  EXPECT_LE(builds, 30 / FontSizes::kMinFramesBetweenBuilds + 1);
  EXPECT_GE(builds, 5);
}

}  // namespace
