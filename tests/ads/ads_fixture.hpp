#pragma once
// A running game with the simulated ad network installed and ticked by the frame. The network is
// a base so that it outlives the engine and the manager holding its ads.
#include "ads/AdsManager.hpp"
#include "platform/adsim/sim_ad_network.hpp"
#include "platform/log.hpp"
#include "state/pref_keys.hpp"
#include "support/game_fixture.hpp"

namespace adstest {

struct NetworkHolder {
  bg::SimAdNetwork net;
  bg::SimAdModule netModule{net};
};

class AdsFixture : protected NetworkHolder, public bgtest::GameFixture {
protected:
  AdsFixture() {
    // The manager's statics live for the process; every test starts a fresh run.
    AdsManager::isInitialized = false;
    AdsManager::callbackCalled = false;
    bg::installAds(&net);
    engine().addModule(&netModule);
  }
  ~AdsFixture() override {
    engine().removeModule(&netModule);
    bg::installAds(nullptr);
  }

  /// A scene holding the ad start-up component with test identifiers.
  static std::string startupScene(const std::string& extraObjects = "") {
    return R"({"name": "S", "objects": [{"name": "Ads", "components": [{"class": "InitializeAdsManager", "fields": {
      "myOrvexAppID": "app-1", "myOrvexBannerID1": "top-1", "myOrvexBannerID2": "rect-1",
      "myOrvexIntersID": "inter-1", "myOrvexRewardedID": "rew-1"}}]})" +
           extraObjects + "]}";
  }
  AdsManager& manager() { return *AdsManager::instance.get(); }
  int cash() { return prefs.getInt(keys::Cash, -1); }
  int countLogged(const std::string& exact) const {
    int n = 0;
    for (const auto& l : logLines()) n += l == exact;
    return n;
  }
};

}  // namespace adstest
