// Command-line options: values, and errors that point at --help.
#include <gtest/gtest.h>

#include "app/options.hpp"

using bg::parseOptions;

TEST(Options, ParsesValuesAndRejectsUnknownOnes) {
  auto o = parseOptions({"--headless", "--frames", "120", "--data-dir", "/tmp/x", "--geometry", "1280x720",
                         "--quality", "high", "--debug-overlay"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.quality, "high");
  EXPECT_TRUE(o.debugOverlay);
  EXPECT_EQ(*o.frames, 120);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.width, 1280);
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--geometry", "big"},
                                             {"--quality", "ultra"}, {"--quality"}}) {
    try {
      parseOptions(bad);
      ADD_FAILURE() << bad[0] << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("--help"), std::string::npos) << e.what();
    }
  }
}
