/*
 * Enters the four ad components in the registry, each under a name equal to its class name.
 */
#include "ads/register_ads.hpp"

#include "ads/AdConsent.hpp"
#include "ads/AdsManager.hpp"
#include "ads/InitializeAdsManager.hpp"
#include "ads/TestAdShow.hpp"

void registerAds(bg::Registry& reg) {
  bg::registerClass<AdsManager>(reg, "AdsManager");
  bg::registerClass<InitializeAdsManager>(reg, "InitializeAdsManager");
  bg::registerClass<TestAdShow>(reg, "TestAdShow");
  bg::registerClass<AdConsent>(reg, "AdConsent");
}
