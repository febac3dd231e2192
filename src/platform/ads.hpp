#pragma once
// The advertising service: banner views, interstitials, the shared rewarded video and its events,
// ad requests, and the consent setting of the mediated video-ad network. Also the small query a
// window uses to draw shown ads as placeholders.
//
// Threads: every operation is called from the main thread. The rewarded video's events arrive on
// the service's own thread (or any thread a network chooses), so handlers must only touch state
// that is safe to share.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui.hpp"

namespace bg {

/// Banner sizes in density-independent pixels.
struct AdSize {
  int width = 0, height = 0;
  static constexpr AdSize Banner() { return {320, 50}; }
  static constexpr AdSize MediumRectangle() { return {300, 250}; }
  bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, BottomRight };

/// A plain ad request: no keywords, test devices, targeting or extras.
struct AdRequest {
  std::string toText() const { return "AdRequest"; }
};

/// A banner view; show and hide change only its visibility.
class BannerView {
public:
  virtual ~BannerView() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  /// Removes the view for good; later calls do nothing.
  virtual void destroy() = 0;
};

/// One full-screen ad: shown at most once per load.
class InterstitialAd {
public:
  virtual ~InterstitialAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  /// True only when show would display an ad.
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

enum class RewardedEvent { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeftApplication };

/// Data of a rewarded-video event: the failure message, or the reward earned.
struct RewardedEventArgs {
  std::string message;
  std::string rewardType;
  double rewardAmount = 0;
};

using RewardedHandler = std::function<void(const void* sender, const RewardedEventArgs& args)>;

/// The service's one shared rewarded video.
class RewardedVideo {
public:
  virtual ~RewardedVideo() = default;
  virtual void loadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  /// Attaches a handler; it may be called on another thread than the main one.
  virtual void addHandler(RewardedEvent event, RewardedHandler handler) = 0;
};

/// A shown ad as a window draws it where a real network would put it.
struct AdPlaceholder {
  enum Kind { Banner, Interstitial } kind = Banner;
  AdSize size;
  AdPosition position = AdPosition::Top;
  std::string adUnitId;
  bool loaded = false;  // a banner shown before its load completed is an empty frame
};

/// Pixel rectangle of a placeholder on a screen of w x h pixels (origin at the top-left).
inline Rect placeholderRect(const AdPlaceholder& p, int w, int h) {
  if (p.kind == AdPlaceholder::Interstitial) return {0, 0, float(w), float(h)};
  const float bw = float(p.size.width), bh = float(p.size.height);
  if (p.position == AdPosition::Top) return {(float(w) - bw) / 2, 0, bw, bh};
  return {float(w) - bw, float(h) - bh, bw, bh};
}

class AdService {
public:
  virtual ~AdService() = default;
  /// Whether the player consented to personalised ads of the mediated video-ad network.
  virtual void setMediatedNetworkConsent(bool consent) = 0;
  virtual void start(const std::string& appId) = 0;
  virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  virtual RewardedVideo& rewardedVideo() = 0;

  /// Visible banners and a showing interstitial, for the window to draw.
  virtual std::vector<AdPlaceholder> shownAds() const { return {}; }
  /// The viewer closed the interstitial (the close control of its placeholder).
  virtual void closeInterstitial() {}
};

/// Used when no network is installed (tests of screens that never start the ads): nothing ever
/// loads, nothing shows, no event is raised.
class InertAdService : public AdService {
  struct NoBanner : BannerView {
    void loadAd(const AdRequest&) override {}
    void show() override {}
    void hide() override {}
    void destroy() override {}
  };
  struct NoInterstitial : InterstitialAd {
    void loadAd(const AdRequest&) override {}
    bool isLoaded() const override { return false; }
    void show() override {}
    void destroy() override {}
  };
  struct NoRewarded : RewardedVideo {
    void loadAd(const AdRequest&, const std::string&) override {}
    bool isLoaded() const override { return false; }
    void show() override {}
    void addHandler(RewardedEvent, RewardedHandler) override {}
  };
  NoRewarded rewarded_;

public:
  void setMediatedNetworkConsent(bool) override {}
  void start(const std::string&) override {}
  std::shared_ptr<BannerView> createBanner(const std::string&, AdSize, AdPosition) override {
    return std::make_shared<NoBanner>();
  }
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    return std::make_shared<NoInterstitial>();
  }
  RewardedVideo& rewardedVideo() override { return rewarded_; }
};

namespace detail {
inline AdService*& installedAds() {
  static AdService* service = nullptr;
  return service;
}
}  // namespace detail

/// The installed advertising service, or an inert one when none is installed.
inline AdService& ads() {
  static InertAdService inert;
  AdService* s = detail::installedAds();
  return s ? *s : inert;
}
inline void installAds(AdService* service) { detail::installedAds() = service; }

}  // namespace bg
