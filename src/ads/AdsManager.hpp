#pragma once
// The game's single gateway to the advertising service: banners, interstitial, rewarded video.
#include <atomic>
#include <string>

#include "platform/engine.hpp"

class AdsManager : public bg::Component {
public:
  /// The manager; created on first use on its own object "AdsManager" that survives scene loads.
  static AdsManager* Instance();

  void InitializeAds();
  void RequestBanner();
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void ShowBannerTop();
  void ShowBannerRectangle();
  void HideOrvexBannerTop();
  void HideOrvexBannerRectangle();
  void HideAllAds();
  void DestroyOrvexBannerTop();
  void DestroyOrvexRectangle();
  void ShowInterstitial();
  void HideInterstitial();
  void DestroyInterstitial();
  void ShowRewardBasedVideo();
  void GiveRewardsMine();
  static void Callback();
  void InitializeTarpoAds();
  void ShowTarpoAds();
  void HideTarpoAds();
  void ShowTarpoRewardedVideo();

  float updateFrequency = 1.0f;
  float adTimer = 0.0f;
  std::string OrvexAppID, OrvexBannerID, RectBannerID, OrvexIntersID, myOrvexRewardedID;
  bool RewardIsAwailable = false;

  static bg::Ref<AdsManager> instance;
  static bool isInitialized;
  /// Set from the ad network's thread, read and cleared by the periodic check on the main thread.
  static std::atomic<bool> callbackCalled;
};
