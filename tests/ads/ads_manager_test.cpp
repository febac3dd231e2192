// The ad manager, its start-up and test panel against the simulated network.
#include <algorithm>

#include "ads/AdConsent.hpp"
#include "ads/TestAdShow.hpp"
#include "ads_fixture.hpp"

namespace {

using adstest::AdsFixture;
using bg::AdPosition;
using bg::RewardedEvent;

class AdsManagerTest : public AdsFixture {
protected:
  // Returns the number of lines when the line is missing, so a position counts as found only if it
  // is below the log's size.
  std::size_t indexOf(const std::string& line) {
    auto lines = logLines();
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }
  // Counts by object name, so a duplicate manager object shows even when the static instance
  // points to just one of them.
  int adsManagerObjects() {
    int n = 0;
    engine().forEachObject([&](bg::Object& o) { n += o.name == "AdsManager"; });
    return n;
  }
  /// Runs frames until "Cash" changes; returns how many it took (0 when it did not change in max).
  int framesUntilPaid(int max) {
    // With nothing stored this is -1, so the first payment, to 100, counts as a change too.
    const int before = cash();
    for (int i = 1; i <= max; ++i) {
      frames(1);
      if (cash() != before) return i;
    }
    return 0;
  }
};

TEST_F(AdsManagerTest, StartsOnceHidesBannersAndKeepsOneManagerAcrossScenes) {
  loadScene(startupScene());
  const auto a = indexOf("Mediation InitializeAdsManager class"), b = indexOf("Mediation Mediation Initializing ads"),
             c = indexOf("Mediation Load Interstitial AdRequest");
  // Together the three comparisons also prove that every line was logged: c is below the size, and
  // a and b are below c, so none of them is the "missing" value.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, logLines().size());
  EXPECT_TRUE(net.started());
  EXPECT_EQ(net.appId(), "app-1");
  EXPECT_EQ(manager().myOrvexRewardedID, "rew-1");
  EXPECT_FALSE(net.bannerVisible(AdPosition::Top));
  EXPECT_FALSE(net.bannerVisible(AdPosition::BottomRight));
  EXPECT_EQ(net.bannersCreated(), 2);
  // One handler for each kind of rewarded event. If a second start subscribed again, each event
  // would be handled twice.
  EXPECT_EQ(net.rewardedHandlers(), 7);
  AdsManager* first = AdsManager::Instance();

  // A second start, directly and through a second scene with other identifiers: nothing new.
  first->InitializeAds();
  // Both banners are made visible so that the second start-up has something to hide; without this
  // the checks after the reload would pass even if it hid nothing.
  first->ShowBannerTop();
  first->ShowBannerRectangle();
  std::string again = startupScene();
  // Swaps the five characters of the first identifier, so only the app identifier differs in the
  // second scene.
  again.replace(again.find("app-1"), 5, "app-2");
  loadScene(again, "Again");
  EXPECT_EQ(countLogged("Mediation Mediation Initializing ads"), 1);
  EXPECT_EQ(countLogged("Mediation InitializeAdsManager class"), 2);
  EXPECT_EQ(net.bannersCreated(), 2);
  EXPECT_EQ(net.interstitialLoads(), 1);
  EXPECT_EQ(net.rewardedLoads(), 1);
  EXPECT_EQ(net.rewardedHandlers(), 7);
  EXPECT_EQ(net.appId(), "app-1");
  EXPECT_EQ(manager().OrvexAppID, "app-2");  // copied every time, used only by the first start
  EXPECT_FALSE(net.bannerVisible(AdPosition::Top));
  EXPECT_FALSE(net.bannerVisible(AdPosition::BottomRight));
  EXPECT_EQ(AdsManager::Instance(), first);
  EXPECT_EQ(adsManagerObjects(), 1);
  EXPECT_EQ(countLogged("Mediation Suit Initialize"), 1);
}

TEST_F(AdsManagerTest, RewardsBeforeOneCheckPayOnceOntoWhatIsStored) {
  // -1 stands for nothing stored and expects 0 + 100 = 100; the second pass overwrites that with
  // 250 and expects 350. The two rewards set the same flag before a check sees it, so they pay
  // once.
  for (int stored : {-1, 250}) {
    SCOPED_TRACE(stored);
    AdsManager::isInitialized = false;
    if (stored >= 0) prefs.setInt(keys::Cash, stored);
    loadScene(startupScene());
    net.raiseAndWait(RewardedEvent::Rewarded);
    net.raiseAndWait(RewardedEvent::Rewarded);
    EXPECT_TRUE(AdsManager::callbackCalled);
    // Just past the one-second period, so exactly one check has had time to run. The second wait
    // proves that this check cleared the flag.
    wait(1.1);
    const int paid = (stored < 0 ? 0 : stored) + 100;
    EXPECT_EQ(cash(), paid);
    wait(1.1);
    EXPECT_EQ(cash(), paid);
    engine().clear();
  }
}

TEST_F(AdsManagerTest, CheckRunsOnFirstFramePastThePeriodAndRestartsFromZero) {
  loadScene(startupScene());
  // Sets a known starting point, whatever the timer gained while the scene was loading.
  manager().adTimer = 0;
  AdsManager::Callback();
  const int first = framesUntilPaid(200);
  // 60 frames of 1/60 s make 1 s, which is not more than the period.
  EXPECT_EQ(first, 61);
  EXPECT_EQ(manager().adTimer, 0.0f);
  AdsManager::Callback();
  // Had the timer kept the overshoot, the second check would come a frame early.
  EXPECT_EQ(framesUntilPaid(200), first);
}

TEST_F(AdsManagerTest, PausedCheckRunsEveryFrameAndLeavesTheTimer) {
  loadScene(startupScene());
  engine().time().timeScale = 0;
  // At time scale 0 a frame adds nothing to the timer, so it stays at half the period. Payment on
  // the next frame therefore comes from the paused check, not from the period running out.
  manager().adTimer = 0.5f;
  AdsManager::Callback();
  frames(1);
  EXPECT_EQ(cash(), 100);
  AdsManager::Callback();
  frames(1);
  EXPECT_EQ(cash(), 200);
  EXPECT_EQ(manager().adTimer, 0.5f);
}

/// A store during whose "Cash" write the network delivers another reward.
class RewardDuringWrite : public bg::MemoryPrefs {
public:
  explicit RewardDuringWrite(bg::SimAdNetwork& n) : net(n) {}
  void setInt(const std::string& key, int v) override {
    if (key == keys::Cash && armed) {
      // Disarmed before the event is raised, so only the first "Cash" write is interrupted and the
      // payment that follows goes through undisturbed.
      armed = false;
      // Returns once the handlers have run, so the second reward arrives inside the payment,
      // before its amount is stored. The handler only sets the flag and leaves "Cash" alone, so v
      // is still the right amount to write below.
      net.raiseAndWait(RewardedEvent::Rewarded);
    }
    MemoryPrefs::setInt(key, v);
  }
  bg::SimAdNetwork& net;
  bool armed = true;
};

TEST_F(AdsManagerTest, NoRewardIsLostWhenOneArrivesDuringPaymentOrThePaymentFails) {
  RewardDuringWrite store(net);
  bg::installPrefs(&store);
  loadScene(startupScene());
  engine().time().timeScale = 0;
  AdsManager::Callback();
  frames(1);
  // The first frame pays 100, and the reward raised during that write survives it. The second
  // frame pays it, making 200, and the third finds nothing left to pay.
  EXPECT_EQ(store.getInt(keys::Cash), 100);
  frames(1);
  EXPECT_EQ(store.getInt(keys::Cash), 200);
  frames(1);
  EXPECT_EQ(store.getInt(keys::Cash), 200);

  // A full disk: the payment waits in the store for the disk, and is made once, not every frame.
  store.failWrites = true;
  AdsManager::Callback();
  frames(1);
  EXPECT_TRUE(loggedContaining("Progress could not be saved: the disk is full"));
  // getInt already reports the new amount of 300, while stored() still holds the 200 that was last
  // written. After retryUnsaved both agree.
  EXPECT_EQ(store.getInt(keys::Cash), 300);
  EXPECT_EQ(std::get<int>(store.stored().at(keys::Cash)), 200);
  frames(1);
  EXPECT_EQ(store.getInt(keys::Cash), 300);
  store.failWrites = false;
  EXPECT_TRUE(store.retryUnsaved());
  EXPECT_EQ(std::get<int>(store.stored().at(keys::Cash)), 300);
  // The store is a local of this test while the engine belongs to the fixture, so the fixture's
  // preferences go back before the store is destroyed.
  bg::installPrefs(&prefs);
}

/// A network whose interstitial may still report itself loaded after a show.
class StickyInterstitials : public bg::InertAdService {
public:
  struct Sticky : bg::InterstitialAd {
    explicit Sticky(bool k) : keep(k) {}
    // Loading completes at once, so the test below can show the ad without running a frame first.
    void loadAd(const bg::AdRequest&) override { loaded = true; }
    bool isLoaded() const override { return loaded; }
    // After a show isLoaded() returns keep, which is the value the manager's log line ends in.
    void show() override { loaded = keep; }
    void destroy() override { loaded = false; }
    bool keep, loaded = false;
  };
  explicit StickyInterstitials(bool k) : keep(k) {}
  std::shared_ptr<bg::InterstitialAd> createInterstitial(const std::string&) override {
    return std::make_shared<Sticky>(keep);
  }
  bool keep;
};

TEST_F(AdsManagerTest, ShownInterstitialLogLineEndsInWhetherItIsStillLoaded) {
  for (bool keep : {true, false}) {
    StickyInterstitials service(keep);
    bg::installAds(&service);
    AdsManager::isInitialized = false;
    loadScene(startupScene());
    // Drops the start-up lines, so the exact comparison below sees only what this one show logs.
    clearLog();
    manager().ShowInterstitial();
    EXPECT_EQ(logLines(), (std::vector<std::string>{keep ? "Mediation Show InterstitialTrue" : "Mediation Show InterstitialFalse",
                                                    "Mediation Load Interstitial AdRequest"}));
    engine().clear();  // the manager holds the service's ads
    bg::installAds(&net);
  }
}

TEST_F(AdsManagerTest, InterstitialShowsOncePerLoadAndIsAlwaysReplaced) {
  loadScene(startupScene());
  // The first load has not completed yet: nothing shown, two fresh loads, the first dropped.
  manager().ShowInterstitial();
  manager().ShowInterstitial();
  EXPECT_FALSE(loggedContaining("Mediation Show Interstitial"));
  // One load from the start plus one from each of the two early calls.
  EXPECT_EQ(net.interstitialLoads(), 3);
  frames(1);
  manager().ShowInterstitial();
  // The line ends in False because the simulated ad no longer counts as loaded once it has been
  // shown.
  EXPECT_TRUE(logged("Mediation Show InterstitialFalse"));
  EXPECT_EQ(net.interstitialShows(), 1);
  EXPECT_TRUE(net.interstitialShowing());
  manager().ShowInterstitial();  // its replacement is still loading
  EXPECT_EQ(net.interstitialShows(), 1);
  net.closeInterstitial();
  EXPECT_FALSE(net.interstitialShowing());

  // Fill is decided when a load is asked for: the pending one still fills, the next does not.
  net.setFill(false);
  frames(1);
  // The load behind this show was asked for while fill was still on. This call asks for the next
  // one with fill off, so the later call finds nothing to show.
  manager().ShowInterstitial();
  EXPECT_EQ(net.interstitialShows(), 2);
  net.closeInterstitial();
  frames(1);
  clearLog();
  manager().ShowInterstitial();
  EXPECT_EQ(net.interstitialShows(), 2);
  EXPECT_FALSE(loggedContaining("Mediation Show Interstitial"));
  // One load at the start and one for each of the six ShowInterstitial calls, whether or not an ad
  // was shown: 1 + 6 = 7.
  EXPECT_EQ(net.interstitialLoads(), 7);
}

TEST_F(AdsManagerTest, OperationsBeforeTheStartDoNothingAndDoNotFail) {
  loadScene(R"({"name": "Empty", "objects": []})");
  // The scene has no start-up component, so the manager comes from Instance() itself and has no
  // ads to work with.
  AdsManager* m = AdsManager::Instance();
  for (auto op : {&AdsManager::ShowBannerTop, &AdsManager::ShowBannerRectangle, &AdsManager::HideOrvexBannerTop,
                  &AdsManager::HideOrvexBannerRectangle, &AdsManager::HideAllAds, &AdsManager::DestroyOrvexBannerTop,
                  &AdsManager::DestroyOrvexRectangle, &AdsManager::ShowInterstitial, &AdsManager::HideInterstitial,
                  &AdsManager::DestroyInterstitial, &AdsManager::RequestBanner, &AdsManager::RequestInterstitial,
                  &AdsManager::RequestRewardBasedVideo, &AdsManager::ShowRewardBasedVideo})
    EXPECT_NO_THROW((m->*op)());
  // Long enough for the one-second check to run more than once, so the timed path is covered
  // without a started network as well.
  wait(2.5);
  EXPECT_FALSE(net.started());
  EXPECT_EQ(net.bannersCreated(), 0);
  EXPECT_EQ(net.interstitialLoads(), 0);
  EXPECT_EQ(net.rewardedLoads(), 0);
  EXPECT_TRUE(logged("Mediation Show Banner Top"));
  EXPECT_FALSE(loggedContaining("failed"));
  EXPECT_EQ(countLogged("Mediation Suit Initialize"), 1);
}

TEST_F(AdsManagerTest, RewardedVideoShowsWhenLoadedAndFallsBackToTheButtonOtherwise) {
  loadScene(startupScene());
  wait(1.1);
  EXPECT_TRUE(manager().RewardIsAwailable);
  manager().ShowRewardBasedVideo();
  EXPECT_FALSE(manager().RewardIsAwailable);
  EXPECT_EQ(net.rewardedShows(), 1);
  // One load from the start and one asked for by the show as its replacement. The branch for a
  // video that is not ready asks again, which makes the 3 checked at the end.
  EXPECT_EQ(net.rewardedLoads(), 2);
  frames(1);
  EXPECT_TRUE(logged("Mediation HandleRewardBasedVideoOpened event received"));
  EXPECT_TRUE(logged("Mediation HandleRewardBasedVideoClosed event received"));
  // Nothing raises a reward by hand here: showing the simulated video delivers it, and the next
  // check pays it.
  wait(1.1);
  EXPECT_EQ(cash(), 100);

  // Fill goes off before the failure is raised, so no load asked for from here on can make a video
  // ready again.
  net.setFill(false);
  net.raiseAndWait(RewardedEvent::FailedToLoad, "gone");
  engine().setScreenSize(1000, 500);
  // Removes items collected earlier, so the single item expected below can only come from the next
  // call.
  engine().gui().clearCalls();
  manager().ShowRewardBasedVideo();
  EXPECT_TRUE(logged("Mediation Reward based video ad is not ready yet"));
  ASSERT_EQ(engine().gui().callItems().size(), 1u);
  const bg::GuiItem& button = engine().gui().callItems()[0];
  EXPECT_EQ(button.kind, bg::GuiItem::Button);
  EXPECT_EQ(button.text, "ShowTarpoRewardedVideo");
  EXPECT_EQ(button.rect, (bg::Rect{0, 400, 400, 50}));
  EXPECT_EQ(net.rewardedLoads(), 3);
}

TEST_F(AdsManagerTest, HandlersLogTheirEventOnlyTheRewardSetsTheFlag) {
  loadScene(startupScene());
  struct Case {
    RewardedEvent event;
    std::string message, line;
  };
  // An empty line means that the event must log nothing, which holds for the reward alone.
  for (const Case& c : std::vector<Case>{
           {RewardedEvent::Loaded, "", "Mediation HandleRewardBasedVideoLoaded event received"},
           {RewardedEvent::FailedToLoad, "Timeout", "HandleRewardBasedVideoFailedToLoad event received with message: Timeout"},
           {RewardedEvent::Opening, "", "Mediation HandleRewardBasedVideoOpened event received"},
           {RewardedEvent::Started, "", "Mediation HandleRewardBasedVideoStarted event received"},
           {RewardedEvent::Closed, "", "Mediation HandleRewardBasedVideoClosed event received"},
           {RewardedEvent::LeftApplication, "", "Mediation HandleRewardBasedVideoLeftApplication event received"},
           {RewardedEvent::Rewarded, "", ""}}) {
    SCOPED_TRACE(c.line);
    clearLog();
    net.raiseAndWait(c.event, c.message);
    EXPECT_EQ(logLines(), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    // No frame runs in this loop, so no check clears the flag once it is set. The reward therefore
    // has to stay the last case; any case placed after it would find the flag still true.
    EXPECT_EQ(AdsManager::callbackCalled.load(), c.event == RewardedEvent::Rewarded);
  }
}

TEST_F(AdsManagerTest, ConsentPassedToTheServiceIsThePlayersStoredChoice) {
  // -1 leaves the choice unstored, and the service must then be told 0, the same as for a stored
  // refusal. Only a stored 1 passes as consent.
  for (int stored : {-1, 0, 1}) {
    SCOPED_TRACE(stored);
    bg::SimAdNetwork fresh;
    bg::installAds(&fresh);
    AdsManager::isInitialized = false;
    bg::MemoryPrefs store;
    bg::installPrefs(&store);
    if (stored >= 0) store.setInt(keys::adConsent, stored);
    loadScene(startupScene());
    EXPECT_EQ(fresh.consent(), stored == 1 ? 1 : 0);
    engine().clear();  // the manager holds the service's ads
    bg::installAds(&net);
    bg::installPrefs(&prefs);
  }
}

TEST_F(AdsManagerTest, SettingsStoreTheConsentAndAStartedServiceFollowsIt) {
  loadScene(R"({"name": "Settings", "objects": [{"name": "Privacy", "components": [{"class": "AdConsent"}]}]})");
  auto* consent = at("/Privacy").getComponent<AdConsent>();
  consent->GiveConsent();
  EXPECT_EQ(prefs.getInt(keys::adConsent, -1), 1);
  EXPECT_EQ(net.consent(), -1);  // not started: the start passes it
  loadScene(startupScene(R"(, {"name": "Privacy", "components": [{"class": "AdConsent"}]})"));
  EXPECT_EQ(net.consent(), 1);
  // The service has started by now, so the change reaches it at once as well as the store.
  at("/Privacy").getComponent<AdConsent>()->SetConsent(false);
  EXPECT_EQ(prefs.getInt(keys::adConsent, -1), 0);
  EXPECT_EQ(net.consent(), 0);
}

TEST_F(AdsManagerTest, TestPanelDrivesTheBanners) {
  loadScene(startupScene(R"(, {"name": "Panel", "components": [{"class": "TestAdShow"}]})"));
  EXPECT_TRUE(net.bannerVisible(AdPosition::BottomRight));  // shown at its start, after the start-up hid it
  EXPECT_FALSE(net.bannerVisible(AdPosition::Top));
  auto* panel = at("/Panel").getComponent<TestAdShow>();
  struct Case {
    std::string handler;
    bool top, rect;
  };
  // The cases run in order and each builds on the state the previous one left, starting with only
  // the rectangle visible. The "showTarpo" handler must leave both banners as they are, hence the
  // repeated pair of values.
  for (const Case& c : std::vector<Case>{{"showBannerTop", true, true},
                                         {"hideBanerRect", true, false},
                                         {"showTarpo", true, false},
                                         {"hideBannerTop", false, false},
                                         {"showBannerRect", false, true}}) {
    SCOPED_TRACE(c.handler);
    // Goes through the registered name, so a handler missing from the registry fails here too.
    bg::Registry::callMethod(*panel, c.handler);
    EXPECT_EQ(net.bannerVisible(AdPosition::Top), c.top);
    EXPECT_EQ(net.bannerVisible(AdPosition::BottomRight), c.rect);
  }
  EXPECT_EQ(countLogged("Mediation Show Banner Top"), 1);
  manager().ShowBannerTop();
  EXPECT_EQ(countLogged("Mediation Show Banner Top"), 2);
  manager().ShowBannerRectangle();
  // Showing the rectangle must not log the line of the top banner, so the count stays at 2.
  EXPECT_EQ(countLogged("Mediation Show Banner Top"), 2);

  frames(1);
  panel->showInterstitial();
  EXPECT_EQ(net.interstitialShows(), 1);

  manager().DestroyOrvexBannerTop();
  // Showing a destroyed banner must neither fail nor bring it back.
  manager().ShowBannerTop();
  EXPECT_FALSE(net.bannerVisible(AdPosition::Top));
}

}  // namespace
