// Keyboard and controller navigation: which controls the focus can reach, how it moves, what the
// keys press, and where it lands when a panel opens.
#include <gtest/gtest.h>

#include <functional>

#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/ui_focus.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

class Recorder : public Component {
public:
  std::vector<std::string> calls;
  void Say(std::string v) { calls.push_back(v); }
  void Volume(float v) { calls.push_back("volume " + toText(v)); }
};

class FocusTest : public bgtest::GameFixture {
protected:
  static void SetUpTestSuite() {
    if (!registry().find("Recorder"))
      ClassBuilder<Recorder>(registry(), "Recorder").method("Say", &Recorder::Say).method("Volume", &Recorder::Volume);
  }
  FocusTest() { engine().addModule(&focus_); }
  ~FocusTest() override { engine().removeModule(&focus_); }
  void key(const std::string& name) {
    engine().input().queueKeyTap(name);
    frames(1);
  }
  std::string focused() {
    UIElement* f = uiFocused(engine());
    return f ? f->object().path() : "nothing";
  }
  std::vector<std::string>& calls() { return at("/Rec").getComponent<Recorder>()->calls; }

private:
  FocusModule focus_;
};

std::string button(const std::string& name, int x, int y, const std::string& extra = "", int w = 100) {
  return R"({"name": ")" + name + R"(", "components": [{"class": "Button", "fields": {"anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(, 0], "sizeDelta": [)" + std::to_string(w) +
         R"(, 50, 0], "onClick": [{"target": "/Rec", "class": "Recorder", "method": "Say", "argument": ")" + name +
         R"("}]}})" + extra + "]}";
}

// Screen = reference size (1280 x 720). A 3 x 2 grid whose middle row is offset, a Back button at
// the top left, a primary action B2, a button hidden under a blocker and one that is switched off.
std::string gridScene() {
  return R"({"objects": [{"name": "Rec", "components": [{"class": "Recorder"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [)" +
         button("Back", -560, -320) + "," + button("A1", -200, -100) + "," + button("A2", 0, -104) + "," +
         button("A3", 200, -96) + "," + button("B1", -200, 100) + "," +
         button("B2", 0, 100, R"(, {"class": "DefaultFocus"})") + "," + button("B3", 200, 100) + "," +
         button("Hidden", 400, 100) + "," +
         R"({"name": "Off", "active": false, "components": [{"class": "Button", "fields": {"anchoredPosition": [400, 300, 0]}}]},
        {"name": "Blocker", "components": [{"class": "Image", "fields": {"anchoredPosition": [400, 100, 0], "sizeDelta": [120, 70, 0]}}]}
    ]}]})";
}

TEST_F(FocusTest, ReadingOrderHoldsShownReachableControlsOnly) {
  loadScene(gridScene());
  std::vector<std::string> order;
  for (UIElement* el : uiFocusable(engine())) order.push_back(el->object().name);
  // A row keeps together though its centres differ by a few pixels; Hidden and Off are out.
  EXPECT_EQ(order, (std::vector<std::string>{"Back", "A1", "A2", "A3", "B1", "B2", "B3"}));
}

TEST_F(FocusTest, ArrowsMoveToTheNearestControlThatWayAndStopAtTheEdge) {
  loadScene(gridScene());
  EXPECT_EQ(focused(), "/Canvas/B2") << "the primary action takes the focus when it shows";
  const struct {
    const char* key;
    const char* then;
  } steps[] = {
      {"Up", "/Canvas/A2"},   {"Left", "/Canvas/A1"},
      {"Left", "/Canvas/Back"},  // the nearest control that lies left, though in another row
      {"Up", "/Canvas/Back"},   {"Left", "/Canvas/Back"}, {"Down", "/Canvas/A1"}, {"Right", "/Canvas/A2"},
      {"Right", "/Canvas/A3"}, {"Right", "/Canvas/A3"},                        // Hidden is under the blocker
      {"Down", "/Canvas/B3"},  {"Tab", "/Canvas/Back"},                        // Tab wraps in reading order
      {"Tab", "/Canvas/A1"},
  };
  for (const auto& s : steps) {
    key(s.key);
    EXPECT_EQ(focused(), s.then) << "after " << s.key;
  }
}

