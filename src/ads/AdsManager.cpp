// Placeholder until the advertising service exists: the manager object and its calls, no ads.
#include "ads/AdsManager.hpp"

#include "platform/log.hpp"

bg::Ref<AdsManager> AdsManager::instance;
bool AdsManager::isInitialized = false;
std::atomic<bool> AdsManager::callbackCalled{false};

AdsManager* AdsManager::Instance() {
  if (!instance) {
    bg::Object& o = bg::engine().createObject("AdsManager");
    instance = &bg::engine().addComponent<AdsManager>(o);
    bg::engine().dontDestroyOnLoad(o);
  }
  return instance.get();
}

void AdsManager::InitializeAds() {
  if (isInitialized) return;
  isInitialized = true;
  bg::log("Mediation Mediation Initializing ads");
}
void AdsManager::RequestBanner() {}
void AdsManager::RequestInterstitial() {}
void AdsManager::RequestRewardBasedVideo() {}
void AdsManager::ShowBannerTop() { bg::log("Mediation Show Banner Top"); }
void AdsManager::ShowBannerRectangle() {}
void AdsManager::HideOrvexBannerTop() {}
void AdsManager::HideOrvexBannerRectangle() {}
void AdsManager::HideAllAds() {}
void AdsManager::DestroyOrvexBannerTop() {}
void AdsManager::DestroyOrvexRectangle() {}
void AdsManager::ShowInterstitial() {}
void AdsManager::HideInterstitial() {}
void AdsManager::DestroyInterstitial() {}
void AdsManager::ShowRewardBasedVideo() {}
void AdsManager::GiveRewardsMine() {}
void AdsManager::Callback() { callbackCalled = true; }
void AdsManager::InitializeTarpoAds() {}
void AdsManager::ShowTarpoAds() {}
void AdsManager::HideTarpoAds() {}
void AdsManager::ShowTarpoRewardedVideo() {}
