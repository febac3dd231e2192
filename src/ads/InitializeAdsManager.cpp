/*
 * Passes the scene's ad identifiers on before it initialises the manager, because InitializeAds
 * reads them as soon as it is called.
 */
#include "ads/InitializeAdsManager.hpp"

#include "ads/AdsManager.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"

void InitializeAdsManager::start() {
  bg::log("Mediation InitializeAdsManager class");
  AdsManager* m = AdsManager::Instance();
  m->OrvexAppID = myOrvexAppID;
  m->OrvexBannerID = myOrvexBannerID1;
  m->RectBannerID = myOrvexBannerID2;
  m->OrvexIntersID = myOrvexIntersID;
  m->myOrvexRewardedID = myOrvexRewardedID;
  // Returns at once if ads were initialised earlier; the hiding below still takes effect.
  m->InitializeAds();
  // Has to follow the initialisation, since the banner handles are null before it.
  m->HideOrvexBannerTop();
  m->HideOrvexBannerRectangle();
}

void InitializeAdsManager::describe(bg::ClassBuilder<InitializeAdsManager>& b) {
  b.field("myOrvexAppID", &InitializeAdsManager::myOrvexAppID)
      .field("myOrvexBannerID1", &InitializeAdsManager::myOrvexBannerID1)
      .field("myOrvexBannerID2", &InitializeAdsManager::myOrvexBannerID2)
      .field("myOrvexIntersID", &InitializeAdsManager::myOrvexIntersID)
      .field("myOrvexRewardedID", &InitializeAdsManager::myOrvexRewardedID);
}
