#include "ads/TestAdShow.hpp"

#include "ads/AdsManager.hpp"

void TestAdShow::start() { AdsManager::Instance()->ShowBannerRectangle(); }
void TestAdShow::showBannerTop() { AdsManager::Instance()->ShowBannerTop(); }
void TestAdShow::hideBannerTop() { AdsManager::Instance()->HideOrvexBannerTop(); }
void TestAdShow::showBannerRect() { AdsManager::Instance()->ShowBannerRectangle(); }
void TestAdShow::hideBanerRect() { AdsManager::Instance()->HideOrvexBannerRectangle(); }
void TestAdShow::showInterstitial() { AdsManager::Instance()->ShowInterstitial(); }
void TestAdShow::showTarpo() { AdsManager::Instance(); }
