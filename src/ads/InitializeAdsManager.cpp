#include "ads/InitializeAdsManager.hpp"

#include "ads/AdsManager.hpp"
#include "platform/log.hpp"

void InitializeAdsManager::start() {
  bg::log("Mediation InitializeAdsManager class");
  AdsManager* m = AdsManager::Instance();
  m->OrvexAppID = myOrvexAppID;
  m->OrvexBannerID = myOrvexBannerID1;
  m->RectBannerID = myOrvexBannerID2;
  m->OrvexIntersID = myOrvexIntersID;
  m->myOrvexRewardedID = myOrvexRewardedID;
  m->InitializeAds();
  m->HideOrvexBannerTop();
  m->HideOrvexBannerRectangle();
}
