#include "app/window_settings.hpp"

#include <gtest/gtest.h>

namespace {

bg::Options withArgs(const std::vector<std::string>& args) { return bg::parseOptions(args); }

bg::Settings remembered() {
  bg::Settings s;
  s.windowWidth = 1000;
  s.windowHeight = 600;
  s.windowX = 50;
  s.windowY = 60;
  s.display = 1;
  s.vsync = false;
  return s;
}

}  // namespace

TEST(WindowSettings, SettingsOpenTheWindowAndTheCommandLineWinsForTheRun) {
  const bg::Settings s = remembered();
  bg::WindowConfig c = bg::windowConfigFor(s, withArgs({}));
  EXPECT_EQ(c.width, 1000);
  EXPECT_EQ(c.height, 600);
  EXPECT_EQ(c.x, 50);
  EXPECT_EQ(c.y, 60);
  EXPECT_EQ(c.display, 1);
  EXPECT_FALSE(c.vsync);
  EXPECT_FALSE(c.fullscreen);

  c = bg::windowConfigFor(s, withArgs({"--geometry", "800x500", "--fullscreen"}));
  EXPECT_EQ(c.width, 800);
  EXPECT_EQ(c.height, 500);
  EXPECT_FALSE(c.x.has_value());  // a size of its own opens centred
  EXPECT_TRUE(c.fullscreen);
}

TEST(WindowSettings, RunRemembersOnlyWhatTheCommandLineDidNotChoose) {
  bg::WindowPlacement moved;
  moved.valid = true;
  moved.x = 5;
  moved.y = 7;
  moved.width = 900;
  moved.height = 100;  // shrunk below what the settings accept
  moved.display = 0;

  bg::Settings s = bg::rememberWindow(remembered(), moved, withArgs({}));
  EXPECT_EQ(s.windowWidth, 900);
  EXPECT_EQ(s.windowHeight, 200);
  EXPECT_EQ(s.windowX, 5);
  EXPECT_EQ(s.display, 0);
  EXPECT_TRUE(bg::settingsProblem(s).empty());

  // --geometry was for this run only: the remembered size and place stay.
  s = bg::rememberWindow(remembered(), moved, withArgs({"--geometry", "900x500"}));
  EXPECT_EQ(s, remembered());

  // Fullscreen (F11 during the run) is remembered, the windowed size under it is kept.
  bg::WindowPlacement full = moved;
  full.fullscreen = true;
  full.width = 1920;
  full.height = 1080;
  s = bg::rememberWindow(remembered(), full, withArgs({}));
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.windowWidth, 1000);
  // ... unless --fullscreen chose it for the run.
  s = bg::rememberWindow(remembered(), full, withArgs({"--fullscreen"}));
  EXPECT_FALSE(s.fullscreen);

  // A window that never opened leaves the settings alone.
  EXPECT_EQ(bg::rememberWindow(remembered(), bg::WindowPlacement{}, withArgs({})), remembered());
}
