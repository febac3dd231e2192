#pragma once
// The game's single gateway to the advertising service: banners, interstitial, rewarded video.
#include <atomic>
#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/engine.hpp"

class AdsManager : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<AdsManager>& b);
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

  // Rewarded-video handlers. They run on the ad network's thread, so they touch nothing but the
  // thread-safe log and callbackCalled; being static, they stay safe should the manager go away.
  static void HandleRewardBasedVideoLoaded(const void* sender, const bg::RewardedEventArgs& args);
  static void HandleRewardBasedVideoFailedToLoad(const void* sender, const bg::RewardedEventArgs& args);
  static void HandleRewardBasedVideoOpened(const void* sender, const bg::RewardedEventArgs& args);
  static void HandleRewardBasedVideoStarted(const void* sender, const bg::RewardedEventArgs& args);
  static void HandleRewardBasedVideoRewarded(const void* sender, const bg::RewardedEventArgs& args);
  static void HandleRewardBasedVideoClosed(const void* sender, const bg::RewardedEventArgs& args);
  static void HandleRewardBasedVideoLeftApplication(const void* sender, const bg::RewardedEventArgs& args);

  void start() override;
  /// The periodic check.
  void update() override;

  float updateFrequency = 1.0f;
  float adTimer = 0.0f;
  std::string OrvexAppID, OrvexBannerID, RectBannerID, OrvexIntersID, myOrvexRewardedID;
  std::shared_ptr<bg::BannerView> bannerView1;
  std::shared_ptr<bg::BannerView> rectBannerView;
  std::shared_ptr<bg::InterstitialAd> interstitial;
  bg::RewardedVideo* rewardBasedVideo = nullptr;
  bool RewardIsAwailable = false;

  static bg::Ref<AdsManager> instance;
  static bool isInitialized;
  /// Set from the ad network's thread, read and cleared by the periodic check on the main thread.
  static std::atomic<bool> callbackCalled;
};