// The focus keeps what it can reach from frame to frame; a control that moves, goes out of reach or
// is switched off for taps without any change to the hierarchy must still be seen.
TEST_F(FocusTest, ControlsThatMoveOrStopTakingTapsAreSeenWithoutAHierarchyChange) {
  loadScene(gridScene());
  key("Right");
  EXPECT_EQ(focused(), "/Canvas/B3");
  // Hidden comes out from under the blocker: Right reaches it now.
  at("/Canvas/Hidden").getComponent<Button>()->anchoredPosition = Vec3(560, 100, 0);
  key("Right");
  EXPECT_EQ(focused(), "/Canvas/Hidden");
  // The focused control stops taking taps: the focus falls back to the primary action.
  at("/Canvas/Hidden").getComponent<Button>()->interactable = false;
  frames(1);
  EXPECT_EQ(focused(), "/Canvas/B2");
  // A1 slides under the blocker: Left from A2 passes it by for the nearest one left, B1.
  at("/Canvas/A1").getComponent<Button>()->anchoredPosition = Vec3(400, 100, 0);
  key("Up");
  key("Left");
  EXPECT_EQ(focused(), "/Canvas/B1");
}

// Every kind of layout value, written as code writes it or as a scenario's `set` does through the
// class's field, changes where the focus can go from the next frame on; writing a value it holds
// already is no change.
TEST_F(FocusTest, EveryLayoutValueTheReachDependsOnIsSeenHoweverItIsWritten) {
  loadScene(gridScene());
  auto setField = [&](Component& c, const char* cls, const char* field, const Value& v) {
    registry().find(cls)->field(field)->set(c, -1, v);
  };
  Image& blocker = *at("/Canvas/Blocker").getComponent<Image>();
  Button& hidden = *at("/Canvas/Hidden").getComponent<Button>();
  Canvas& canvas = *at("/Canvas").getComponent<Canvas>();
  const std::uint64_t writes = uiLayoutWrites();
  blocker.sizeDelta = Vec3(120, 70, 0);
  setField(blocker, "Image", "raycastTarget", true);
  EXPECT_EQ(uiLayoutWrites(), writes) << "the values it had";

  const struct {
    const char* what;
    std::function<void()> change, back;
  } cases[] = {
      {"the blocker stops taking taps (scenario)", [&] { setField(blocker, "Image", "raycastTarget", false); },
       [&] { setField(blocker, "Image", "raycastTarget", true); }},
      {"the blocker has no width", [&] { blocker.sizeDelta = Vec3(0, 70, 0); }, [&] { blocker.sizeDelta = Vec3(120, 70, 0); }},
      {"the blocker's anchors move", [&] { blocker.anchorMin = blocker.anchorMax = Vec3(0, 0, 0); },
       [&] { blocker.anchorMin = blocker.anchorMax = Vec3(0.5f, 0.5f, 0); }},
      {"the blocker's pivot moves", [&] { blocker.pivot = Vec3(-1, 0.5f, 0); }, [&] { blocker.pivot = Vec3(0.5f, 0.5f, 0); }},
      {"the button slides out", [&] { hidden.anchoredPosition = Vec3(560, 100, 0); },
       [&] { hidden.anchoredPosition = Vec3(400, 100, 0); }},
  };
  key("Right");
  for (const auto& c : cases) {
    ASSERT_EQ(focused(), "/Canvas/B3") << c.what;
    c.change();
    key("Right");
    EXPECT_EQ(focused(), "/Canvas/Hidden") << c.what;
    c.back();
    frames(1);
    EXPECT_EQ(focused(), "/Canvas/B2") << c.what << ", and back: out of reach, the primary action has the focus";
    key("Right");
  }

  // A canvas laid out for half the screen's width draws everything twice as large: Back leaves the
  // screen, and Left from A1 finds nothing.
  key("Up");
  key("Left");
  key("Left");
  ASSERT_EQ(focused(), "/Canvas/A1");
  setField(canvas, "Canvas", "referenceWidth", 640.0f);
  setField(canvas, "Canvas", "matchWidthOrHeight", 0.0f);
  key("Left");
  EXPECT_EQ(focused(), "/Canvas/A1");
  setField(canvas, "Canvas", "referenceWidth", 1280.0f);
  key("Left");
  EXPECT_EQ(focused(), "/Canvas/Back");
}

TEST_F(FocusTest, ReturnAndSpacePressTheFocusedButtonOnce) {
  loadScene(gridScene());
  key("Return");
  key("Right");
  key("Space");
  frames(2);
  EXPECT_EQ(calls(), (std::vector<std::string>{"B2", "B3"}));
}

