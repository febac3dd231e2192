// Command-line options: both value forms, strict values, and options that cannot go together.
#include <gtest/gtest.h>

#include "app/options.hpp"

using bg::parseOptions;

TEST(Options, ParsesValuesInBothForms) {
  // The seed is 2^64 - 1, the largest value 64 bits hold; one more is among the rejected values
  // below.
  auto o = parseOptions({"--headless", "--frames", "120", "--data-dir=/tmp/x", "--seed=18446744073709551615",
                         "--quality", "high", "--debug-overlay"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.quality, "high");
  EXPECT_TRUE(o.debugOverlay);
  EXPECT_EQ(*o.frames, 120);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(*o.seed, 18446744073709551615ull);
  // Each call starts from the defaults, so headless is off again here. The frame count is needed
  // because a screenshot without one is rejected.
  o = parseOptions({"--geometry=1280x720", "--windowed", "--frames=5", "--screenshot", "x.png"});
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.fullscreen, false);
  EXPECT_FALSE(o.headless);
  o = parseOptions({"--check-scenes", "a.json", "b.json"});
  EXPECT_TRUE(o.checkScenes);
  EXPECT_EQ(o.checkFiles, (std::vector<std::string>{"a.json", "b.json"}));
  o = parseOptions({"--check-scenes"});
  EXPECT_TRUE(o.checkScenes);
  EXPECT_TRUE(o.checkFiles.empty());
  // A scenario or the autopilot is headless by itself; with a screenshot the scenario gets the window.
  EXPECT_TRUE(parseOptions({"--autoplay", "all"}).headless);
  // The level is stored in its plain form: sign and leading zero are dropped, so "+07" becomes
  // "7".
  EXPECT_EQ(parseOptions({"--autoplay", "+07"}).autoplay, "7");
  EXPECT_FALSE(parseOptions({"--scenario", "s.scen", "--frames", "3", "--screenshot", "s.png"}).headless);
  EXPECT_EQ(parseOptions({"--scene=Effects", "--frames", "3", "--screenshot", "s.png"}).scene, "Effects");
  EXPECT_TRUE(parseOptions({"--scene", "Effects", "--headless"}).headless);
  // Recording leaves the window to the player and a scenario headless.
  o = parseOptions({"--record=run.scen"});
  EXPECT_EQ(o.record, "run.scen");
  EXPECT_FALSE(o.headless);
  EXPECT_TRUE(parseOptions({"--scenario", "s.scen", "--record", "r.scen"}).headless);
}

TEST(Options, EveryBadValueOrCombinationIsAnError) {
  // Covers unknown and stray arguments, missing, empty or repeated values, trailing characters,
  // numbers out of range and options that exclude each other. For example, 18446744073709551616 is
  // 2^64 and no longer fits the seed, and 99999999999 does not fit a 32-bit frame count.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"}, {"stray"}, {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--frames", "99999999999"},
      {"--frames", "5", "--frames", "6"}, {"--geometry", "big"}, {"--geometry", "1280x720junk"},
      {"--geometry", " 1280x720"}, {"--geometry", "1280x720x5"}, {"--geometry", "1280x-720"}, {"--geometry", "100x100"},
      {"--geometry", "x720"}, {"--data-dir", ""}, {"--data-dir="}, {"--autoplay", ""}, {"--autoplay", "20"},
      {"--autoplay", "one"}, {"--scenario", ""}, {"--seed", "-1"}, {"--seed", "18446744073709551616"},
      {"--seed", "0x10"}, {"--fullscreen", "--windowed"}, {"--headless", "--fullscreen"},
      {"--headless", "--geometry", "800x600"}, {"--headless", "--frames", "2", "--screenshot", "x.png"},
      {"--autoplay", "all", "--screenshot", "x.png", "--frames", "3"}, {"--autoplay", "all", "--scenario", "s.scen"},
      {"--check-scenes", "--scenario", "s.scen"}, {"--check-scenes", "--frames", "3"}, {"--screenshot", "x.png"},
      {"--quality", "ultra"}, {"--quality"}, {"--scene", ""}, {"--scene"}, {"--scene", "Effects", "--scenario", "s.scen"},
      {"--scene", "Effects", "--autoplay", "all"}, {"--check-scenes", "--scene", "Effects"},
      {"--quality", "ultra"}, {"--quality"}, {"--record"}, {"--record", ""}, {"--check-scenes", "--record", "r.scen"},
  };
  for (const auto& args : bad) {
    // The brackets make empty arguments visible in the failure message.
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "] ";
    try {
      parseOptions(args);
      // Records the failure without leaving the loop, so the remaining combinations are still
      // tried. An exception of another type is not caught below and fails the test.
      ADD_FAILURE() << joined << "was accepted";
    } catch (const std::invalid_argument& e) {
      // Each message has to point the user to --help, not merely reject the input.
      EXPECT_NE(std::string(e.what()).find("--help"), std::string::npos) << e.what();
    }
  }
}

TEST(Options, PathsAreCheckedBeforeAnythingIsMade) {
  // Parsing accepts these paths; it is the separate check that looks at the disk. A scenario has
  // to be an existing file, so both a missing path and a folder are refused.
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--scenario", "/nonexistent/x.scen"})), std::invalid_argument);
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--scenario", BUSGAME_TEST_DIR})), std::invalid_argument);
  // The data folder may not be an existing file, but it may be missing along with its parents, as
  // the accepted path further down shows.
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--data-dir", std::string(BUSGAME_TEST_DIR) + "/CMakeLists.txt"})),
               std::invalid_argument);
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--frames", "1", "--screenshot", "/nonexistent/x.png"})),
               std::invalid_argument);
  EXPECT_NO_THROW(bg::checkOptionPaths(parseOptions({"--data-dir", "/tmp/not/yet/made"})));
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--record", "/nonexistent/r.scen"})), std::invalid_argument);
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--record", BUSGAME_TEST_DIR})), std::invalid_argument);
  const std::string self = std::string(BUSGAME_TEST_DIR) + "/CMakeLists.txt";
  // Recording into the scenario being played would overwrite the script it is read from.
  EXPECT_THROW(bg::checkOptionPaths(parseOptions({"--scenario", self, "--record", self})), std::invalid_argument);
  // The file to record need not exist as long as its folder does.
  EXPECT_NO_THROW(bg::checkOptionPaths(parseOptions({"--record", "/tmp/not-there-yet.scen"})));
}
