#include "ads/register_ads.hpp"

#include "ads/AdsManager.hpp"

void registerAds(bg::Registry& reg) {
  bg::ClassBuilder<AdsManager>(reg, "AdsManager")
      .staticField("instance", &AdsManager::instance)
      .staticField("isInitialized", &AdsManager::isInitialized);
}
