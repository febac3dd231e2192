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
  /// Size in density-independent pixels.
  int width = 0, height = 0;
  /// The standard 320 x 50 banner.
  static constexpr AdSize Banner() { return {320, 50}; }
  /// The 300 x 250 rectangle.
  static constexpr AdSize MediumRectangle() { return {300, 250}; }
  /// Sizes are equal when both sides are.
  bool operator==(const AdSize&) const = default;
};

/// Where a banner sits: centred at the top, or in the bottom-right corner.
enum class AdPosition { Top, BottomRight };

/// A plain ad request: no keywords, test devices, targeting or extras.
struct AdRequest {
  /// The request as the log names it.
  std::string toText() const { return "AdRequest"; }
};

/// A banner view; show and hide change only its visibility.
class BannerView {
public:
  /// Views are shared between the ad manager and the service; either may outlive the other.
  virtual ~BannerView() = default;
  /// Asks the network for an ad; the view fills when one arrives.
  virtual void loadAd(const AdRequest& request) = 0;
  /// Makes the view visible (an empty frame until its ad has loaded).
  virtual void show() = 0;
  /// Hides the view; its ad stays loaded.
  virtual void hide() = 0;
  /// Removes the view for good; later calls do nothing.
  virtual void destroy() = 0;
};

/// One full-screen ad: shown at most once per load.
class InterstitialAd {
public:
  /// Shared like a banner view.
  virtual ~InterstitialAd() = default;
  /// Asks the network for an ad; isLoaded turns true when one arrives.
  virtual void loadAd(const AdRequest& request) = 0;
  /// True only when show would display an ad.
  virtual bool isLoaded() const = 0;
  /// Shows the ad if one is loaded; afterwards it needs a new load.
  virtual void show() = 0;
  /// Releases the ad for good; later calls do nothing.
  virtual void destroy() = 0;
};

/// The rewarded video's events, as the service raises them.
enum class RewardedEvent { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeftApplication };

/// Data of a rewarded-video event: the failure message, or the reward earned.
struct RewardedEventArgs {
  /// Why a load failed (FailedToLoad).
  std::string message;
  /// The reward's kind (Rewarded).
  std::string rewardType;
  /// The reward's amount (Rewarded).
  double rewardAmount = 0;
};

/// A rewarded-video event handler; sender is the video, opaque to the game.
using RewardedHandler = std::function<void(const void* sender, const RewardedEventArgs& args)>;

/// The service's one shared rewarded video: every screen uses it, and its events reach every
/// handler attached.
class RewardedVideo {
public:
  virtual ~RewardedVideo() = default;
  /// Asks for a video for the ad unit; Loaded or FailedToLoad follows.
  virtual void loadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  /// True only when show would play a video.
  virtual bool isLoaded() const = 0;
  /// Plays the loaded video; Opening, Started, Rewarded and Closed follow.
  virtual void show() = 0;
  /// Attaches a handler; it may be called on another thread than the main one.
  virtual void addHandler(RewardedEvent event, RewardedHandler handler) = 0;
};

/// A shown ad as a window draws it where a real network would put it.
struct AdPlaceholder {
  /// Banner or full-screen interstitial.
  enum Kind { Banner, Interstitial } kind = Banner;
  /// Size in density-independent pixels (the screen's size for an interstitial).
  AdSize size;
  /// Where a banner sits.
  AdPosition position = AdPosition::Top;
  /// The ad unit it was created for.
  std::string adUnitId;
  bool loaded = false;  ///< a banner shown before its load completed is an empty frame
};

/// Pixel rectangle of a placeholder on a screen of w x h pixels (origin at the top-left).
inline Rect placeholderRect(const AdPlaceholder& p, int w, int h) {
  if (p.kind == AdPlaceholder::Interstitial) return {0, 0, float(w), float(h)};
  const float bw = float(p.size.width), bh = float(p.size.height);
  if (p.position == AdPosition::Top) return {(float(w) - bw) / 2, 0, bw, bh};
  return {float(w) - bw, float(h) - bh, bw, bh};
}

/// The advertising network as the game reaches it; the composition root installs one (ads()).
class AdService {
public:
  /// Services outlive every view they created; the composition root takes them out before they go.
  virtual ~AdService() = default;
  /// Whether the player consented to personalised ads of the mediated video-ad network.
  virtual void setMediatedNetworkConsent(bool consent) = 0;
  /// Starts the network for the application id; call once per run before any load.
  virtual void start(const std::string& appId) = 0;
  /// A banner view for the ad unit, hidden until shown.
  virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  /// An interstitial for the ad unit, empty until loaded.
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
  /// The one shared rewarded video.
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
  /// Ignored: nothing is ever shown.
  void setMediatedNetworkConsent(bool) override {}
  /// Ignored: the inert service never starts.
  void start(const std::string&) override {}
  /// A banner that never loads or shows.
  std::shared_ptr<BannerView> createBanner(const std::string&, AdSize, AdPosition) override {
    return std::make_shared<NoBanner>();
  }
  /// An interstitial that never loads.
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string&) override {
    return std::make_shared<NoInterstitial>();
  }
  /// A rewarded video that never loads and raises no event.
  RewardedVideo& rewardedVideo() override { return rewarded_; }
};

namespace detail {
/// Where installAds keeps the service (header-only, so tests can install without linking a backend).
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
/// Installs the service that ads() returns (nullptr: back to the inert one); the service must outlive its installation.
inline void installAds(AdService* service) { detail::installedAds() = service; }

}  // namespace bg
