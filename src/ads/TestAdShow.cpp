/*
 * Forwards each button to the shared AdsManager, fetched anew on every call so that no pointer is
 * kept here. Instance creates the manager when there is none, so the panel can run in a scene of
 * its own, but nothing shows until ads have been initialised.
 */
#include "ads/TestAdShow.hpp"

#include "ads/AdsManager.hpp"
#include "platform/registry.hpp"

void TestAdShow::start() { AdsManager::Instance()->ShowBannerRectangle(); }
void TestAdShow::showBannerTop() { AdsManager::Instance()->ShowBannerTop(); }
void TestAdShow::hideBannerTop() { AdsManager::Instance()->HideOrvexBannerTop(); }
void TestAdShow::showBannerRect() { AdsManager::Instance()->ShowBannerRectangle(); }
void TestAdShow::hideBanerRect() { AdsManager::Instance()->HideOrvexBannerRectangle(); }
void TestAdShow::showInterstitial() { AdsManager::Instance()->ShowInterstitial(); }
// Only makes sure that the manager exists.
void TestAdShow::showTarpo() { AdsManager::Instance(); }

void TestAdShow::describe(bg::ClassBuilder<TestAdShow>& b) {
  b.method("showBannerTop", &TestAdShow::showBannerTop)
      .method("hideBannerTop", &TestAdShow::hideBannerTop)
      .method("showBannerRect", &TestAdShow::showBannerRect)
      .method("hideBanerRect", &TestAdShow::hideBanerRect)
      .method("showInterstitial", &TestAdShow::showInterstitial)
      .method("showTarpo", &TestAdShow::showTarpo);
}
