// Buttons, sliders, image fades, anchored layout and the hit-testing that taps and presses share.
#include <gtest/gtest.h>

#include "platform/scene_loader.hpp"
#include "probe.hpp"
#include "support/game_fixture.hpp"

using namespace bg;
using uitest::Probe;

namespace {

class ControlsTest : public bgtest::GameFixture {
protected:
  static void SetUpTestSuite() { uitest::registerProbe(); }
  Probe& probe() { return *at("/Target").getComponent<Probe>(); }
  void press(float x, float y) {
    click(x, y);
    frames(1);
  }
  void slide(const std::string& path, float v) {
    queueSliderDrag(engine().input(), *at(path).getComponent<Slider>(), v);
    frames(1);
  }
};

// Canvas 1280x720 reference; a full-screen panel under which a button sits with a label child,
// and a blocker that covers only the right half of the button.
const char* kButtons = R"({"objects": [
  {"name": "Target", "components": [{"class": "Probe"}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Int", "components": [{"class": "Button", "fields": {"anchoredPosition": [-400, 0, 0], "sizeDelta": [100, 50, 0],
      "onClick": [{"target": "/Target", "class": "Probe", "method": "Count", "argument": 3}]}}]},
    {"name": "Float", "components": [{"class": "Button", "fields": {"anchoredPosition": [-200, 0, 0], "sizeDelta": [100, 50, 0],
      "onClick": [{"target": "/Target", "class": "Probe", "method": "Level", "argument": 2}]}}]},
    {"name": "Text", "components": [{"class": "Button", "fields": {"anchoredPosition": [0, 0, 0], "sizeDelta": [100, 50, 0],
      "onClick": [{"target": "/Target", "class": "Probe", "method": "Say", "argument": "Play"},
                  {"target": "/Target", "class": "Probe", "method": "Hit"}]}}],
     "children": [{"name": "Label", "components": [{"class": "Text", "fields": {"text": "Play", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "sizeDelta": [0, 0, 0]}}]}]},
    {"name": "Bool", "components": [{"class": "Button", "fields": {"anchoredPosition": [200, 0, 0], "sizeDelta": [100, 50, 0],
      "onClick": [{"target": "/Target", "class": "Probe", "method": "Flag", "argument": false}]}}]},
    {"name": "Off", "components": [{"class": "Button", "fields": {"anchoredPosition": [400, 0, 0], "sizeDelta": [100, 50, 0], "interactable": false,
      "onClick": [{"target": "/Target", "class": "Probe", "method": "Hit"}]}}]},
    {"name": "Blocker", "components": [{"class": "Image", "fields": {"anchoredPosition": [225, 0, 0], "sizeDelta": [50, 50, 0]}}]}
  ]}
]})";

TEST_F(ControlsTest, ButtonBindingsRunTheirCallWithTheirArgument) {
  loadScene(kButtons);
  for (const char* b : {"/Canvas/Int", "/Canvas/Float", "/Canvas/Text"}) tap(at(b));
  click(800, 360);  // the left half of "Bool": the blocker covers its centre
  EXPECT_TRUE(probe().calls.empty()) << "a tap waits for the next frame's UI step";
  frames(1);
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"Count 3", "Level 2", "Say Play", "Hit", "Flag False"}));
}

TEST_F(ControlsTest, ButtonsThatCannotBeReachedIgnoreTaps) {
  loadScene(kButtons);
  tap(at("/Canvas/Off"));  // not interactable
  at("/Canvas/Int").setActive(false);
  tap(at("/Canvas/Int"));  // hidden
  at("/Canvas/Float").getComponent<Button>()->setEnabled(false);
  tap(at("/Canvas/Float"));
  frames(1);
  EXPECT_TRUE(probe().calls.empty());
}

TEST_F(ControlsTest, PointerPressesHitTheTopmostControlAndBubbleToItsButton) {
  loadScene(kButtons);
  // Screen = reference size, so the "Text" button spans x 590..690, y 335..385.
  press(600, 360);  // on the label child: the button takes it
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"Say Play", "Hit"}));
  probe().calls.clear();
  press(800, 360);  // left half of "Bool": reachable
  press(840, 360);  // right half, under the blocker image drawn later: swallowed
  press(10, 10);    // nothing there
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"Flag False"}));
}

