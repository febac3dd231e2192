#pragma once
// A simulated ad network, realistic enough to test the game against: loads complete on the
// network's own thread after a number of frames and fill or not; the rewarded video raises its
// events from that thread. The main thread keeps in lockstep with it once per frame (tick), so
// what a frame sees does not depend on thread timing while the threads stay real.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/ads.hpp"
#include "platform/module.hpp"

namespace bg {

class SimAdNetwork : public AdService {
public:
  struct Options {
    /// A load asked for during frame F completes just before frame F + loadDelayFrames (at least 1).
    int loadDelayFrames = 1;
    bool fill = true;
  };

  SimAdNetwork();
  explicit SimAdNetwork(Options options);
  ~SimAdNetwork() override;
  SimAdNetwork(const SimAdNetwork&) = delete;
  SimAdNetwork& operator=(const SimAdNetwork&) = delete;

  // --- AdService ----------------------------------------------------------------------------
  void setMediatedNetworkConsent(bool consent) override;
  void start(const std::string& appId) override;
  std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
  RewardedVideo& rewardedVideo() override;
  std::vector<AdPlaceholder> shownAds() const override;
  void closeInterstitial() override;

  // --- Simulation controls --------------------------------------------------------------------
  /// Whether loads asked for from now on fill.
  void setFill(bool fill) { fill_ = fill; }
  void setLoadDelayFrames(int frames);
  /// Main thread, once per frame: advances the network's clock and returns once the network
  /// thread has finished everything that came due.
  void tick();
  /// Raises a rewarded-video event from the network thread; any thread may ask. "Loaded" also
  /// makes the video loaded and "FailedToLoad" not loaded, as a real load result would.
  void raise(RewardedEvent event, std::string message = {});
  /// The same, returning once the handlers have run.
  void raiseAndWait(RewardedEvent event, std::string message = {});

  // --- What the network was asked and shows (tests, scenario expectations) --------------------
  bool started() const;
  std::string appId() const;
  /// -1 never set, 0 refused or not given, 1 given.
  int consent() const;
  bool bannerVisible(AdPosition position) const;
  bool interstitialShowing() const;
  int interstitialShows() const;
  int rewardedShows() const;
  int bannersCreated() const;
  int interstitialLoads() const;
  int rewardedLoads() const;
  int rewardedHandlers() const;
  /// Moves whenever what shownAds() returns may have changed (banners made, shown, hidden, loaded
  /// or destroyed, an interstitial shown or closed): a reader that kept an answer with the count
  /// it saw asks again only after it moved.
  const std::atomic<std::uint64_t>& shownVersion() const { return shownVersion_; }

private:
  struct BannerRecord;
  struct InterstitialRecord;
  class Banner;
  class Interstitial;
  class Rewarded;
  struct Task {
    std::function<void()> fn;
    std::shared_ptr<std::promise<void>> done;
  };

  std::shared_ptr<std::promise<void>> post(int delayFrames, std::function<void()> fn, bool wantDone);
  void run();
  void emit(RewardedEvent event, const RewardedEventArgs& args);
  void completeRewardedLoad(bool filled);

  // Network thread queue, ordered by (due frame, sequence).
  mutable std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::map<std::pair<long, std::uint64_t>, Task> queue_;
  long clock_ = 0;
  std::uint64_t nextSeq_ = 0;
  bool stop_ = false;

  // Ad state, shared by the main thread and the network thread.
  mutable std::mutex stateMutex_;
  bool started_ = false;
  std::string appId_;
  int consent_ = -1;
  std::vector<std::shared_ptr<BannerRecord>> banners_;
  bool interstitialShowing_ = false;
  std::string showingUnit_;
  int interstitialShows_ = 0, rewardedShows_ = 0, interstitialLoads_ = 0, rewardedLoads_ = 0;
  bool rewardedLoaded_ = false;
  std::map<RewardedEvent, std::vector<RewardedHandler>> handlers_;
  // Bumped under stateMutex_, after the change it stands for.
  std::atomic<std::uint64_t> shownVersion_{0};
  void shownChanged() { shownVersion_.fetch_add(1, std::memory_order_release); }

  std::atomic<bool> fill_;
  std::atomic<int> loadDelay_;
  std::unique_ptr<Rewarded> rewarded_;
  std::thread thread_;
};

/// Keeps the simulated network in step with the frame.
class SimAdModule : public EngineModule {
public:
  explicit SimAdModule(SimAdNetwork& network) : network_(network) {}
  void beginFrame(Engine&) override { network_.tick(); }

private:
  SimAdNetwork& network_;
};

}  // namespace bg
