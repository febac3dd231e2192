// The scenario commands of the controls and the application: what holds, what fails (exit 1)
// and what is a wrong file (exit 2).
#include <gtest/gtest.h>

#include "app/backends.hpp"
#include "app/scenario.hpp"
#include "probe.hpp"
#include "support/game_fixture.hpp"

using namespace bg;

namespace {

// At 1280x720 the label sits left of the centre, the privacy button at the centre, the music
// slider (x 540..740) below it; "Covered" lies under "Cover", drawn after it.
const char* kScene = R"({"objects": [
  {"name": "Target", "components": [{"class": "Probe"}]},
  {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
    {"name": "Label", "components": [{"class": "Text", "fields": {"text": "Coins 20", "anchoredPosition": [-300, 0, 0]}}]},
    {"name": "Fade", "components": [{"class": "Image", "fields": {"color": [1, 1, 1, 0.25], "raycastTarget": false}}]},
    {"name": "Privacy", "components": [{"class": "Button", "fields": {"onClick": [
      {"target": "/Target", "class": "Probe", "method": "Open", "argument": "https://example.com/privacy"}]}}]},
    {"name": "Music", "components": [{"class": "Slider", "fields": {"anchoredPosition": [0, 100, 0], "sizeDelta": [200, 20, 0],
      "onValueChanged": [{"target": "/Target", "class": "Probe", "method": "Hit"}]}}]},
    {"name": "Covered", "components": [{"class": "Button", "fields": {"anchoredPosition": [300, 0, 0], "onClick": [
      {"target": "/Target", "class": "Probe", "method": "Hit"}]}}]},
    {"name": "Hidden", "active": false, "components": [{"class": "Button", "fields": {"anchoredPosition": [300, 200, 0]}}]},
    {"name": "Cover", "components": [{"class": "Image", "fields": {"anchoredPosition": [300, 0, 0], "sizeDelta": [200, 100, 0]}}]}]}]})";

// Runs short scripts through the real runner and UI commands, then checks the exit code, the
// printed text and the probe's list.
class ScenarioCommandsTest : public bgtest::GameFixture {
protected:
  // The class must be known by name before a scene that lists "Probe" is loaded.
  static void SetUpTestSuite() { uitest::registerProbe(); }
  int run(const std::string& script) {
    // The argument is ignored: whatever the script asks for, the inline scene is loaded.
    ScenarioRunner runner(engine(), [this](const std::string&) {
      loadScene(kScene, "UiTest", false);
      return true;
    });
    addUiCommands(runner);
    // Only one stdout capture can be open at a time, so it is closed right after the run, before
    // the next call opens another.
    testing::internal::CaptureStdout();
    const int rc = runner.runText("start\n" + script, "t.scen");
    output = testing::internal::GetCapturedStdout();
    return rc;
  }
  // The reference points into the live component, so fetch it again after another run loads the
  // scene anew.
  std::vector<std::string>& calls() { return at("/Target").getComponent<uitest::Probe>()->calls; }
  std::string output;
};

TEST_F(ScenarioCommandsTest, ExpectationsHoldAndFailWithWhatWasSeen) {
  // Fade has alpha 0.25, so 0.3 misses by 0.05 and fails, but holds once a third value allows 0.1.
  // At 1280 pixels across, x ends at 1279, so "click 1280 10" is refused with 2, not counted as a
  // failed expectation.
  const struct {
    const char* script;
    int rc;
    const char* says;
  } cases[] = {
      {"expect-text /Canvas/Label \"Coins 20\"\nexpect-alpha /Canvas/Fade 0.25\nexpect-url \"\"\nexpect-quit false", 0, ""},
      {"expect-text /Canvas/Label \"Coins 2\"", 1, "expected /Canvas/Label showing \"Coins 2\", got \"Coins 20\""},
      {"expect-text /Canvas/Fade \"x\"", 1, "expected /Canvas/Fade to have a Text label, got none"},
      {"expect-text /Canvas/Label Coins", 2, "takes a quoted text"},
      {"expect-alpha /Canvas/Fade 0.3", 1, "alpha 0.3, got 0.25"},
      {"expect-alpha /Canvas/Fade 0.3 0.1", 0, ""},
      {"expect-url \"https://example.com/privacy\"", 1, "got none"},
      {"expect-quit true", 1, "expected quit requested true, got false"},
      {"tap /Canvas/Label", 0, ""},
      {"tap /Canvas/Covered", 1, "t.scen:2: expected a tap on /Canvas/Covered to reach it, got /Canvas/Cover"},
      {"tap /Canvas/Hidden", 1, "t.scen:2: expected a tap on /Canvas/Hidden to reach it, got nothing"},
      {"tap /Target", 2, "/Target is not a control on the screen"},
      {"slide /Canvas/Privacy 0.5", 2, "has no Slider"},
      {"slide /Canvas/Music 1.5", 2, "slide takes a value from 0 to 1"},
      {"tap /Canvas/Nowhere", 2, "no child named Nowhere"},
      {"expect-reachable /Canvas/Privacy true\nexpect-reachable /Canvas/Hidden false", 0, "2 expectations held"},
      {"expect-reachable /Canvas/Covered true", 1,
       "expected /Canvas/Covered reachable true, got false (a tap at its centre reaches /Canvas/Cover)"},
      {"click 1280 10", 2, "click takes a point on the screen, 0 to 1279 across and 0 to 719 down"},
      {"screen 640 360\nexpect-reachable /Canvas/Label true\nexpect-reachable /Canvas/Covered false", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.script), c.rc) << c.script << "\n" << output;
    // An empty string is found in any text, so rows with "" check the exit code alone.
    EXPECT_NE(output.find(c.says), std::string::npos) << c.script << "\n" << output;
  }
}

// Clicks name points, not controls: Covered is centred at 640 + 300 = 940 across, 360 down, and so
// is Cover, 200 by 100.
TEST_F(ScenarioCommandsTest, ClicksGoWhereverTheHitTestSends) {
  // The centre of "Covered" is the cover's: nothing runs. The centre of the screen is Privacy's.
  EXPECT_EQ(run("click 940 360\nframes 1\nexpect-url \"\"\nclick 640 360\nframes 1\n"
                "expect-url \"https://example.com/privacy\"\n"),
            0)
      << output;
  // Privacy's Open adds no entry, so an empty list shows that Covered's Hit did not run.
  EXPECT_TRUE(calls().empty());
}

TEST_F(ScenarioCommandsTest, TapsAndSlidesRunTheBoundCallsNextFrame) {
  // The first expect-url stands between the tap and the frame, so it shows that the call waits and
  // does not run at once. The file address given to Open later must leave the https address as the
  // last one seen.
  EXPECT_EQ(run("tap /Canvas/Privacy\n"
                "expect-url \"\"\n"
                "frames 1\n"
                "expect-url \"https://example.com/privacy\"\n"
                "slide /Canvas/Music 0.5\n"
                "frames 1\n"
                "slide /Canvas/Music 0.5\n"
                "frames 1\n"
                "call Probe.Open \"file:///etc/passwd\"\n"
                "expect-url \"https://example.com/privacy\"\n"
                "call Probe.Quit\n"
                "expect-quit true\n"),
            0)
      << output;
  // The first slide moves the value to 0.5 and calls Hit; the second sets the same value, so no
  // change is reported. Open and Quit add nothing to the list.
  EXPECT_EQ(calls(), (std::vector<std::string>{"Hit"})) << "the second slide changed nothing";
}

}  // namespace
