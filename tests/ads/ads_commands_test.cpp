// The scenario commands of the advertising and analytics services, played by the runner.
#include "ads_fixture.hpp"
#include "app/backends.hpp"
#include "app/scenario.hpp"
#include "platform/analytics.hpp"

namespace {

/// Sends the analytics events that screens send, so scripts have something to expect.
class EventProbe : public bg::Component {
public:
  // The parameters are fixed, so a script expecting level_index=2 matches and one expecting
  // level_index=3 fails.
  void Send(const std::string& name) { bg::analytics().send(name, {{"level_index", 2}, {"mode", std::string("pm")}}); }
};

class AdsCommandsTest : public adstest::AdsFixture {
protected:
  AdsCommandsTest() {
    // The registry outlives a single test while this constructor runs for each one, so the class
    // is added only the first time.
    if (!bg::registry().find("EventProbe")) bg::ClassBuilder<EventProbe>(bg::registry(), "EventProbe").method("Send", &EventProbe::Send);
  }
  /// Plays the script in a run of its own: fresh network, events and manager.
  int play(const std::string& script) {
    // The flag is static and would still be set from an earlier run; the manager would then not
    // start against the fresh network.
    AdsManager::isInitialized = false;
    bg::SimAdNetwork fresh;
    bg::SimAdModule tick(fresh);
    bgtest::RecordingAnalytics events;
    bg::installAds(&fresh);
    bg::installAnalytics(&events);
    engine().addModule(&tick);
    const int code = playIn(script);
    // The scene goes first, because its manager holds ads of the local network. The module and
    // both services are then detached before those locals are destroyed.
    engine().clear();
    engine().removeModule(&tick);
    bg::installAds(&net);
    bg::installAnalytics(&analytics);
    return code;
  }
  int playIn(const std::string& script) {
    // The loader ignores the requested scene name and builds the start-up scene with the probe
    // object added.
    bg::ScenarioRunner runner(engine(), [this](const std::string&) {
      engine().loadSceneJson(bg::Json::parse(startupScene(R"(, {"name": "Probe", "components": [{"class": "EventProbe"}]})")), "S");
      return true;
    });
    bg::addAdsCommands(runner);
    return runner.runText(script, "test.scen");
  }
};

TEST_F(AdsCommandsTest, ScriptsPassFailOrAreRejected) {
  struct Case {
    const char* script;
    int code;
  };
  // Code 0 is a passed script, 1 a failed expectation and 2 a rejected script. An expect-event
  // uses up the event it matches: after one send a second expect-event fails, while
  // expect-no-event passes. The ad-fill command may come before start, and has to when the first
  // load is to stay empty; expect-ad before start is rejected. The wait of 1.1 seconds reaches
  // past the one-second payment check.
  for (const Case& c : std::vector<Case>{
           {"start\nexpect-ad banner-top hidden\ncall AdsManager.ShowBannerTop\nexpect-ad banner-top visible\n"
            "expect-ad banner-rect hidden\n",
            0},
           {"start\nexpect-ad banner-top visible\n", 1},
           {"start\nframes 1\ncall AdsManager.ShowInterstitial\nexpect-ad interstitial-shows 1\n", 0},
           {"ad-fill off\nstart\nframes 1\ncall AdsManager.ShowInterstitial\nexpect-ad interstitial-shows 0\n", 0},
           {"start\nad-raise failed \"Boom\"\nexpect-log \"HandleRewardBasedVideoFailedToLoad event received with message: Boom\"\n", 0},
           {"start\nad-raise rewarded\nexpect AdsManager.isInitialized true\nwait 1.1\nexpect-pref int Cash 100\n", 0},
           {"start\ncall EventProbe.Send \"level_start\"\nexpect-event level_start level_index=2 mode=pm\n"
            "expect-no-event level_start\ncall EventProbe.Send \"level_complete\"\nexpect-event level_complete\n",
            0},
           {"start\ncall EventProbe.Send \"level_start\"\nexpect-event level_start level_index=3\n", 1},
           {"start\ncall EventProbe.Send \"level_start\"\nexpect-event level_start\nexpect-event level_start\n", 1},
           {"start\ncall EventProbe.Send \"level_start\"\nexpect-no-event level_start\n", 1},
           {"start\ncall EventProbe.Send \"level_start\"\nexpect-event level_start level_index\n", 2},
           {"ad-fill maybe\n", 2},
           {"ad-raise paid\n", 2},
           {"start\nexpect-ad banner-left visible\n", 2},
           {"expect-ad banner-top hidden\n", 2},
       }) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(play(c.script), c.code);
  }
}

}  // namespace
