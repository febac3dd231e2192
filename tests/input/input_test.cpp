// Raw events to the frame's snapshot, and the input map from devices to the game's axes and keys.
#include <gtest/gtest.h>

#include "platform/input_map.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

class InputTest : public bgtest::GameFixture {
protected:
  Input& in() { return engine().input(); }
  float axis(const char* name) { return in().axis(name); }
};

TEST_F(InputTest, KeysGoDownAreHeldAndComeUpOnceEach) {
  in().queueKeyDown("Up");
  in().queueKeyDown("Up");  // auto-repeat is no second press
  frames(1);
  EXPECT_TRUE(in().keyDown("Up"));
  EXPECT_TRUE(in().keyHeld("Up"));
  EXPECT_EQ(in().lastDevice(), Device::Keyboard);
  frames(1);
  EXPECT_FALSE(in().keyDown("Up"));
  EXPECT_TRUE(in().keyHeld("Up"));
  in().queueKeyUp("Up");
  frames(1);
  EXPECT_TRUE(in().keyUp("Up"));
  EXPECT_FALSE(in().keyHeld("Up"));
  // A tapped key is down in one frame and up in the next; a key that goes down and up between two
  // frames is both in one.
  in().queueKeyTap("Space");
  frames(1);
  EXPECT_TRUE(in().keyDown("Space"));
  EXPECT_FALSE(in().keyUp("Space"));
  frames(1);
  EXPECT_TRUE(in().keyUp("Space"));
  in().queueKeyDown("Return");
  in().queueKeyUp("Return");
  frames(1);
  EXPECT_TRUE(in().keyDown("Return") && in().keyUp("Return") && !in().keyHeld("Return"));
}

TEST_F(InputTest, PointersKeepTheirPositionsUntilReleasedAndLosingFocusReleasesAll) {
  in().queuePointerDown(3, 10, 20, Device::Touch);
  in().queuePointerMove(3, 30, 40);
  in().queuePointerMove(9, 1, 1);  // never pressed: ignored
  frames(1);
  ASSERT_EQ(in().presses().size(), 1u);
  EXPECT_EQ(in().presses()[0].x, 10);
  EXPECT_EQ(in().pointers().at(3).x, 30);
  EXPECT_EQ(in().pointers().count(9), 0u);
  EXPECT_EQ(in().lastDevice(), Device::Touch);
  in().queueKeyDown("Left");
  in().queueButtonDown("a");
  frames(1);
  in().queueReleaseAll();
  frames(1);
  EXPECT_TRUE(in().pointers().empty());
  ASSERT_EQ(in().releases().size(), 1u);
  EXPECT_EQ(in().releases()[0].device, Device::Touch);
  EXPECT_TRUE(in().keyUp("Left"));
  EXPECT_TRUE(in().buttonUp("a"));
}

TEST_F(InputTest, SteeringKeysLeaveTheThrottleTheGameSet) {
  in().setAxis("Vertical", 1.0f);  // the game's cruise throttle after START
  in().queueKeyDown("Right");
  frames(30);
  EXPECT_FLOAT_EQ(axis("Vertical"), 1.0f);
  EXPECT_GT(axis("Horizontal"), 0.9f);
  in().queueKeyUp("Right");
  frames(30);
  EXPECT_EQ(axis("Horizontal"), 0.0f);
  in().setAxis("Horizontal", 0.3f);  // once let go, the axis is the game's again
  frames(1);
  EXPECT_FLOAT_EQ(axis("Horizontal"), 0.3f);
  // Braking takes the throttle over from where the game left it, and lets go of it at 0.
  in().queueKeyDown("S");
  frames(1);
  EXPECT_NEAR(axis("Vertical"), 1.0f - 4.0f / 60.0f, 1e-5);
  frames(60);
  EXPECT_FLOAT_EQ(axis("Vertical"), -1.0f);
  in().queueKeyUp("S");
  frames(60);
  EXPECT_EQ(axis("Vertical"), 0.0f);
}