TEST_F(ControlsTest, ACallThatHidesItsOwnButtonEndsTheTapSafely) {
  loadScene(R"({"objects": [
    {"name": "Target", "components": [{"class": "Probe"}], "children": [
      {"name": "B", "components": [{"class": "Button", "fields": {"onClick": [
        {"target": "/Target", "class": "Probe", "method": "HideSelf"},
        {"target": "/Target", "class": "Probe", "method": "Hit"}]}}]}]}]})");
  tap(at("/Target/B"));
  tap(at("/Target/B"));  // the second tap finds the button hidden
  frames(1);
  // Bound calls run on a hidden target, as a scene's control calls would; the hidden button
  // takes no further tap.
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"HideSelf", "Hit"}));
}

const char* kSlider = R"({"objects": [
  {"name": "Target", "components": [{"class": "Probe"}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Music", "components": [{"class": "Slider", "fields": {"value": 0.5, "sizeDelta": [200, 20, 0],
      "onValueChanged": [{"target": "/Target", "class": "Probe", "method": "Hit"}]}}]}]}]})";

TEST_F(ControlsTest, SliderSetFromCodeRunsListenersOnlyOnAChange) {
  loadScene(kSlider);
  auto& s = *at("/Canvas/Music").getComponent<Slider>();
  std::vector<float> heard;
  s.addListener([&](float v) { heard.push_back(v); });
  // Same value, a value clamped to the current one, NaN: no change, nothing runs.
  s.setValue(0.5f);
  s.setValue(1.0f);
  s.setValue(7.0f);
  s.setValue(std::nanf(""));
  s.setValueWithoutNotify(0.2f);
  s.setValue(0.2f);
  EXPECT_FLOAT_EQ(s.value(), 0.2f);
  EXPECT_EQ(heard, (std::vector<float>{1.0f}));
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"Hit"}));
}

TEST_F(ControlsTest, PlayersMoveSlidersByScenarioAndByPress) {
  loadScene(kSlider);
  auto& s = *at("/Canvas/Music").getComponent<Slider>();
  slide("/Canvas/Music", 0.5f);  // grabbed and let go where it was: no call
  EXPECT_TRUE(probe().calls.empty());
  slide("/Canvas/Music", 0.25f);
  EXPECT_FLOAT_EQ(s.value(), 0.25f);
  // The slider spans x 540..740: a press three quarters along sets 0.75.
  press(690, 360);
  EXPECT_FLOAT_EQ(s.value(), 0.75f);
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"Hit", "Hit"}));
}

TEST_F(ControlsTest, SliderBindingsWithoutArgumentReceiveTheNewValue) {
  loadScene(R"({"objects": [
    {"name": "Target", "components": [{"class": "Probe"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Volume", "components": [{"class": "Slider", "fields": {"value": 1.0, "onValueChanged": [
        {"target": "/Target", "class": "Probe", "method": "Level"},
        {"target": "/Target", "class": "Probe", "method": "Count"},
        {"target": "/Target", "class": "Probe", "method": "Flag"},
        {"target": "/Target", "class": "Probe", "method": "Level", "argument": 2},
        {"target": "/Target", "class": "Probe", "method": "Hit"}]}}]}]}]})");
  slide("/Canvas/Volume", 0.6f);
  slide("/Canvas/Volume", 0.0f);
  // A fixed argument still wins over the slider's value.
  EXPECT_EQ(probe().calls, (std::vector<std::string>{"Level 0.6", "Count 1", "Flag True", "Level 2", "Hit",  //
                                                     "Level 0", "Count 0", "Flag False", "Level 2", "Hit"}));
}

TEST_F(ControlsTest, BindingsThatCannotBeCalledAreLoadErrors) {
  struct Case {
    const char* control;
    const char* binding;
  };
  const Case cases[] = {
      {R"("Slider", "fields": {"onValueChanged")", R"({"target": "/Target", "class": "Probe", "method": "Missing"})"},
      // A slider's value is a number: a text method needs its fixed argument.
      {R"("Slider", "fields": {"onValueChanged")", R"({"target": "/Target", "class": "Probe", "method": "Say"})"},
      {R"("Slider", "fields": {"onValueChanged")", R"({"target": "/Target", "class": "Probe", "method": "Level", "argument": "x"})"},
      // A button has no value to pass on.
      {R"("Button", "fields": {"onClick")", R"({"target": "/Target", "class": "Probe", "method": "Level"})"},
      {R"("Button", "fields": {"onClick")", R"({"target": "/Target", "class": "Probe", "method": "Missing"})"},
  };
  for (const auto& c : cases) {
    const std::string scene = std::string(R"({"objects": [{"name": "Target", "components": [{"class": "Probe"}]},
      {"name": "C", "components": [{"class": )") + c.control + ": [" + c.binding + "]}}]}]}";
    EXPECT_THROW(engine().loadSceneJson(Json::parse(scene), "Bad"), SceneLoadError) << c.control << " " << c.binding;
  }
}