TEST_F(FocusTest, APanelThatOpensTakesTheFocusAndGivesItBackWhenItCloses) {
  loadScene(R"({"objects": [{"name": "Rec", "components": [{"class": "Recorder"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [)" +
            button("Play", 0, -200, R"(, {"class": "DefaultFocus"})") + "," + button("Quit", 0, 0) + "," +
            R"({"name": "Dialog", "active": false, "children": [)" + button("No", -100, 200) + "," +
            button("Yes", 100, 200, R"(, {"class": "DefaultFocus"})") + "]}]}]}");
  key("Down");
  EXPECT_EQ(focused(), "/Canvas/Quit");
  at("/Canvas/Dialog").setActive(true);
  frames(1);
  EXPECT_EQ(focused(), "/Canvas/Dialog/Yes");
  key("Left");
  EXPECT_EQ(focused(), "/Canvas/Dialog/No");
  // The focused control goes away: the primary action in view takes the focus.
  at("/Canvas/Dialog").setActive(false);
  frames(1);
  EXPECT_EQ(focused(), "/Canvas/Play");
  // Nothing to focus at all.
  at("/Canvas").setActive(false);
  frames(1);
  EXPECT_EQ(focused(), "nothing");
  key("Return");
  EXPECT_TRUE(calls().empty());
}

TEST_F(FocusTest, SpacePressesTheShownStartControlAndArrowsSteerWhileDriving) {
  loadScene(R"({"objects": [{"name": "Rec", "components": [{"class": "Recorder"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Controls", "components": [{"class": "DrivingControls"}], "children": [)" +
            button("Start", 0, 200, R"(, {"class": "StartControl"}, {"class": "DefaultFocus"})") + "," +
            button("Go", 200, 200, R"(, {"class": "StartControl", "fields": {"order": 1}})") + "," +
            button("Pause", 560, -320) + "]}]}]}");
  EXPECT_EQ(focused(), "/Canvas/Controls/Start");
  key("Right");
  EXPECT_EQ(focused(), "/Canvas/Controls/Start") << "arrows steer the bus while the driving controls show";
  key("Tab");
  key("Tab");
  EXPECT_EQ(focused(), "/Canvas/Controls/Pause");
  key("Space");  // the start control, not the focused Pause
  at("/Canvas/Controls/Start").setActive(false);
  frames(1);
  key("Space");  // only Go shows now
  key("Return");  // Return presses the focus
  EXPECT_EQ(calls(), (std::vector<std::string>{"Start", "Go", "Pause"}));
}

TEST_F(FocusTest, LeftAndRightMoveAFocusedSliderWithinItsRange) {
  loadScene(R"({"objects": [{"name": "Rec", "components": [{"class": "Recorder"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Music", "components": [{"class": "Slider", "fields": {"sizeDelta": [400, 40, 0], "value": 0.95,
        "onValueChanged": [{"target": "/Rec", "class": "Recorder", "method": "Volume"}]}}, {"class": "DefaultFocus"}]},)" +
            button("Ok", 0, 200) + "]}]}");
  EXPECT_EQ(focused(), "/Canvas/Music");
  key("Right");
  key("Right");  // already at the top: no change, no call
  key("Left");
  EXPECT_EQ(calls(), (std::vector<std::string>{"volume 1", "volume 0.9"}));
  EXPECT_EQ(focused(), "/Canvas/Music");
  key("Down");
  EXPECT_EQ(focused(), "/Canvas/Ok");
}

TEST_F(FocusTest, OnScreenControlsFitOnlyWhileDrivingAndUncovered) {
  loadScene(R"({"objects": [{"name": "Rec", "components": [{"class": "Recorder"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Controls", "components": [{"class": "UIElement", "fields": {"anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0], "raycastTarget": false}},
        {"class": "DrivingControls"}], "children": [)" +
            button("Start", 0, 200) + R"(,
        {"name": "Backdrop", "components": [{"class": "Image", "fields": {"sizeDelta": [2000, 2000, 0], "raycastTarget": false}}]}]},
      {"name": "Fade", "components": [{"class": "Image", "fields": {"sizeDelta": [2000, 2000, 0], "color": [0, 0, 0, 0], "raycastTarget": false}}]},
      {"name": "Panel", "active": false, "components": [{"class": "Image", "fields": {"sizeDelta": [400, 300, 0], "color": [0, 0, 0, 0.8], "raycastTarget": false}}]}
    ]}]})");
  const std::vector<ScreenPoint> stick{{140, 580}}, middle{{640, 360}};
  EXPECT_TRUE(uiOnScreenControlsFit(engine(), stick)) << "a clear fade and the controls' own images do not cover";
  at("/Canvas/Panel").setActive(true);
  EXPECT_TRUE(uiOnScreenControlsFit(engine(), stick)) << "a panel elsewhere leaves the stick be";
  EXPECT_FALSE(uiOnScreenControlsFit(engine(), middle));
  at("/Canvas/Panel").setActive(false);
  at("/Canvas/Controls").setActive(false);
  EXPECT_FALSE(uiOnScreenControlsFit(engine(), stick)) << "nobody drives";
}

}  // namespace