TEST_F(InputTest, ControllerSticksDriveAtOnceBeyondTheirDeadZone) {
  in().queuePadAxis("leftx", 0.15f);  // resting stick noise
  frames(1);
  EXPECT_EQ(axis("Horizontal"), 0.0f);
  EXPECT_NE(in().lastDevice(), Device::Controller);
  in().queuePadAxis("leftx", 0.6f);
  in().queuePadAxis("triggerleft", 1.0f);
  frames(1);
  EXPECT_NEAR(axis("Horizontal"), 0.5f, 1e-5);  // a stick is graded: no easing
  EXPECT_FLOAT_EQ(axis("Vertical"), -1.0f);
  EXPECT_EQ(in().lastDevice(), Device::Controller);
  in().queuePadAxis("leftx", 0);
  in().queuePadAxis("triggerleft", 0);
  frames(1);
  EXPECT_EQ(axis("Horizontal"), 0.0f);
  EXPECT_EQ(axis("Vertical"), 0.0f);
  // B is the back key; A stays a button of its own.
  in().queueButtonTap("b");
  in().queueButtonTap("a");
  frames(1);
  EXPECT_TRUE(in().keyDown("Escape"));
  EXPECT_TRUE(in().buttonDown("a"));
  EXPECT_FALSE(in().keyDown("Space"));
  frames(1);
  EXPECT_TRUE(in().keyUp("Escape"));
}

// Held keys are carried from frame to frame; one that another input stands for is held only while
// that input is.
TEST_F(InputTest, TheBackButtonHoldsTheBackKeyOnlyWhileItIsHeldAndLosingFocusCentresEveryAxis) {
  in().queueKeyDown("Up");
  in().queueButtonDown("b");
  frames(3);
  EXPECT_TRUE(in().keyHeld("Escape") && in().keyHeld("Up"));
  in().queueButtonUp("b");
  frames(1);
  EXPECT_TRUE(in().keyUp("Escape"));
  frames(1);
  EXPECT_FALSE(in().keyHeld("Escape"));
  EXPECT_TRUE(in().keyHeld("Up")) << "the real key stays held";

  // The pad's own axes and any other named one read the same by name; all centre on a focus loss.
  const struct {
    const char* name;
    float value;
  } axes[] = {{"leftx", 0.5f}, {"lefty", -0.25f}, {"righty", 0.75f}, {"triggerright", 1.0f}, {"dial", -0.5f}};
  for (const auto& a : axes) in().queuePadAxis(a.name, a.value);
  frames(1);
  for (const auto& a : axes) EXPECT_EQ(in().padAxis(a.name), a.value) << a.name;
  EXPECT_EQ(in().padAxis(PadAxis::RightY), 0.75f);
  EXPECT_EQ(in().padAxis(PadAxis::RightX), 0.0f) << "never moved";
  in().queueReleaseAll();
  frames(1);
  for (const auto& a : axes) EXPECT_EQ(in().padAxis(a.name), 0.0f) << a.name;
  EXPECT_FALSE(in().keyHeld("Up"));
}

TEST(InputMapValues, ADeviceValueBeyondTheDeadZoneReadsBackAsAsked) {
  for (float dz : {kStickDeadZone, kTriggerDeadZone})
    for (float v : {0.0f, 0.01f, 0.3f, -0.55f, 1.0f, -1.0f})
      EXPECT_NEAR(applyDeadZone(beyondDeadZone(v, dz), dz), v, 1e-5) << v << " at " << dz;
  EXPECT_EQ(beyondDeadZone(2.0f, kStickDeadZone), 1.0f);
}

// A button whose centre is the centre of the gas pedal on a 1280x720 screen.
const char* const kHud = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Pedal", "components": [{"class": "Button", "fields": {"anchorMin": [1, 1, 0], "anchorMax": [1, 1, 0],
      "anchoredPosition": [-79.2, -122.4, 0], "sizeDelta": [120, 120, 0]}}]}]}]})";

TEST_F(InputTest, ShownOnScreenControlsTakeThePressesOnThemAndDrive) {
  loadScene(kHud);
  const TouchLayout& l = engine().inputMap().layout();
  const float gx = l.gas.x + l.gas.w / 2, gy = l.gas.y + l.gas.h / 2;
  EXPECT_EQ(uiPressTarget(engine(), gx, gy).kind, PressTarget::Element);
  engine().inputMap().setOnScreenControls(true);
  EXPECT_EQ(uiPressTarget(engine(), gx, gy).describe(), "the on-screen controls");
  EXPECT_FALSE(uiReachable(engine(), at("/Canvas/Pedal")));
  in().queuePointerDown(7, gx, gy, Device::Touch);
  frames(30);
  EXPECT_FLOAT_EQ(axis("Vertical"), 1.0f);
}

}  // namespace