TEST_F(ControlsTest, ASliderKeepsAValueSetBeforeItFirstWakes) {
  // A settings panel that starts switched off: code sets its sliders before the player opens it.
  loadScene(R"({"objects": [
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Settings", "active": false, "children": [
        {"name": "Music", "components": [{"class": "Slider", "fields": {"value": 0.5}}]},
        {"name": "Far", "components": [{"class": "Slider", "fields": {"value": 3.0}}]}]}]}]})");
  auto& music = *at("/Canvas/Settings/Music").getComponent<Slider>();
  std::vector<float> heard;
  music.addListener([&](float v) { heard.push_back(v); });
  music.setValue(0.25f);
  frames(1);
  at("/Canvas/Settings").setActive(true);
  frames(2);
  EXPECT_FLOAT_EQ(music.value(), 0.25f);
  EXPECT_EQ(heard, (std::vector<float>{0.25f})) << "waking runs no listener";
  // A scene value outside the range is brought inside it when the slider wakes.
  EXPECT_FLOAT_EQ(at("/Canvas/Settings/Far").getComponent<Slider>()->value(), 1.0f);
}

TEST_F(ControlsTest, FadeReachesItsAlphaInItsTimeAndHaltsAtTimeScaleZero) {
  loadScene(R"({"objects": [{"name": "Fade", "components": [{"class": "Image", "fields": {"color": [0, 0, 0, 0]}}]}]})");
  auto& img = *at("/Fade").getComponent<Image>();
  img.crossFadeAlpha(1.0f, 2.0f);
  wait(1.0);
  EXPECT_NEAR(img.alpha(), 0.5f, 0.01f);
  engine().time().timeScale = 0;
  wait(5.0);
  EXPECT_NEAR(img.alpha(), 0.5f, 0.01f) << "a fade in game time waits while the game is paused";
  engine().time().timeScale = 1;
  wait(0.9);
  EXPECT_LT(img.alpha(), 1.0f);
  wait(0.1);
  EXPECT_FLOAT_EQ(img.alpha(), 1.0f);
  EXPECT_FALSE(img.fading());

  // A fade that ignores the time scale goes on while paused; a fade of no length is immediate.
  engine().time().timeScale = 0;
  img.crossFadeAlpha(0.0f, 1.0f, true);
  wait(1.0);
  EXPECT_FLOAT_EQ(img.alpha(), 0.0f);
  img.crossFadeAlpha(0.4f, 0.0f);
  EXPECT_FLOAT_EQ(img.alpha(), 0.4f);
}

// A top-right button, a bar stretched along the bottom with margins, a child inside the bar
// (y grows downwards: anchor y 1 is the bottom edge).
const char* kLayout = R"({"objects": [
  {"name": "Canvas", "components": [{"class": "Canvas", "fields": {"referenceWidth": 1280, "referenceHeight": 720, "matchWidthOrHeight": 0.5}}],
   "children": [
    {"name": "Corner", "components": [{"class": "Button", "fields": {"anchorMin": [1, 0, 0], "anchorMax": [1, 0, 0], "pivot": [1, 0, 0],
      "anchoredPosition": [-20, 20, 0], "sizeDelta": [200, 80, 0]}}]},
    {"name": "Bar", "components": [{"class": "Image", "fields": {"anchorMin": [0, 1, 0], "anchorMax": [1, 1, 0], "pivot": [0.5, 1, 0],
      "sizeDelta": [-40, 100, 0]}}],
     "children": [{"name": "Left", "components": [{"class": "Text", "fields": {"anchorMin": [0, 0.5, 0], "anchorMax": [0, 0.5, 0],
       "pivot": [0, 0.5, 0], "anchoredPosition": [10, 0, 0], "sizeDelta": [100, 50, 0]}}]}]}]}]})";

void expectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 0.01f);
  EXPECT_NEAR(got.y, want.y, 0.01f);
  EXPECT_NEAR(got.w, want.w, 0.01f);
  EXPECT_NEAR(got.h, want.h, 0.01f);
}

TEST_F(ControlsTest, AnchoredLayoutFitsAWideAndATallScreen) {
  loadScene(kLayout);
  auto rect = [&](const char* p) { return at(p).getComponent<UIElement>()->screenRect(); };
  // 16:9 at 1920x1080: everything scales by 1.5.
  engine().setScreenSize(1920, 1080);
  expectRect(rect("/Canvas/Corner"), {1590, 30, 300, 120});
  expectRect(rect("/Canvas/Bar"), {30, 930, 1860, 150});
  expectRect(rect("/Canvas/Bar/Left"), {45, 967.5f, 150, 75});
  // A 20:9 phone at 2400x1080: scale sqrt(1.875 x 1.5); the corner and the bar stay at their edges.
  engine().setScreenSize(2400, 1080);
  const float k = std::sqrt(1.875f * 1.5f);
  expectRect(rect("/Canvas/Corner"), {2400 - 220 * k, 20 * k, 200 * k, 80 * k});
  expectRect(rect("/Canvas/Bar"), {20 * k, 1080 - 100 * k, 2400 - 40 * k, 100 * k});
  // A press in the corner button's middle reaches it at this size too.
  const Rect c = rect("/Canvas/Corner");
  EXPECT_EQ(uiHitTest(engine(), c.x + c.w / 2, c.y + c.h / 2), at("/Canvas/Corner").getComponent<UIElement>());
}

TEST_F(ControlsTest, TheDrawOrderFollowsEveryChangeOfTheControlsAndNoneOfTheWorld) {
  loadScene(R"({"objects": [
    {"name": "World", "children": [{"name": "Gate"}, {"name": "Cone"}]},
    {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"class": "Image"}], "children": [
        {"name": "Ok", "components": [{"class": "Button"}]}]},
      {"name": "Back", "components": [{"class": "Button"}]}]},
    {"name": "Front", "components": [{"class": "Canvas", "fields": {"sortOrder": 1}}], "children": [
      {"name": "Badge", "components": [{"class": "Image"}]}]}
  ]})");
  Engine& e = engine();
  auto same = [&](const char* what) { EXPECT_EQ(uiDrawOrder(e), uiDrawOrderUncached(e)) << what; };
  same("loaded");
  const std::uint64_t v = uiLayoutVersion(e);
  at("/World/Gate").setActive(false);
  at("/World/Cone").setParent(&at("/World/Gate"));
  e.destroy(at("/World/Gate/Cone"));
  e.createObject("Passenger").setParent(&at("/World"));
  EXPECT_EQ(uiLayoutVersion(e), v) << "gates and passengers leave the controls alone";

  at("/Canvas/Panel").setActive(false);
  same("a panel switched off");
  at("/Canvas/Panel").setActive(true);
  at("/Front").getComponent<Canvas>()->setEnabled(false);
  same("a canvas switched off");
  at("/Front").getComponent<Canvas>()->setEnabled(true);
  at("/Canvas/Back").getComponent<Button>()->setEnabled(false);
  same("a button switched off");
  at("/Canvas/Back").getComponent<Button>()->setEnabled(true);
  at("/Canvas/Panel/Ok").setParent(&at("/Front"));
  same("a button moved to the canvas on top");
  at("/Front").setActive(false);
  same("the canvas it moved to switched off");
  at("/Front").setActive(true);
  Object& extra = e.createObject("Extra");
  extra.setParent(&at("/World"));
  e.addComponent<Button>(extra);
  same("a button added in the world");
  at("/World").setActive(false);
  same("the world it was added to switched off");
  at("/World").setActive(true);
  extra.setParent(&at("/Canvas"));
  same("the button moved onto a canvas");
  e.destroy(at("/Canvas/Panel"));
  same("a panel removed");
}

TEST_F(ControlsTest, HiddenCanvasesAndSortOrderDecideWhatIsOnTop) {
  loadScene(R"({"objects": [
    {"name": "Front", "components": [{"class": "Canvas", "fields": {"sortOrder": 5}}], "children": [
      {"name": "Panel", "components": [{"class": "Image", "fields": {"sizeDelta": [400, 400, 0]}}]}]},
    {"name": "Back", "components": [{"class": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"class": "Image", "fields": {"sizeDelta": [400, 400, 0]}}]}]}]})");
  auto* front = at("/Front/Panel").getComponent<UIElement>();
  auto* back = at("/Back/Panel").getComponent<UIElement>();
  EXPECT_EQ(uiHitTest(engine(), 640, 360), front) << "the higher sort order is drawn later, on top";
  at("/Front").getComponent<Canvas>()->setEnabled(false);
  EXPECT_EQ(uiHitTest(engine(), 640, 360), back);
  back->raycastTarget = false;
  EXPECT_EQ(uiHitTest(engine(), 640, 360), nullptr);
}


}  // namespace
